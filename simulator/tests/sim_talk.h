#pragma once

#include <string>
#include <vector>

#include "sim_instrument.h"

namespace orvane::sim::testing {

// Sends one message with END and returns the whole response ("" when none).
inline std::string Talk(SimInstrument& instrument, const std::string& message) {
    instrument.Receive(reinterpret_cast<const uint8_t*>(message.data()), message.size(), true);
    std::string reply;
    std::vector<uint8_t> chunk;
    bool end = false;
    while (!end && instrument.Respond(1 << 20, chunk, end)) reply.append(chunk.begin(), chunk.end());
    return reply;
}

// A block as the generator takes it: "#<digits><count><bytes>".
inline std::string Block(const std::string& bytes) {
    const std::string count = std::to_string(bytes.size());
    return "#" + std::to_string(count.size()) + count + bytes;
}

// I/Q bytes, big-endian, I first.
inline std::string IqBytes(const std::vector<int16_t>& i, const std::vector<int16_t>& q) {
    std::string out;
    for (size_t k = 0; k < i.size(); ++k) {
        for (int16_t v : {i[k], q[k]}) {
            out += static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
            out += static_cast<char>(static_cast<uint16_t>(v) & 0xFF);
        }
    }
    return out;
}

}  // namespace orvane::sim::testing
