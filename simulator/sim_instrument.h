#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "instrument_endpoint.h"
#include "scpi_input.h"

namespace orvane::sim {

// Faults a bench can inject into one instrument.
struct Faults {
    std::string noAnswer;  // header (pattern) of a query that is never answered
    int dropAfter = -1;    // a connection drops after this many messages
    int64_t dropAfterBytes = -1;  // ... or once it has received this many bytes, mid-message
    std::string garbage;   // header (pattern) of a query answered with garbage
    std::string identity;  // "*IDN?" reply in place of the real one
};

// A SCPI instrument: runs each program message unit through the command table
// of the model, keeps an error queue and a log of the messages it received.
// Every connection (a VXI-11 link, a socket, a VISA session in process) has its
// own input parser and output queue, as LAN instruments keep them per link, so
// one client's half-sent block or unread reply never reaches another; the
// instrument's settings are shared. One built-in connection serves direct calls
// (Receive, Respond, Clear).
class SimInstrument {
public:
    // Entries the log keeps (the oldest go first), and characters per entry.
    static constexpr size_t kLogEntries = 20000;
    static constexpr size_t kLogEntryLength = 512;
    static constexpr size_t kWriteHistory = 64;

    explicit SimInstrument(size_t maxBlock = 256u << 20);
    virtual ~SimInstrument();
    SimInstrument(const SimInstrument&) = delete;
    SimInstrument& operator=(const SimInstrument&) = delete;

    // A new connection; the instrument must outlive it.
    std::unique_ptr<orvisa::InstrumentEndpoint> Connect();

    // The built-in connection.
    void Receive(const uint8_t* data, size_t count, bool end);
    bool Respond(size_t max, std::vector<uint8_t>& out, bool& end);
    void Clear();
    bool Disconnected() const;
    void Reconnect();  // the built-in connection anew after a drop

    std::vector<std::string> Log() const;
    // Sizes of the latest writes as they arrived (at most kWriteHistory), oldest first.
    std::vector<size_t> WriteSizes() const;
    void ClearLog();
    void SetFaults(const Faults& faults);
    // Pending entries of the error queue, oldest first ("-113,\"Undefined header\"").
    std::vector<std::string> Errors() const;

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
    class Connection;
    friend class Connection;

    // With mutex_ held: one message from a connection, its response queued there.
    void Execute(const ProgramMessage& message, std::deque<std::string>& output);
    void RecordWrite(size_t size);
    void RecordMessage(const std::string& text);

    const size_t maxBlock_;
    std::vector<Command> commands_;
    std::deque<std::string> errors_;
    std::deque<std::string> log_;
    std::deque<size_t> writeSizes_;
    Faults faults_;
    std::vector<Connection*> connections_;  // live ones, for fault resets
    std::unique_ptr<Connection> builtIn_;
};

// Parameter helpers for command handlers.
double ParseNumber(const std::string& text, bool& ok);
std::string Unquote(const std::string& text);
bool ParseOnOff(const std::string& text, bool& on);

}  // namespace orvane::sim
