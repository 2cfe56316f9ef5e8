#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvisa {

// What a LAN server serves: one instrument's message interface. Calls for one
// link arrive on one thread at a time.
class InstrumentEndpoint {
public:
    virtual ~InstrumentEndpoint() = default;
    // Bytes written by the client; `end` marks the END indicator (VXI-11) — a
    // socket client's messages end with their newline instead.
    virtual void Receive(const uint8_t* data, size_t count, bool end) = 0;
    // The next bytes of the pending response, at most max. False when no response
    // is pending (the client's read then times out, as with a real instrument).
    virtual bool Respond(size_t max, std::vector<uint8_t>& out, bool& end) = 0;
    // Device clear: drop pending input and output.
    virtual void Clear() {}
    virtual void GoToLocal() {}
    // True once the instrument has dropped the connection (fault injection).
    virtual bool Disconnected() const { return false; }
};

}  // namespace orvisa
