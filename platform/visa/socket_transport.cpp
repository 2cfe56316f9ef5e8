/*
 * Raw-socket transport. Writes go out whole through TcpStream. Reads cut the received byte stream
 * into messages at a newline or at the enabled term char, and keep the bytes beyond it in pending_
 * for the next read.
 */
#include "socket_transport.h"

#include <algorithm>

#include "error_detail.h"

namespace orvisa {

ViStatus SocketTransport::Open(const std::string& host, uint16_t port, uint32_t timeoutMs,
                               std::unique_ptr<Transport>& out, std::string& why) {
    std::unique_ptr<TcpStream> stream;
    if (const ViStatus s = TcpStream::Connect(host, port, timeoutMs, stream, why); s != VI_SUCCESS)
        return s;
    // The transport takes ownership of the connected stream.
    out.reset(new SocketTransport(std::move(stream)));
    return VI_SUCCESS;
}

// The END flag is ignored. `written` stays 0 unless every byte was sent.
ViStatus SocketTransport::Write(const uint8_t* data, size_t count, bool /*end*/, uint32_t timeoutMs,
                                size_t& written) {
    written = 0;
    const ViStatus s = stream_->SendAll(data, count, Deadline(timeoutMs));
    if (s == VI_ERROR_TMO) return Fail(s, "socket: the instrument accepts no more data");
    if (s != VI_SUCCESS) return Fail(s, "socket: connection lost while writing");
    written = count;
    return VI_SUCCESS;
}

ViStatus SocketTransport::Read(uint8_t* buf, size_t max, int termChar, uint32_t timeoutMs,
                               ReadResult& result) {
    result = ReadResult{};
    const Deadline deadline(timeoutMs);
    // With no term char, stop is '\n' and the search for it is skipped below.
    const uint8_t stop = termChar >= 0 ? static_cast<uint8_t>(termChar) : '\n';
    while (true) {
        const auto newline = std::find(pending_.begin(), pending_.end(), '\n');
        const auto other = termChar >= 0 ? std::find(pending_.begin(), pending_.end(), stop)
                                         : pending_.end();
        // The earlier of the two delimiters wins.
        const auto at = std::min(newline, other);
        // Returns as soon as a delimiter is buffered or pending_ holds max bytes; otherwise it
        // receives more.
        if (at != pending_.end() || pending_.size() >= max) {
            // Example: pending_ is "AB\nCD" and max is 10, so n is 3, the message is complete, end
            // is set and "CD" stays. With max 2, n is 2, nothing is complete, and "\n" stays for
            // the next read.
            const size_t n = std::min<size_t>(max, at == pending_.end() ? pending_.size()
                                                                        : (at - pending_.begin()) + 1);
            std::copy(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n), buf);
            const bool complete = at != pending_.end() && n == size_t(at - pending_.begin()) + 1;
            result.count = n;
            result.end = complete && *at == '\n';
            // With '\n' as the term char, both end and termChar are set.
            result.termChar = complete && termChar >= 0 && *at == stop;
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
            return VI_SUCCESS;
        }
        // A 64 KiB receive buffer on the stack for each pass.
        uint8_t chunk[65536];
        size_t got = 0;
        // Every receive in this call shares one deadline.
        const ViStatus s = stream_->RecvSome(chunk, sizeof chunk, deadline, got);
        if (s == VI_ERROR_TMO) return Fail(s, "socket: no complete response in time");
        if (s != VI_SUCCESS) return Fail(s, "socket: connection lost while reading");
        pending_.insert(pending_.end(), chunk, chunk + got);
    }
}

// Drops only bytes already received; nothing is sent to the instrument.
ViStatus SocketTransport::Clear(uint32_t /*timeoutMs*/) {
    pending_.clear();
    return VI_SUCCESS;
}

}  // namespace orvisa
