#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cancel_flag.h"
#include "ccdf_curve.h"
#include "engine_setup.h"
#include "feedback.h"
#include "io_config.h"
#include "scpi_sa.h"
#include "signal_manager.h"
#include "skarrow.h"
#include "waveform.h"

namespace orvane {

class OperationContext;

// The whole multitone engine: one setup, both instrument drivers and their
// connections, and the long operation that may be running on a worker thread.
//
// Every member is safe to call from any thread at any moment, also while an
// operation runs and from inside its progress reports: the setup is guarded by
// one lock held only for the length of a call (never during instrument I/O), and
// an operation works on its own copy of the setup, taking its results back when
// it ends unless an edit during the run made them stale.
class Engine : public std::enable_shared_from_this<Engine> {
public:
    enum class Operation { kPlay, kCorrect, kVerify };
    enum class Instrument { kGenerator, kAnalyzer };

    Engine();
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The setup under the engine's lock for the length of f; f must not call back
    // into the engine.
    template <typename F>
    decltype(auto) WithSetup(F&& f) {
        std::lock_guard<std::mutex> lock(setupMutex_);
        return f(manager_);
    }
    template <typename F>
    decltype(auto) WithSetup(F&& f) const {
        std::lock_guard<std::mutex> lock(setupMutex_);
        return f(static_cast<const SignalManager&>(manager_));
    }

    void NewFile();
    // A copy of the setup with both connections and the offsets.
    EngineSetup CopySetup() const;
    // Replaces the setup and both connections with a file's; false (nothing
    // changed) when the model refuses the state, with the reason in `why`.
    bool Load(SetupState state, std::unique_ptr<IOConfig> generator, std::unique_ptr<IOConfig> analyzer,
              double offsetFrequency, std::string& why);

    // Connections of the generator and the analyzer; null until set.
    void SetConfig(Instrument which, std::unique_ptr<IOConfig> config);
    std::unique_ptr<IOConfig> Config(Instrument which) const;

    void SetOffsetFrequency(double hz);
    double OffsetFrequency() const;
    void SetOffsetPower(double db);
    double OffsetPower() const;

    // The instruments' limits and models as last identified.
    Limits CurrentLimits() const;
    std::string Model(Instrument which) const;
    // Whether an instrument this engine knows answers on `config`, on a session of
    // its own (never the running operation's). A found instrument's model and
    // limits become the engine's. False with the reason in LastFailure().
    bool Detect(Instrument which, const IOConfig& config);
    // Why the last detection, validation, run start, save or load failed, or the
    // failure that ended the last run ("" when the last of them succeeded).
    std::string LastFailure() const;
    void NoteFailure(const std::string& text);

    bool CanCorrect() const;

    // CCDF of one phase set (1-based) or all (-1), computed on the setup as it is.
    void CalculateCCDF(int16_t set);
    double CCDFPoint(uint32_t point) const;

    // One segment as Play sends it (signal, or switch segment with its signal
    // segment in front for several sets), with canceling tones and the scale
    // factor; null for a set that does not exist.
    std::unique_ptr<Waveform> PlayedSegment(uint16_t set, bool isSwitch);

    // Starts a long operation: claims the busy flag, validates, and runs the
    // procedure on a new worker thread that reports through `sink` (the engine
    // owns it until the worker ends). Returns a flat status code; a refused start
    // has already reported Complete, a busy one reports nothing. With `wait`, the
    // call returns only when the worker has finished.
    int Start(Operation operation, std::unique_ptr<Feedback> sink, bool wait);
    // The validation on its own, as the flat function offers it (status code).
    int ValidateSetup(bool needAnalyzer);
    void Cancel() { cancel_.Set(); }
    bool Busy() const;
    // Waits until no operation runs; false after timeoutMs (negative: no limit),
    // or at once when called from the operation's own thread.
    bool WaitIdle(int64_t timeoutMs);
    // Cancels a running operation and waits for it (unless called from its own
    // thread, which cannot wait for itself).
    void Shutdown();
    // Maps a validation result to the flat status code.
    static int StatusCode(SetupCheck check);

private:
    SetupCheck Validate(bool needAnalyzer);
    void PublishGenerator(const SignalGenerator& g);
    void PublishAnalyzer(const SpectrumAnalyzer& a);
    void ApplyLimitsLocked();
    void RunWorker(Operation operation, std::unique_ptr<Feedback> sink, std::unique_ptr<EngineSetup> setup);
    void ReleaseInstruments(OperationContext& context);
    void FinishRun(OperationContext& context, const EngineSetup& setup, uint64_t productRevision,
                   uint64_t sampleRevision);
    void ClearBusy();
    void JoinWorker();
    bool OnWorkerThread() const;

    // Only validation and the worker use the drivers, and never both at once
    // (the busy flag): they are outside the setup lock.
    std::unique_ptr<Skarrow> generator_;
    std::unique_ptr<ScpiSA> analyzer_;

    mutable std::mutex setupMutex_;  // everything below up to the busy state
    SignalManager manager_;
    std::unique_ptr<IOConfig> generatorConfig_;
    std::unique_ptr<IOConfig> analyzerConfig_;
    double offsetFrequency_ = 0.0;
    double referenceToneOffset_ = 0.0;
    CCDFCurve ccdf_;
    std::string generatorModel_, analyzerModel_;
    double generatorMin_ = 250e3, generatorMax_ = 4e9;  // Hz, as identified
    double analyzerMin_ = 1e3, analyzerMax_ = 50e9;
    std::string lastFailure_;

    mutable std::mutex busyMutex_;
    std::condition_variable idle_;
    bool busy_ = false;
    CancelFlag cancel_;

    std::mutex workerMutex_;
    std::thread worker_;
    std::atomic<std::thread::id> workerId_{};
};

}  // namespace orvane
