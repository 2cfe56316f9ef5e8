/*
 * Cuts a byte stream into SCPI program messages and parses each message into units. Add appends
 * bytes and scans them once, tracking quotes and IEEE 488.2 definite-length blocks so that a
 * newline inside either does not end a message. scan_ keeps the scan position across calls, so a
 * header or block split over several reads is picked up where it stopped. Finish hands each
 * completed message to Parse as shared text. Oversized blocks and over-long text are dropped
 * rather than buffered, and are reported as -223 errors.
 */
#include "scpi_input.h"

#include <cctype>

namespace orvane::sim {
namespace {

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Length of the block header "#<n><n digits>" at s[i], and the data length; 0
// when there is no complete header yet, -1 when the header is malformed.
long BlockHeader(const std::string& s, size_t i, size_t& dataLength) {
    if (i + 1 >= s.size()) return 0;
    const char n = s[i + 1];
    if (n < '1' || n > '9') return -1;
    const size_t digits = static_cast<size_t>(n - '0');
    if (i + 2 + digits > s.size()) return 0;
    size_t length = 0;
    for (size_t k = 0; k < digits; ++k) {
        const char c = s[i + 2 + k];
        if (c < '0' || c > '9') return -1;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    dataLength = length;
    // For "#3100" there are 3 digits, a data length of 100 and a header length of 5.
    return static_cast<long>(2 + digits);
}

}  // namespace

void ScpiInput::Clear() {
    buffer_.clear();
    scan_ = 0;
    blockBytes_ = 0;
    inQuote_ = false;
    skipBlock_ = 0;
    refused_.clear();
}

void ScpiInput::Add(const uint8_t* data, size_t count, bool end, std::vector<ProgramMessage>& complete) {
    size_t from = 0;
    // The first bytes of this read may still belong to a refused block whose remainder had not
    // been sent yet; they are dropped before anything is kept.
    if (skipBlock_) {
        const size_t n = std::min(skipBlock_, count);
        skipBlock_ -= n;
        from = n;
    }
    buffer_.append(reinterpret_cast<const char*>(data) + from, count - from);
    while (scan_ < buffer_.size()) {
        const char c = buffer_[scan_];
        if (inQuote_) {
            if (c == quote_) inQuote_ = false;
            ++scan_;
            continue;
        }
        if (c == '"' || c == '\'') {
            inQuote_ = true;
            quote_ = c;
            ++scan_;
            continue;
        }
        if (c == '#') {
            size_t length = 0;
            const long header = BlockHeader(buffer_, scan_, length);
            if (header == 0) break;  // wait for the rest of the header
            if (header < 0) {
                ++scan_;  // not a block: the parser reports it
                continue;
            }
            // A block over maxBlock_ is not buffered. Its header stays, the data bytes already
            // here are erased, and skipBlock_ counts the rest to drop from later reads: with 500
            // bytes here of a 2,000,000-byte block, 1,999,500 remain to skip. refused_ then
            // decides the message's error.
            if (length > maxBlock_) {
                refused_ = "-223,\"Too much data\"";
                const size_t have = buffer_.size() - (scan_ + static_cast<size_t>(header));
                const size_t drop = std::min(have, length);
                buffer_.erase(scan_ + static_cast<size_t>(header), drop);
                skipBlock_ = length - drop;
                scan_ += static_cast<size_t>(header);
                continue;
            }
            if (scan_ + static_cast<size_t>(header) + length > buffer_.size()) {
                // More data to come: make room for the whole block at once.
                buffer_.reserve(scan_ + static_cast<size_t>(header) + length + 64);
                // scan_ stays on the '#', so the next Add rereads the header and checks the length
                // again.
                break;
            }
            scan_ += static_cast<size_t>(header) + length;
            blockBytes_ += length;
            continue;
        }
        if (c == '\n') {
            // Finish takes the text through the newline and resets scan_ to 0, so the loop rescans
            // what remains from its start.
            Finish(scan_ + 1, complete);
            continue;
        }
        ++scan_;
    }
    // A message that never ends (no newline, no END) is not kept without bound.
    if (buffer_.size() - blockBytes_ > kMaxText && scan_ >= buffer_.size()) {
        // This happens only once the whole buffer has been scanned, so a message waiting for block
        // data is never cut here. The text is discarded and a placeholder log entry carries the
        // error.
        buffer_.clear();
        scan_ = 0;
        blockBytes_ = 0;
        inQuote_ = false;
        ProgramMessage refused;
        refused.logText = "<message longer than " + std::to_string(kMaxText) + " bytes>";
        refused.error = "-223,\"Too much data\"";
        complete.push_back(std::move(refused));
    }
    if (end && skipBlock_) {
        // END before the refused block's bytes were all sent: the message is over.
        skipBlock_ = 0;
        // refused_ is still set, so Finish reports this message as -223.
        Finish(buffer_.size(), complete);
        return;
    }
    if (end && !buffer_.empty()) {
        // END closes the message; an unfinished block in it was cut short.
        const bool cutShort = scan_ < buffer_.size();
        Finish(buffer_.size(), complete);
        if (cutShort && !complete.empty()) {
            // Whatever Parse made of the message, its units are dropped and the cut-short block is
            // reported as -160.
            complete.back().units.clear();
            complete.back().error = "-160,\"Block data error\"";
        }
    }
}

void ScpiInput::Finish(size_t length, std::vector<ProgramMessage>& complete) {
    // A whole buffer (the usual case, and always for a large block) is taken as
    // it is rather than copied.
    std::string message;
    if (length == buffer_.size()) {
        message.swap(buffer_);
    } else {
        message = buffer_.substr(0, length);
        buffer_.erase(0, length);
    }
    scan_ = 0;
    blockBytes_ = 0;
    inQuote_ = false;
    // The block views in the parsed units point into this shared string, so they stay valid for as
    // long as the ProgramMessage holds it.
    ProgramMessage parsed = Parse(std::make_shared<const std::string>(std::move(message)));
    // A refused block overrides whatever Parse found, and the whole message is dropped with the
    // -223 error.
    if (!refused_.empty()) {
        parsed.units.clear();
        parsed.error = refused_;
        refused_.clear();
    }
    if (!parsed.units.empty() || !parsed.error.empty()) complete.push_back(std::move(parsed));
}

// Walks the message once. The header runs to the first whitespace, parameters then split at
// commas, a ';' starts a new unit, and a newline outside quotes and blocks ends the scan. Quoted
// text keeps its quotes and is never split.
ProgramMessage ScpiInput::Parse(std::shared_ptr<const std::string> text) {
    const std::string& message = *text;
    ProgramMessage out;
    out.text = text;
    ProgramUnit unit;
    std::string field;
    bool inHeader = true;
    bool quoted = false;
    char q = '"';
    auto endField = [&] {
        const std::string f = Trim(field);
        // An empty field is kept only after earlier parameters, so "HDR a,,b" gives a, "" and b,
        // while "HDR ," gives no parameters.
        if (!inHeader && (!f.empty() || !unit.params.empty())) unit.params.push_back(f);
        field.clear();
    };
    auto endUnit = [&] {
        if (inHeader) {
            unit.header = Trim(field);
            field.clear();
        } else {
            endField();
        }
        // Units without a header, such as those from ";;" or a trailing ';', are dropped.
        if (!unit.header.empty()) out.units.push_back(unit);
        unit = ProgramUnit{};
        inHeader = true;
    };
    for (size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (quoted) {
            field += c;
            out.logText += c;
            if (c == q) quoted = false;
            continue;
        }
        if (c == '"' || c == '\'') {
            quoted = true;
            q = c;
            field += c;
            out.logText += c;
            continue;
        }
        if (c == '#' && !inHeader) {
            size_t length = 0;
            const long header = BlockHeader(message, i, length);
            // A block that is malformed or runs past the end of the message fails the whole
            // message.
            if (header <= 0 || i + static_cast<size_t>(header) + length > message.size()) {
                out.units.clear();
                out.error = "-161,\"Invalid block data\"";
                return out;
            }
            // The log shows only the block header, and the parameter list holds "#" where the
            // block was.
            out.logText += message.substr(i, static_cast<size_t>(header));
            unit.block = std::string_view(message).substr(i + static_cast<size_t>(header), length);
            unit.hasBlock = true;
            field += '#';
            i += static_cast<size_t>(header) + length - 1;
            continue;
        }
        if (c == '\n') break;
        out.logText += c;
        if (c == ';') {
            endUnit();
            continue;
        }
        if (inHeader && std::isspace(static_cast<unsigned char>(c))) {
            if (!Trim(field).empty()) {
                unit.header = Trim(field);
                field.clear();
                inHeader = false;
            }
            continue;
        }
        if (!inHeader && c == ',') {
            endField();
            continue;
        }
        field += c;
    }
    endUnit();
    while (!out.logText.empty() && out.logText.back() == '\r')
        out.logText.pop_back();
    return out;
}

}  // namespace orvane::sim
