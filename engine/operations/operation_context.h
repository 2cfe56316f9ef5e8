#pragma once

#include <chrono>
#include <string>

#include "cancel_flag.h"
#include "engine_setup.h"
#include "feedback.h"
#include "scpi_sa.h"
#include "skarrow.h"

namespace orvane {

// What a long operation works with on the worker thread: its own copy of the
// setup, the engine's drivers, the progress sink and the cancel request. A
// failed exchange ends the run; the failure is reported once, as a step event
// with the driver's reason.
class OperationContext {
public:
    OperationContext(EngineSetup& setup, SignalGenerator& generator, SpectrumAnalyzer& analyzer, Feedback& sink,
                     CancelFlag& cancel)
        : setup_(setup), generator_(generator), analyzer_(analyzer), sink_(sink), cancel_(cancel) {}

    SignalManager& Model() { return setup_.model; }
    const EngineSetup& Setup() const { return setup_; }
    SignalGenerator& Generator() { return generator_; }
    SpectrumAnalyzer& Analyzer() { return analyzer_; }
    Feedback& Sink() { return sink_; }

    bool Cancelled() const { return cancel_.IsSet(); }
    bool Failed() const { return failed_; }
    // The failure that ended the run; "" when none did.
    const std::string& FailureText() const { return failure_; }
    // Neither failed nor cancelled: the run goes on to its next step.
    bool Ok() const { return !failed_ && !Cancelled(); }
    // The result of a generator or analyzer exchange; on false the run fails
    // with the driver's reason. Returns whether the run has not failed (a cancel
    // is the caller's to check where the procedure honours it).
    bool SG(bool ok) { return ok || Fail(generator_.LastError()); }
    bool SA(bool ok) { return ok || Fail(analyzer_.LastError()); }
    // Ends the run with this failure text (reported once, as a step event); false.
    bool Fail(const std::string& text);
    // Waits, cut short by a cancel; false when cancelled.
    bool Wait(std::chrono::milliseconds duration) { return !cancel_.WaitFor(duration); }

    Outcome GetOutcome() const {
        return failed_ ? Outcome::kFailed : Cancelled() ? Outcome::kCancelled : Outcome::kFinished;
    }

    // Measurement state of the run.
    double referenceToneOffset = 0.0;  // Hz from the carrier
    bool analyzerStateSaved = false;   // the user's state is in the analyzer's state file

private:
    EngineSetup& setup_;
    SignalGenerator& generator_;
    SpectrumAnalyzer& analyzer_;
    Feedback& sink_;
    CancelFlag& cancel_;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace orvane
