#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::sim {

// One program message unit: "HEADER param,param" with at most one IEEE 488.2
// definite-length block among its parameters.
struct ProgramUnit {
    std::string header;               // e.g. ":SOURce:FREQuency:FIXed" or "*IDN?"
    std::vector<std::string> params;  // comma-separated, trimmed; a block is "#"
    std::string_view block;           // the block's bytes, inside the message's text
    bool hasBlock = false;
    bool IsQuery() const { return !header.empty() && header.back() == '?'; }
};

// A complete program message: its units and the text the instrument log keeps
// (the message as sent, a block shown by its header only).
struct ProgramMessage {
    std::shared_ptr<const std::string> text;  // the message as received; blocks point into it
    std::vector<ProgramUnit> units;
    std::string logText;
    std::string error;  // a parse error ("-160,Block data error", ...); units are then empty
};

// Collects bytes from the instrument's interface and cuts them into program
// messages: a message ends with a newline outside strings and blocks, or with END.
// Block data can arrive in any number of pieces.
class ScpiInput {
public:
    // Text of one message beyond its blocks; more is refused and dropped.
    static constexpr size_t kMaxText = 1u << 20;

    // A block larger than maxBlock (the instrument's memory) is refused: its
    // bytes are skipped, not kept.
    explicit ScpiInput(size_t maxBlock = 256u << 20) : maxBlock_(maxBlock) {}

    void Add(const uint8_t* data, size_t count, bool end, std::vector<ProgramMessage>& complete);
    void Clear();

private:
    ProgramMessage Parse(std::shared_ptr<const std::string> message);
    void Finish(size_t length, std::vector<ProgramMessage>& complete);

    size_t maxBlock_;
    std::string buffer_;
    size_t scan_ = 0;        // bytes of buffer_ already scanned
    size_t blockBytes_ = 0;  // block data among them, in the message so far
    bool inQuote_ = false;
    char quote_ = '"';
    size_t skipBlock_ = 0;   // bytes of a refused block still to drop
    std::string refused_;    // error for the message whose block was refused
};

}  // namespace orvane::sim
