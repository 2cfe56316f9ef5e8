/*
 * Implements Deadline and TcpStream over a non-blocking POSIX socket. Each send and receive first
 * tries the call. When the socket would block or the call is interrupted, WaitFor polls for at
 * most the deadline's remaining milliseconds, and the call is retried. Connect resolves an IPv4
 * address, starts a non-blocking connect, and completes it by waiting for writability and then
 * reading SO_ERROR. Failures map to VISA statuses: VI_ERROR_TMO, VI_ERROR_CONN_LOST,
 * VI_ERROR_RSRC_NFOUND, VI_ERROR_SYSTEM_ERROR or VI_ERROR_IO.
 */
#include "tcp_stream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace orvisa {

// end_ is computed even for an infinite time-out but is never read then.
Deadline::Deadline(uint32_t timeoutMs)
    : infinite_(timeoutMs == VI_TMO_INFINITE),
      end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

int Deadline::RemainingMs() const {
    if (infinite_) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    // The value is clamped to what poll() takes. Time left below 1 ms truncates to 0, which counts
    // as expired.
    return left.count() > 0 ? static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)) : 0;
}

TcpStream::~TcpStream() {
    if (fd_ >= 0) ::close(fd_);
}

ViStatus TcpStream::Connect(const std::string& host, uint16_t port, uint32_t timeoutMs,
                            std::unique_ptr<TcpStream>& out, std::string& why) {
    addrinfo hints{};
    // Only IPv4 addresses are looked up, and only the first result is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        why = "host " + host + " not found";
        return VI_ERROR_RSRC_NFOUND;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    address.sin_port = htons(port);

    // Non-blocking, so that neither connect nor any later I/O can wait longer than a poll bounded
    // by a deadline.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why = std::string("cannot create a socket: ") + std::strerror(errno);
        return VI_ERROR_SYSTEM_ERROR;
    }
    // From here on, the stream owns fd, so each early return closes it.
    std::unique_ptr<TcpStream> stream(new TcpStream(fd));
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string where = host + ":" + std::to_string(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // EINPROGRESS is the normal reply from a non-blocking connect; any other error fails at
        // once.
        if (errno != EINPROGRESS) {
            why = "cannot connect to " + where + ": " + std::strerror(errno);
            return VI_ERROR_RSRC_NFOUND;
        }
        // Writability means the connect has finished, well or badly. A time-out is reported as
        // VI_ERROR_RSRC_NFOUND.
        if (stream->WaitFor(POLLOUT, Deadline(timeoutMs)) != VI_SUCCESS) {
            why = "no answer from " + where + " within " + std::to_string(timeoutMs) + " ms";
            return VI_ERROR_RSRC_NFOUND;
        }
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) {
            why = "cannot connect to " + where + ": " + std::strerror(error);
            return VI_ERROR_RSRC_NFOUND;
        }
    }
    out = std::move(stream);
    return VI_SUCCESS;
}

ViStatus TcpStream::WaitFor(short events, const Deadline& deadline) {
    while (true) {
        pollfd p{fd_, events, 0};
        const int r = ::poll(&p, 1, deadline.RemainingMs());
        // Any reported event counts as ready, including an error or hang-up; the retried call then
        // reports the failure.
        if (r > 0) return VI_SUCCESS;
        if (r == 0) return VI_ERROR_TMO;
        // EINTR polls again, with the remaining time worked out afresh.
        if (errno != EINTR) return VI_ERROR_IO;
    }
}

ViStatus TcpStream::SendAll(const uint8_t* data, size_t count, const Deadline& deadline) {
    size_t sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_, data + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (const ViStatus s = WaitFor(POLLOUT, deadline); s != VI_SUCCESS) return s;
            continue;
        }
        return VI_ERROR_CONN_LOST;
    }
    return VI_SUCCESS;
}

// Pieces are taken by value so the loop can move their starts forward.
ViStatus TcpStream::SendAll(std::vector<Piece> pieces, const Deadline& deadline) {
    size_t first = 0;  // the first piece not yet sent whole
    while (first < pieces.size()) {
        iovec vectors[16];
        int count = 0;
        // At most 16 pieces go into each sendmsg call; the rest wait for later passes.
        for (size_t k = first; k < pieces.size() && count < 16; ++k)
            vectors[count++] = {const_cast<uint8_t*>(pieces[k].data), pieces[k].size};
        msghdr message{};
        message.msg_iov = vectors;
        message.msg_iovlen = static_cast<size_t>(count);
        const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (const ViStatus s = WaitFor(POLLOUT, deadline); s != VI_SUCCESS) return s;
            continue;
        }
        if (n < 0) return VI_ERROR_CONN_LOST;
        // Drop what went out from the front of the list.
        size_t sent = static_cast<size_t>(n);
        while (first < pieces.size() && sent >= pieces[first].size) sent -= pieces[first++].size;
        if (first < pieces.size()) {
            pieces[first].data += sent;
            pieces[first].size -= sent;
        }
    }
    return VI_SUCCESS;
}

ViStatus TcpStream::RecvSome(uint8_t* buf, size_t max, const Deadline& deadline, size_t& got) {
    got = 0;
    while (true) {
        const ssize_t n = ::recv(fd_, buf, max, 0);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return VI_SUCCESS;
        }
        // recv returning 0 means the peer closed the connection.
        if (n == 0) return VI_ERROR_CONN_LOST;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            if (const ViStatus s = WaitFor(POLLIN, deadline); s != VI_SUCCESS) return s;
            continue;
        }
        return VI_ERROR_CONN_LOST;
    }
}

// Loops over RecvSome under one deadline until exactly count bytes have arrived.
ViStatus TcpStream::RecvExact(uint8_t* buf, size_t count, const Deadline& deadline) {
    size_t have = 0;
    while (have < count) {
        size_t got = 0;
        if (const ViStatus s = RecvSome(buf + have, count - have, deadline, got); s != VI_SUCCESS)
            return s;
        have += got;
    }
    return VI_SUCCESS;
}

}  // namespace orvisa
