#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "instrument_endpoint.h"
#include "scpi_input.h"

namespace orvane::sim {

// Faults a bench can inject into one instrument.
struct Faults {
    std::string noAnswer;  // header (pattern) of a query that is never answered
    int dropAfter = -1;    // the connection drops after this many messages
    std::string garbage;   // header (pattern) of a query answered with garbage
    std::string identity;  // "*IDN?" reply in place of the real one
};

// A SCPI instrument: cuts its input into messages, runs each unit through the
// command table of the model, queues responses, keeps an error queue and a log of
// every message it received.
class SimInstrument : public orvisa::InstrumentEndpoint {
public:
    SimInstrument() = default;
    ~SimInstrument() override = default;

    void Receive(const uint8_t* data, size_t count, bool end) override;
    bool Respond(size_t max, std::vector<uint8_t>& out, bool& end) override;
    void Clear() override;
    bool Disconnected() const override;

    std::vector<std::string> Log() const;
    // Sizes of the latest writes as they arrived (at most kWriteHistory), oldest first.
    std::vector<size_t> WriteSizes() const;
    static constexpr size_t kWriteHistory = 64;
    void ClearLog();
    void SetFaults(const Faults& faults);
    // Pending entries of the error queue, oldest first ("-113,\"Undefined header\"").
    std::vector<std::string> Errors() const;
    void Reconnect();  // a new connection after a drop

protected:
    struct Command {
        std::string pattern;
        // Runs the unit; for a query, `reply` receives the answer.
        std::function<void(const ProgramUnit& unit, std::string& reply)> run;
    };
    // The model's commands (besides the common ones handled here).
    void Add(std::string pattern, std::function<void(const ProgramUnit&, std::string&)> run);
    void PushError(const std::string& error);
    virtual std::string Identity() const = 0;
    virtual void Reset() {}

    mutable std::mutex mutex_;  // the instrument's state; commands run under it

private:
    void Execute(const ProgramMessage& message);

    ScpiInput input_;
    std::vector<Command> commands_;
    std::deque<std::string> output_;
    std::deque<std::string> errors_;
    std::vector<std::string> log_;
    std::deque<size_t> writeSizes_;
    Faults faults_;
    int messages_ = 0;
    bool dropped_ = false;
};

// Parameter helpers for command handlers.
double ParseNumber(const std::string& text, bool& ok);
std::string Unquote(const std::string& text);
bool ParseOnOff(const std::string& text, bool& on);

}  // namespace orvane::sim
