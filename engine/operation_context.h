#pragma once

#include <string>

#include "feedback.h"

namespace orvane {

class Engine;

// What a long operation's procedure works with on the worker thread: the engine,
// the progress sink, and the checkpoint between instrument exchanges.
class OperationContext {
public:
    OperationContext(Engine& engine, Feedback& sink) : engine_(engine), sink_(sink) {}

    Engine& GetEngine() { return engine_; }
    Feedback& Sink() { return sink_; }

    // False once the user cancelled or an instrument exchange failed; a failure is
    // reported once, as a step event with the I/O layer's error text.
    bool Proceed();
    // Ends the run with this failure text (reported once, as a step event).
    void Fail(const std::string& text);
    bool Failed() const { return failed_; }
    bool Stopped() const;  // cancelled or failed

private:
    Engine& engine_;
    Feedback& sink_;
    bool failed_ = false;
};

}  // namespace orvane
