// The start protocol of the long operations, their validation, the worker
// thread, and the generator set-up they share.
#include <exception>

#include "engine.h"
#include "io_manager.h"
#include "operation_context.h"

namespace orvane {

// Maps a check value to a flat code. Any value not listed, kValid included, gives ZefSuccess.
int Engine::StatusCode(int check) {
    switch (check) {
        case kFrequencyOutOfRange: return ZefFrequencyOutOfRange;
        case kBandwidthExceeded: return ZefBandwidthExceeded;
        case kNoZeroPowerTone: return ZefNoZeroPowerTone;
        case kGeneratorOffline: return ZefSGOffline;
        case kGeneratorNoArb: return ZefSGNoARB;
        case kAnalyzerOffline: return ZefSAOffline;
        case kBusy: return ZefBusy;
        default: return ZefSuccess;
    }
}

bool Engine::Busy() const {
    std::lock_guard<std::mutex> lock(busyLock_);
    return busy_;
}

void Engine::ClearBusy() {
    std::lock_guard<std::mutex> lock(busyLock_);
    busy_ = false;
}

int Engine::Validate(bool needAnalyzer) {
    // A connected generator means an operation holds it, so kBusy comes back before the driver is
    // touched.
    if (generator_->IsConnected()) return kBusy;  // an operation is using it
    // A missing config and a failed connect both give kGeneratorOffline.
    if (!generatorConfig_ || !generator_->Connect(*generatorConfig_)) return kGeneratorOffline;
    // limits_ is bound to both drivers while the generator is connected.
    limits_.Bind(*generator_, *analyzer_);
    int status = kValid;
    // With an analyzer needed, its connection is only probed and then closed. Without one, as for
    // Play, the setup is clamped to the limits instead.
    if (needAnalyzer) {
        if (!analyzerConfig_ || !analyzer_->Connect(*analyzerConfig_))
            status = kAnalyzerOffline;
        else
            analyzer_->Disconnect();
    } else {
        manager_.ClampToLimits();
    }
    // The generator is closed on every path that reaches here, so the worker opens it afresh.
    generator_->Disconnect();
    if (status != kValid) return status;
    // An offline analyzer returns before the setup itself is checked.
    return manager_.CheckSetup();
}

int Engine::ValidateSetup(bool needAnalyzer) {
    {
        std::lock_guard<std::mutex> lock(busyLock_);
        // Checking and claiming the flag under one lock keeps validation and an operation from
        // using the drivers at the same time.
        if (busy_) return ZefBusy;
        busy_ = true;
    }
    int status;
    try {
        status = StatusCode(Validate(needAnalyzer));
    } catch (...) {
        // Any exception counts as an offline generator.
        status = ZefSGOffline;
    }
    // The claimed flag is released on every path before returning.
    ClearBusy();
    return status;
}

int Engine::Start(Operation operation, std::unique_ptr<Feedback> sink, bool wait) {
    {
        std::lock_guard<std::mutex> lock(busyLock_);
        if (busy_) return ZefBusy;
        busy_ = true;
    }
    // The previous worker has cleared the busy flag; let it finish its last calls.
    if (worker_.joinable()) worker_.join();
    // Any pending I/O error text is taken and dropped, so a later failure report does not carry an
    // old one.
    IOManager::Instance().TakeLastError();
    int status;
    try {
        // Only Play runs without the analyzer.
        status = StatusCode(Validate(operation != Operation::kPlay));
    } catch (...) {
        status = ZefSGOffline;
    }
    if (status != ZefSuccess) {
        // A refused start still sends Complete to the sink, drops the sink and releases the flag.
        if (sink) sink->Complete();
        sink.reset();
        ClearBusy();
        return status;
    }
    // Cleared here rather than on the worker, so that a cancel right after the
    // start is not lost.
    cancel_.store(false);
    try {
        // The sink moves into the thread, which owns it from here on.
        worker_ = std::thread(&Engine::RunWorker, this, operation, std::move(sink));
    } catch (...) {
        ClearBusy();
        return ZefSGOffline;
    }
    // With wait, the call returns only after the worker has ended.
    if (wait) worker_.join();
    return ZefSuccess;
}

void Engine::RunWorker(Operation operation, std::unique_ptr<Feedback> sink) {
    // Nothing may leave the thread: a failure ends the run like an instrument failure.
    class NullFeedback : public Feedback {
        void UpdateFlatness(double) override {}
        void MeasureTone(int32_t, double) override {}
        void UpdateProductLevel(int32_t, double) override {}
        void UpdateStep(const char*) override {}
        void UpdateIteration(uint16_t) override {}
        void UpdatePhaseSet(uint16_t) override {}
        void Complete() override {}
        void ThreadStart() override {}
        void ThreadEnd() override {}
    } none;
    // The local NullFeedback stands in for a missing sink, so every report has a target.
    Feedback& out = sink ? *sink : none;
    try {
        out.ThreadStart();
    } catch (...) {
    }
    OperationContext context(*this, out);
    // This flag is reset for each run, so ReleaseInstruments restores only a state this run saved.
    analyzerStateSaved_ = false;
    try {
        switch (operation) {
            case Operation::kPlay: Play(context); break;
            case Operation::kCorrect: RunCorrection(context, true); break;
            case Operation::kVerify: RunCorrection(context, false); break;
        }
    } catch (const std::exception& e) {
        try {
            context.Fail(e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            context.Fail("internal error");
        } catch (...) {
        }
    }
    try {
        // Complete is sent before the instruments are released, and busy is cleared after the
        // release. The next Start therefore finds the drivers disconnected.
        out.Complete();
    } catch (...) {
    }
    ReleaseInstruments();
    ClearBusy();
    try {
        out.ThreadEnd();
    } catch (...) {
    }
    // The sink is destroyed on the worker, after ThreadEnd.
    sink.reset();
}

void Engine::ReleaseInstruments() {
    try {
        if (analyzer_->IsConnected()) {
            // The analyzer's state is restored only when this run saved it.
            if (analyzerStateSaved_) analyzer_->RestoreState();
            analyzer_->Disconnect();
        }
    } catch (...) {
    }
    try {
        generator_->Disconnect();
    } catch (...) {
    }
    IOManager::Instance().TakeLastError();
}

bool Engine::GeneratorSetUp(OperationContext& context) {
    if (!generatorConfig_ || !generator_->Connect(*generatorConfig_)) {
        // A failed connect ends the run with the I/O manager's error text.
        context.Fail(IOManager::Instance().TakeLastError());
        return false;
    }
    SignalGenerator& g = *generator_;
    g.SetArb(false);
    g.SetFrequency(manager_.Frequency());
    g.SetPower(manager_.Power());
    g.SetSampleRate(manager_.SampleRate());
    // ALC is on only for a single phase set.
    g.SetAlc(manager_.SetCount() == 1);
    g.SetRmsScaling(100);
    // The baseband filter is set to half the occupied bandwidth, so 10 MHz occupied gives a 5 MHz
    // filter.
    g.SetBasebandFilter(manager_.OccupiedBandwidth() / 2);
    g.SetOutput(true);
    // The step succeeds only if the run has neither failed nor been cancelled.
    return context.Proceed();
}

}  // namespace orvane
