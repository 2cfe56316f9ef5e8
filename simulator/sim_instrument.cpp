/*
 * Implements the SCPI engine shared by simulated instruments. Each Connection parses incoming
 * bytes with its own ScpiInput and queues replies in its own deque. Execute, the error queue, the
 * log, the write history and the faults belong to the instrument and are touched only under
 * mutex_. Bytes flow from Receive through input_.Add into one Execute per message and into
 * output_, which Respond drains in chunks. Injected faults are checked as bytes and messages
 * arrive; a dropped connection ignores input and gives no output until Reconnect or SetFaults.
 */
#include "sim_instrument.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "scpi_header.h"

namespace orvane::sim {
namespace {

constexpr size_t kMaxErrors = 32;  // the error queue's depth; older errors are lost

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

double ParseNumber(const std::string& text, bool& ok) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Succeeds only when strtod consumed something and stopped at the end of the text: "1e9"
    // passes, while "10 " or "10MHz" fail. The value is returned either way.
    ok = end != text.c_str() && *end == '\0';
    return v;
}

std::string Unquote(const std::string& text) {
    // Strips one matching pair of quotes; a mismatched pair or a single character comes back
    // unchanged.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

bool ParseOnOff(const std::string& text, bool& on) {
    const std::string t = Upper(text);
    // The comma operator stores the flag and then yields true; on failure `on` is left as it was.
    if (t == "ON" || t == "1") return on = true, true;
    if (t == "OFF" || t == "0") return on = false, true;
    return false;
}

// One client's connection: its own parser, output queue and fault count.
class SimInstrument::Connection : public orvisa::InstrumentEndpoint {
public:
    explicit Connection(SimInstrument& instrument) : instrument_(instrument), input_(instrument.maxBlock_) {
        std::lock_guard<std::mutex> lock(instrument_.mutex_);
        // builtIn_ is declared after mutex_ and connections_, so both exist when the built-in
        // connection registers itself here. Registration lets SetFaults reach every live
        // connection.
        instrument_.connections_.push_back(this);
    }
    ~Connection() override {
        std::lock_guard<std::mutex> lock(instrument_.mutex_);
        auto& all = instrument_.connections_;
        // Unregistering under the lock keeps SetFaults from touching a destroyed connection.
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }

    void Receive(const uint8_t* data, size_t count, bool end) override {
        std::lock_guard<std::mutex> lock(instrument_.mutex_);
        if (dropped_) return;
        const int64_t byteLimit = instrument_.faults_.dropAfterBytes;
        // The write is dropped whole when it does not fit in the bytes left. With a limit of 100
        // and 60 already received, a 50-byte write is dropped unparsed, while a 40-byte write fits
        // exactly; any later nonempty write then drops.
        if (byteLimit >= 0 && static_cast<uint64_t>(byteLimit) - std::min<uint64_t>(bytes_, byteLimit) < count) {
            // The link goes down within this write: the instrument never sees its end.
            bytes_ = static_cast<uint64_t>(byteLimit);
            dropped_ = true;
            return;
        }
        bytes_ += count;
        std::vector<ProgramMessage> messages;
        // A write may complete zero or several messages; an unfinished message waits in the parser
        // for the next write.
        input_.Add(data, count, end, messages);
        instrument_.RecordWrite(count);
        for (const ProgramMessage& m : messages) {
            // Once the message limit is reached, the rest of this write is neither logged nor
            // executed.
            if (dropped_) break;
            instrument_.RecordMessage(m.logText);
            if (!m.error.empty()) {
                // Messages with parse errors are not executed and do not count toward dropAfter.
                instrument_.PushError(m.error);
                continue;
            }
            instrument_.Execute(m, output_);
            const int dropAfter = instrument_.faults_.dropAfter;
            // With dropAfter 2, the second executed message still runs and queues its reply, but
            // Respond refuses that reply once the connection is dropped.
            if (dropAfter >= 0 && ++messages_ >= dropAfter) dropped_ = true;
        }
    }

    bool Respond(size_t max, std::vector<uint8_t>& out, bool& end) override {
        std::lock_guard<std::mutex> lock(instrument_.mutex_);
        if (output_.empty() || dropped_) return false;
        std::string& front = output_.front();
        // Long replies come out in pieces. With max 4 and the reply "1.5E9\n", the first call
        // gives "1.5E" with end false, and the next gives "9\n" with end true.
        const size_t n = std::min(max, front.size());
        out.assign(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
        front.erase(0, n);
        end = front.empty();
        if (end) output_.pop_front();
        return true;
    }

    void Clear() override {
        std::lock_guard<std::mutex> lock(instrument_.mutex_);
        // Discards half-received input and unread replies; the error queue and the dropped state
        // stay as they are.
        input_.Clear();
        output_.clear();
    }

    bool Disconnected() const override {
        std::lock_guard<std::mutex> lock(instrument_.mutex_);
        return dropped_;
    }

    void Reconnect() {
        std::lock_guard<std::mutex> lock(instrument_.mutex_);
        dropped_ = false;
        messages_ = 0;
        bytes_ = 0;
        input_.Clear();
        output_.clear();
    }

    void ResetFaultCount() {  // with the instrument's mutex held
        // Unlike Reconnect, this keeps the parser state and queued replies, because SetFaults
        // calls it on every connection.
        messages_ = 0;
        bytes_ = 0;
        dropped_ = false;
    }

private:
    SimInstrument& instrument_;
    ScpiInput input_;
    std::deque<std::string> output_;
    int messages_ = 0;
    uint64_t bytes_ = 0;
    bool dropped_ = false;
};

SimInstrument::SimInstrument(size_t maxBlock) : maxBlock_(maxBlock), builtIn_(std::make_unique<Connection>(*this)) {}

SimInstrument::~SimInstrument() = default;

std::unique_ptr<orvisa::InstrumentEndpoint> SimInstrument::Connect() { return std::make_unique<Connection>(*this); }

void SimInstrument::Receive(const uint8_t* data, size_t count, bool end) { builtIn_->Receive(data, count, end); }
bool SimInstrument::Respond(size_t max, std::vector<uint8_t>& out, bool& end) {
    return builtIn_->Respond(max, out, end);
}
void SimInstrument::Clear() { builtIn_->Clear(); }
bool SimInstrument::Disconnected() const { return builtIn_->Disconnected(); }
void SimInstrument::Reconnect() { builtIn_->Reconnect(); }

void SimInstrument::RecordWrite(size_t size) {
    writeSizes_.push_back(size);
    // Only the latest kWriteHistory sizes are kept.
    if (writeSizes_.size() > kWriteHistory) writeSizes_.pop_front();
}

void SimInstrument::RecordMessage(const std::string& text) {
    // A truncated entry keeps its first kLogEntryLength characters followed by "...".
    log_.push_back(text.size() > kLogEntryLength ? text.substr(0, kLogEntryLength) + "..." : text);
    if (log_.size() > kLogEntries) log_.pop_front();
}

void SimInstrument::Add(std::string pattern, std::function<void(const ProgramUnit&, std::string&)> run) {
    commands_.push_back({std::move(pattern), std::move(run)});
}

void SimInstrument::PushError(const std::string& error) {
    // When the queue is full, the new error is discarded.
    if (errors_.size() < kMaxErrors) errors_.push_back(error);
}


// All units of one message answer together: replies are joined with ';' and end with one '\n', so
// "*IDN?;*OPC?" queues "<identity>;1\n". Common commands are checked before the model's table.
void SimInstrument::Execute(const ProgramMessage& message, std::deque<std::string>& output) {
    std::string response;
    bool answered = false, silent = false;
    for (const ProgramUnit& unit : message.units) {
        std::string reply;
        bool known = true;
        const std::string& h = unit.header;
        if (HeaderMatches("*IDN?", h)) {
            reply = faults_.identity.empty() ? Identity() : faults_.identity;
        } else if (HeaderMatches("*OPC?", h)) {
            reply = "1";
        } else if (HeaderMatches("*RST", h)) {
            Reset();
        } else if (HeaderMatches("*CLS", h)) {
            errors_.clear();
        } else if (HeaderMatches("*OPC", h) || HeaderMatches("*WAI", h)) {
        } else if (HeaderMatches("SYSTem:ERRor[:NEXT]?", h)) {
            if (errors_.empty()) {
                reply = "+0,\"No error\"";
            } else {
                reply = errors_.front();
                errors_.pop_front();
            }
        } else {
            auto it = std::find_if(commands_.begin(), commands_.end(),
                                   [&](const Command& c) { return HeaderMatches(c.pattern, h); });
            if (it == commands_.end()) {
                known = false;
                PushError("-113,\"Undefined header\"");
            } else {
                it->run(unit, reply);
            }
        }
        // Non-queries and unknown headers add no field to the response.
        if (!known || !unit.IsQuery()) continue;
        // The commands still run, but the whole message's response is withheld.
        if (!faults_.noAnswer.empty() && HeaderMatches(faults_.noAnswer, h)) silent = true;
        if (!faults_.garbage.empty() && HeaderMatches(faults_.garbage, h)) reply = "\x01#9\xff,,garbage\x7f";
        if (answered) response += ';';
        response += reply;
        answered = true;
    }
    // Nothing is queued when the message held no answered query.
    if (answered && !silent) output.push_back(response + "\n");
}





std::vector<std::string> SimInstrument::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {log_.begin(), log_.end()};
}

void SimInstrument::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    writeSizes_.clear();
}

std::vector<size_t> SimInstrument::WriteSizes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {writeSizes_.begin(), writeSizes_.end()};
}

void SimInstrument::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
    // Resetting the counters also revives dropped connections, but leaves their parsers and reply
    // queues untouched.
    for (Connection* c : connections_) c->ResetFaultCount();
}

std::vector<std::string> SimInstrument::Errors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {errors_.begin(), errors_.end()};
}

}  // namespace orvane::sim
