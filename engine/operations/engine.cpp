/*
 * Keeps the engine's setup side: each member here takes setupMutex_ for one call and reads or
 * writes the SignalManager, both connection configs, the offsets, the CCDF curve, the identified
 * models and the last failure text. Detect opens a throwaway driver on a private session, and
 * PublishGenerator or PublishAnalyzer store what it reports. Each publish then rebuilds the limits
 * from the overlap of the two frequency ranges plus the figures of the generator_ driver.
 * Destruction cancels and joins the worker; if the last owner lets go on the worker itself, the
 * thread is detached instead. PlayedSegment synthesizes from the live setup while holding the
 * lock.
 */
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "io_manager.h"
#include "synthesizer.h"

namespace orvane {

Engine::Engine() : generator_(std::make_unique<Skarrow>()), analyzer_(std::make_unique<ScpiSA>()) {
    // From construction on, the model takes its crest factor figures from LargestCrestFactorDb.
    manager_.SetCrestFactorSource(&LargestCrestFactorDb);
}

Engine::~Engine() {
    // The cancel comes first so that a running operation reaches its end and the join below can
    // return.
    Shutdown();
    // Destroyed on its own worker thread (the last holder let go inside a
    // progress report): the thread runs to its end on its own.
    std::lock_guard<std::mutex> lock(workerMutex_);
    if (worker_.joinable()) {
        // A thread cannot join itself, because std::thread::join on its own id throws. Detaching
        // lets the worker run to its end without the engine.
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();
        else
            worker_.join();
    }
}

void Engine::Shutdown() {
    Cancel();
    // The worker cannot wait for its own end, so from inside it only the cancel is set.
    if (!OnWorkerThread()) JoinWorker();
}

// workerId_ holds an id only while RunWorker runs on the worker, and is empty otherwise.
bool Engine::OnWorkerThread() const { return workerId_.load() == std::this_thread::get_id(); }

void Engine::JoinWorker() {
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(workerMutex_);
        // The thread is moved out under workerMutex_ and joined after the lock is released, so the
        // mutex stays free while the worker finishes.
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) finished = std::move(worker_);
    }
    if (finished.joinable()) finished.join();
}

void Engine::NewFile() {
    std::lock_guard<std::mutex> lock(setupMutex_);
    // A new file resets both connections to fresh GPIB configurations, replacing whatever was
    // loaded or set.
    generatorConfig_ = std::make_unique<IOConfigGPIB>(0, 19, 0);
    analyzerConfig_ = std::make_unique<IOConfigGPIB>(0, 18, 0);
    offsetFrequency_ = 0.0;
    // The old curve is dropped so that it never describes the new setup.
    ccdf_.Clear();
    manager_.NewFile();
}

EngineSetup Engine::CopySetup() const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    // Each config is cloned, so the copy owns its own connections; a null config stays null in the
    // copy.
    EngineSetup copy{manager_, generatorConfig_ ? generatorConfig_->Clone() : nullptr,
                     analyzerConfig_ ? analyzerConfig_->Clone() : nullptr, offsetFrequency_};
    return copy;
}

bool Engine::Load(SetupState state, std::unique_ptr<IOConfig> generator, std::unique_ptr<IOConfig> analyzer,
                  double offsetFrequency, std::string& why) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    // The restore runs first and returns before the configs are touched, so a refused file changes
    // nothing.
    if (!manager_.Restore(std::move(state), why)) return false;
    generatorConfig_ = std::move(generator);
    analyzerConfig_ = std::move(analyzer);
    offsetFrequency_ = offsetFrequency;
    return true;
}

void Engine::SetConfig(Instrument which, std::unique_ptr<IOConfig> config) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    (which == Instrument::kGenerator ? generatorConfig_ : analyzerConfig_) = std::move(config);
}

std::unique_ptr<IOConfig> Engine::Config(Instrument which) const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    const auto& c = which == Instrument::kGenerator ? generatorConfig_ : analyzerConfig_;
    // The caller gets a clone, and the engine keeps its own config.
    return c ? c->Clone() : nullptr;
}

void Engine::SetOffsetFrequency(double hz) {
    // NaN or an infinite value is ignored without any report, and the previous offset stays.
    if (!std::isfinite(hz)) return;
    std::lock_guard<std::mutex> lock(setupMutex_);
    offsetFrequency_ = hz;
}

double Engine::OffsetFrequency() const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    return offsetFrequency_;
}

void Engine::SetOffsetPower(double db) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    manager_.SetOffsetPower(db);
}

double Engine::OffsetPower() const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    return manager_.OffsetPower();
}

bool Engine::CanCorrect() const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    // Correction is possible when flattening is on or at least one band exists.
    return manager_.Flatten() || !manager_.Bands().empty();
}

// ---------------------------------------------------------------- instruments

void Engine::ApplyLimitsLocked() {
    // The current limits are the starting point, so any field not set below keeps its value.
    Limits limits = manager_.GetLimits();
    // The frequency range is the overlap of both instruments. With the defaults, 250e3..4e9 and
    // 1e3..50e9 give 250e3..4e9 Hz.
    limits.maxFrequency = std::min(generatorMax_, analyzerMax_);
    limits.minFrequency = std::max(generatorMin_, analyzerMin_);
    // These figures come from the engine's own generator_ driver, not from the probe that was
    // identified.
    const Skarrow& g = *generator_;  // the figures below are the model family's, fixed
    limits.maxBandwidth = g.GetMaxBandwidth();
    limits.maxPower = g.GetMaxPower();
    limits.minPower = g.GetMinPower();
    limits.maxSampleRate = g.GetMaxSampleRate();
    limits.minSegmentLength = g.GetMinWaveformLength();
    limits.maxSwitchSamples = g.GetMaxSwitchSamples();
    limits.maxRepetitions = g.GetMaxRepetitions();
    limits.minRepetitions = g.GetMinRepetitions();
    manager_.SetLimits(limits);
}

void Engine::PublishGenerator(const SignalGenerator& g) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    generatorModel_ = g.Model();
    generatorMin_ = g.GetMinFrequency();
    generatorMax_ = g.GetMaxFrequency();
    // The models, the ranges and the recomputed limits all change under one lock hold.
    ApplyLimitsLocked();
}

void Engine::PublishAnalyzer(const SpectrumAnalyzer& a) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    analyzerModel_ = a.Model();
    analyzerMin_ = a.GetMinFrequency();
    analyzerMax_ = a.GetMaxFrequency();
    ApplyLimitsLocked();
}

Limits Engine::CurrentLimits() const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    return manager_.GetLimits();
}

std::string Engine::Model(Instrument which) const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    return which == Instrument::kGenerator ? generatorModel_ : analyzerModel_;
}

void Engine::NoteFailure(const std::string& text) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    lastFailure_ = text;
}

std::string Engine::LastFailure() const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    return lastFailure_;
}

bool Engine::Detect(Instrument which, const IOConfig& config) {
    // A driver and a session of its own: a running operation keeps its session,
    // and nothing it holds is touched.
    if (which == Instrument::kGenerator) {
        Skarrow probe;
        // The probe's own private session leaves the drivers of a running operation untouched.
        if (!probe.Connect(config, DriverSession::Sharing::kPrivate)) {
            NoteFailure(probe.LastError());
            return false;
        }
        PublishGenerator(probe);
    } else {
        ScpiSA probe;
        if (!probe.Connect(config, DriverSession::Sharing::kPrivate)) {
            NoteFailure(probe.LastError());
            return false;
        }
        PublishAnalyzer(probe);
    }
    // A success clears the last failure to "".
    NoteFailure("");
    return true;
}

// ---------------------------------------------------------------- CCDF and segments

void Engine::CalculateCCDF(int16_t set) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    // The namespace qualifier reaches the free function, which the member of the same name would
    // otherwise hide.
    orvane::CalculateCCDF(manager_, set, ccdf_);
}

double Engine::CCDFPoint(uint32_t point) const {
    std::lock_guard<std::mutex> lock(setupMutex_);
    return ccdf_.Point(point);
}

std::unique_ptr<Waveform> Engine::PlayedSegment(uint16_t set, bool isSwitch) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    // Any set index at or past SetCount gives null.
    if (set >= manager_.SetCount()) return nullptr;
    // The scale factor is computed into the live setup before synthesis uses it.
    ComputeScaleFactor(manager_);
    const Synthesizer synthesis(manager_);
    auto signal = synthesis.SynthesizeSignal(set, true);
    if (!isSwitch) return signal;
    auto transition = synthesis.SynthesizeSwitch(set, true);
    // The signal segment goes in front of the switch segment, so the returned waveform starts with
    // the signal.
    transition->Prepend(*signal);
    return transition;
}

}  // namespace orvane
