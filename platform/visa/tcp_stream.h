#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visa.h"

namespace orvisa {

// A point in time by which an operation must have finished; VI_TMO_INFINITE never
// expires.
class Deadline {
public:
    explicit Deadline(uint32_t timeoutMs);
    // Milliseconds left for poll(): -1 for none, 0 when expired.
    int RemainingMs() const;
    bool Expired() const { return RemainingMs() == 0; }
    // What is left as a VISA time-out: VI_TMO_INFINITE for none, else ms (0 when expired).
    uint32_t RemainingTimeout() const { return infinite_ ? VI_TMO_INFINITE : static_cast<uint32_t>(RemainingMs()); }

private:
    bool infinite_;
    std::chrono::steady_clock::time_point end_;
};

// A connected TCP socket whose every wait is bounded by a deadline.
class TcpStream {
public:
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Resolves host (IPv4) and connects. On failure returns the status and sets
    // `why` (refused, unreachable, time-out, unknown host).
    static ViStatus Connect(const std::string& host, uint16_t port, uint32_t timeoutMs,
                            std::unique_ptr<TcpStream>& out, std::string& why);

    // VI_ERROR_TMO when the deadline passes, VI_ERROR_CONN_LOST when the peer is gone.
    ViStatus SendAll(const uint8_t* data, size_t count, const Deadline& deadline);
    // Several pieces as one stream of bytes, without joining them first.
    struct Piece {
        const uint8_t* data;
        size_t size;
    };
    ViStatus SendAll(std::vector<Piece> pieces, const Deadline& deadline);
    // At least one byte, at most max.
    ViStatus RecvSome(uint8_t* buf, size_t max, const Deadline& deadline, size_t& got);
    ViStatus RecvExact(uint8_t* buf, size_t count, const Deadline& deadline);

private:
    explicit TcpStream(int fd) : fd_(fd) {}
    ViStatus WaitFor(short events, const Deadline& deadline);
    int fd_;
};

}  // namespace orvisa
