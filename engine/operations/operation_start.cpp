// The start protocol of the long operations, their validation and the worker
// thread.
#include <cstdio>
#include <exception>

#include "engine.h"
#include "procedures.h"

namespace orvane {
namespace {

// Stands in for a missing sink so that the procedures always have one.
class NullFeedback : public Feedback {
    void UpdateFlatness(double) override {}
    void MeasureTone(int32_t, double) override {}
    void UpdateProductLevel(int32_t, double) override {}
    void UpdateStep(const char*) override {}
    void UpdateIteration(uint16_t) override {}
    void UpdatePhaseSet(uint16_t) override {}
    void Complete(Outcome) override {}
    void ThreadStart() override {}
    void ThreadEnd() override {}
};

// A sink's report must not end the worker: what it throws is dropped.
template <typename F>
void Report(F&& f) noexcept {
    // Catching everything keeps a throwing sink or Fail call inside this noexcept function; an
    // escaping exception would call std::terminate.
    try {
        f();
    } catch (...) {
    }
}

}  // namespace

// Any check not listed, kValid included, maps to ZefSuccess.
int Engine::StatusCode(SetupCheck check) {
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
    std::lock_guard<std::mutex> lock(busyMutex_);
    return busy_;
}

void Engine::ClearBusy() {
    {
        std::lock_guard<std::mutex> lock(busyMutex_);
        busy_ = false;
    }
    // The notify comes after the lock is released, and wakes every WaitIdle caller.
    idle_.notify_all();
}

bool Engine::WaitIdle(int64_t timeoutMs) {
    // The worker clears busy_ only as it ends, so waiting on it from there could never return.
    if (OnWorkerThread()) return false;
    std::unique_lock<std::mutex> lock(busyMutex_);
    if (timeoutMs < 0) {
        idle_.wait(lock, [&] { return !busy_; });
        return true;
    }
    // wait_for with a predicate returns the predicate's final value, so true means idle within the
    // time. A timeout of 0 just reports whether the engine is idle now.
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !busy_; });
}

// Runs with the busy flag claimed, so the drivers are this thread's alone. No
// lock is held while instruments answer.
SetupCheck Engine::Validate(bool needAnalyzer) {
    // Both configs are cloned under the setup lock, which is released before any instrument
    // answers.
    const auto generatorConfig = Config(Instrument::kGenerator);
    const auto analyzerConfig = Config(Instrument::kAnalyzer);
    if (generator_->IsConnected()) return kBusy;  // an operation is using it
    if (!generatorConfig || !generator_->Connect(*generatorConfig)) {
        // The reason is the driver's error, or a fixed text when no connection is set.
        NoteFailure(generatorConfig ? generator_->LastError() : "no generator connection is set");
        return kGeneratorOffline;
    }
    // The connected generator's model and range are published, and the limits recomputed, before
    // the setup is checked against them.
    PublishGenerator(*generator_);
    SetupCheck status = kValid;
    if (needAnalyzer) {
        if (!analyzerConfig || !analyzer_->Connect(*analyzerConfig)) {
            NoteFailure(analyzerConfig ? analyzer_->LastError() : "no analyzer connection is set");
            status = kAnalyzerOffline;
        } else {
            PublishAnalyzer(*analyzer_);
            analyzer_->Disconnect();
        }
    } else {
        // Only Play clamps the setup to the limits, under the lock.
        WithSetup([](SignalManager& m) { m.ClampToLimits(); });
    }
    generator_->Disconnect();
    if (status != kValid) return status;
    std::string why;
    // The check and its message are built under one lock hold, so the text matches the state that
    // was checked.
    status = WithSetup([&](const SignalManager& m) {
        const SetupCheck check = m.CheckSetup();
        const Limits& l = m.GetLimits();
        // Checks without a message, kValid among them, leave the text empty, so NoteFailure clears
        // the last failure.
        char text[256] = "";
        if (check == kFrequencyOutOfRange)
            std::snprintf(text, sizeof text, "the carrier frequency %g Hz is outside %g .. %g Hz", m.Frequency(),
                          l.MinFrequency(), l.MaxFrequency());
        else if (check == kBandwidthExceeded)
            std::snprintf(text, sizeof text, "the tones and bands span %g Hz, more than the generator's %g Hz",
                          m.OccupiedBandwidth(), l.MaxBandwidth());
        else if (check == kNoZeroPowerTone)
            std::snprintf(text, sizeof text, "phase set 1 has no enabled tone at 0 dB");
        why = text;
        return check;
    });
    NoteFailure(why);
    return status;
}

int Engine::ValidateSetup(bool needAnalyzer) {
    {
        std::lock_guard<std::mutex> lock(busyMutex_);
        if (busy_) return ZefBusy;
        // The flag is checked and claimed under one lock, so only one validation or operation uses
        // the drivers at a time.
        busy_ = true;
    }
    int status;
    try {
        status = StatusCode(Validate(needAnalyzer));
    } catch (const std::exception& e) {
        // The exception's text becomes the last failure, reported as an offline generator.
        NoteFailure(e.what());
        status = ZefSGOffline;
    }
    ClearBusy();
    return status;
}

int Engine::Start(Operation operation, std::unique_ptr<Feedback> sink, bool wait) {
    {
        std::lock_guard<std::mutex> lock(busyMutex_);
        if (busy_) return ZefBusy;
        busy_ = true;
    }
    // A missing sink is replaced here, so every later sink call has a target.
    if (!sink) sink = std::make_unique<NullFeedback>();
    // The previous worker has cleared the busy flag; let it finish its last calls.
    JoinWorker();
    int status;
    std::unique_ptr<EngineSetup> setup;
    try {
        status = StatusCode(Validate(operation != Operation::kPlay));
        // The setup is copied only after validation passes, so the worker gets the clamped and
        // checked state.
        if (status == ZefSuccess) setup = std::make_unique<EngineSetup>(CopySetup());
    } catch (const std::exception& e) {
        NoteFailure(e.what());
        status = ZefSGOffline;
    }
    if (status != ZefSuccess) {
        // A refused start reports Complete as failed, drops the sink and releases the flag.
        Report([&] { sink->Complete(Outcome::kFailed); });
        sink.reset();
        ClearBusy();
        return status;
    }
    // Cleared here rather than on the worker, so that a cancel right after the
    // start is not lost.
    cancel_.Clear();
    // An engine owned by a shared pointer (the flat interface's) stays alive
    // until its worker ends, even when the last owner lets go inside a report.
    std::shared_ptr<Engine> keepAlive = weak_from_this().lock();
    // Done flags the end of the run apart from the thread object. Both sides share it, so it
    // outlives whichever finishes first.
    struct Done {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    try {
        // worker_ is assigned under workerMutex_, the same lock JoinWorker and the destructor
        // take.
        std::lock_guard<std::mutex> lock(workerMutex_);
        worker_ = std::thread([this, operation, keepAlive, done, s = std::move(sink),
                               setupCopy = std::move(setup)]() mutable {
            // Setting the id first makes OnWorkerThread true for every call made during the run
            // and its reports.
            workerId_.store(std::this_thread::get_id());
            RunWorker(operation, std::move(s), std::move(setupCopy));
            // The id is cleared before done is signalled, so a waiter that wakes sees the worker's
            // id already gone.
            workerId_.store(std::thread::id{});
            {
                std::lock_guard<std::mutex> l(done->mutex);
                done->done = true;
            }
            done->signal.notify_all();
            // May destroy the engine, on this thread: nothing of it is used after.
            keepAlive.reset();
        });
    } catch (const std::exception& e) {
        NoteFailure(e.what());
        ClearBusy();
        return ZefSGOffline;
    }
    // A start made from inside a report on the worker cannot wait for its own thread, so it
    // returns at once.
    if (wait && !OnWorkerThread()) {
        std::unique_lock<std::mutex> lock(done->mutex);
        done->signal.wait(lock, [&] { return done->done; });
    }
    return ZefSuccess;
}

void Engine::RunWorker(Operation operation, std::unique_ptr<Feedback> sink, std::unique_ptr<EngineSetup> setup) {
    Feedback& out = *sink;
    Report([&] { out.ThreadStart(); });
    // The revisions are taken before the run. FinishRun passes them to MergeResults along with the
    // copy's results.
    const uint64_t productRevision = setup->model.ProductRevision();
    const uint64_t sampleRevision = setup->model.SampleRevision();
    OperationContext context(*setup, *generator_, *analyzer_, out, cancel_);
    // Nothing may leave the thread: a failure ends the run like an instrument failure.
    try {
        switch (operation) {
            case Operation::kPlay: RunPlay(context); break;
            case Operation::kCorrect: RunCorrection(context, true); break;
            case Operation::kVerify: RunCorrection(context, false); break;
        }
    } catch (const std::exception& e) {
        Report([&] { context.Fail(e.what()); });
    } catch (...) {
        Report([&] { context.Fail("internal error"); });
    }
    // Results are merged before Complete, so a sink reading the engine in Complete sees them.
    FinishRun(context, *setup, productRevision, sampleRevision);
    Report([&] { out.Complete(context.GetOutcome()); });
    // The instruments are released before busy clears, so the next Validate does not find the
    // generator connected and report kBusy.
    ReleaseInstruments(context);
    ClearBusy();
    Report([&] { out.ThreadEnd(); });
    sink.reset();
}

void Engine::FinishRun(OperationContext& context, const EngineSetup& setup, uint64_t productRevision,
                       uint64_t sampleRevision) {
    try {
        std::lock_guard<std::mutex> lock(setupMutex_);
        // The live model merges the copy's results, given the revisions taken at the start of the
        // run.
        manager_.MergeResults(setup.model, productRevision, sampleRevision);
        referenceToneOffset_ = context.referenceToneOffset;
        // A run with no failure clears the last failure to "".
        lastFailure_ = context.FailureText();
    } catch (const std::exception& e) {
        Report([&] { context.Fail(e.what()); });
    }
}

void Engine::ReleaseInstruments(OperationContext& context) {
    try {
        if (analyzer_->IsConnected()) {
            // The user's analyzer state is restored only when this run saved it, and the result of
            // the restore is ignored.
            if (context.analyzerStateSaved) (void)analyzer_->RestoreState();
            analyzer_->Disconnect();
        }
        generator_->Disconnect();
    } catch (...) {
    }
}

}  // namespace orvane
