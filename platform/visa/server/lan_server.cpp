/*
 * Serves a simulated VXI-11 instrument over TCP. It listens with a portmapper, a core service on
 * an ephemeral port and, optionally, a raw socket service, and each listener's AcceptLoop starts
 * one thread per connection. Connection threads read whole RPC records, parse the call header,
 * dispatch by procedure to InstrumentEndpoint objects made by factory_, and send replies. The
 * faults_ fields are read atomically on each call and inject misbehaviour such as silence,
 * oversized marks, chunked transfers and dropped links. connectionsMutex_ guards the connection
 * list and stopping_, and stopped_ wakes held reads when Stop runs.
 */
#include "lan_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <map>
#include <thread>

#include "vxi11_protocol.h"
#include "xdr.h"

namespace orvisa {
namespace {

using namespace vxi11;

// A call carries at most the link's maxRecvSize of data, plus its RPC header and
// arguments.
constexpr size_t kCallOverhead = 1024;
// Caps how long a read is held whatever io_timeout the client asks for.
constexpr uint32_t kLongestWait = 10000;  // ms a read without a response may be held
// Memory committed per step while a record's bytes arrive: a record mark alone
// (4 bytes announcing megabytes) commits no more than this.
constexpr size_t kRecordStep = 64u << 10;

// Waits for input on fd, giving up when the server stops.
bool WaitReadable(int fd, const std::atomic<bool>& stopping) {
    while (!stopping.load()) {
        pollfd p{fd, POLLIN, 0};
        // Polls in 100 ms slices, so a stop is noticed within about that long. EINTR is retried
        // and any other poll error ends the wait.
        const int r = ::poll(&p, 1, 100);
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
    return false;
}

bool RecvExact(int fd, uint8_t* buf, size_t n, const std::atomic<bool>& stopping) {
    size_t have = 0;
    while (have < n) {
        if (!WaitReadable(fd, stopping)) return false;
        const ssize_t got = ::recv(fd, buf + have, n - have, 0);
        // Zero means the peer closed its side; both that and an error end the read.
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return false;
        }
        have += static_cast<size_t>(got);
    }
    return true;
}

bool SendAll(int fd, const uint8_t* data, size_t n) {
    size_t sent = 0;
    while (sent < n) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, so the failure comes back as
        // false instead.
        const ssize_t k = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL);
        if (k <= 0) {
            if (k < 0 && errno == EINTR) continue;
            return false;
        }
        sent += static_cast<size_t>(k);
    }
    return true;
}

// One RPC record (all fragments), of at most maxRecord bytes; memory grows with
// the bytes that actually arrive.
bool ReadRecord(int fd, std::vector<uint8_t>& record, size_t maxRecord, const std::atomic<bool>& stopping) {
    record.clear();
    bool last = false;
    while (!last) {
        uint8_t mark[4];
        if (!RecvExact(fd, mark, 4, stopping)) return false;
        const uint32_t word = (uint32_t{mark[0]} << 24) | (uint32_t{mark[1]} << 16) |
                              (uint32_t{mark[2]} << 8) | mark[3];
        last = word & kLastFragment;
        size_t length = word & ~kLastFragment;
        // Fragment lengths add up against maxRecord, and record.size() never exceeds it, so the
        // subtraction cannot wrap. A record that is too large ends the connection.
        if (length > maxRecord - record.size()) return false;
        while (length > 0) {
            const size_t at = record.size();
            const size_t step = std::min(length, kRecordStep);
            record.resize(at + step);
            if (!RecvExact(fd, record.data() + at, step, stopping)) return false;
            length -= step;
        }
    }
    return true;
}

struct Call {
    uint32_t xid = 0, program = 0, version = 0, procedure = 0;
};

// Parses the call header; the reader is left at the arguments.
bool ParseCall(XdrReader& r, Call& c) {
    c.xid = r.U32();
    // Only CALL messages of the expected RPC version are accepted; anything else drops the
    // connection.
    if (r.U32() != kCall || r.U32() != kRpcVersion) return false;
    c.program = r.U32();
    c.version = r.U32();
    c.procedure = r.U32();
    // Both authentication bodies are skipped with a 400-byte cap and padding to four bytes.
    for (int k = 0; k < 2; ++k) {  // credential and verifier
        r.U32();
        const uint32_t length = r.U32();
        if (length > 400 || !r.Skip((length + 3) & ~3u)) return false;
    }
    // Ok is false if any read ran past the end of the record.
    return r.Ok();
}

bool SendReply(int fd, uint32_t xid, uint32_t acceptStat, const std::vector<uint8_t>& results,
               uint32_t splitDelayMs = 0) {
    XdrWriter w;
    w.U32(0);  // record mark
    w.U32(xid);
    w.U32(kReply);
    w.U32(kMsgAccepted);
    w.U32(0);  // verifier AUTH_NONE
    w.U32(0);
    w.U32(acceptStat);
    auto& bytes = w.Bytes();
    bytes.insert(bytes.end(), results.begin(), results.end());
    // The mark is filled in after the results are appended, so it counts everything after itself.
    const uint32_t mark = kLastFragment | static_cast<uint32_t>(bytes.size() - 4);
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(mark >> (24 - 8 * k));
    if (splitDelayMs == 0) return SendAll(fd, bytes.data(), bytes.size());
    // A reply that stops in the middle of its record for a while (a test fault).
    const size_t half = bytes.size() / 2;
    if (!SendAll(fd, bytes.data(), half)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(splitDelayMs));
    return SendAll(fd, bytes.data() + half, bytes.size() - half);
}

}  // namespace

int LanServer::Listen(const std::string& address, int port, uint16_t& bound, std::string& why) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 asks the system for a free port; the port actually bound is read back through
    // getsockname.
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        ::close(fd);
        why = "not an IPv4 address: " + address;
        return -1;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        // why is built before close, so strerror still reports the bind or listen error.
        why = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    bound = ntohs(a.sin_port);
    return fd;
}

bool LanServer::Start(const std::string& address, int portmapperPort, int socketPort, std::string& why) {
    const int pm = Listen(address, portmapperPort, portmapperPort_, why);
    if (pm < 0) return false;
    // The core service takes an ephemeral port, which clients learn through the portmapper's
    // GETPORT.
    const int core = Listen(address, 0, corePort_, why);
    if (core < 0) {
        ::close(pm);
        return false;
    }
    listeners_ = {pm, core};
    acceptors_.emplace_back(&LanServer::AcceptLoop, this, pm, &LanServer::ServePortmapper);
    acceptors_.emplace_back(&LanServer::AcceptLoop, this, core, &LanServer::ServeCore);
    if (socketPort >= 0) {
        const int sock = Listen(address, socketPort, socketPort_, why);
        if (sock < 0) {
            // Stop joins the acceptors already started and closes both listeners.
            Stop();
            return false;
        }
        listeners_.push_back(sock);
        acceptors_.emplace_back(&LanServer::AcceptLoop, this, sock, &LanServer::ServeSocket);
    }
    return true;
}

void LanServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        // stopping_ is set under the mutex that held reads wait on, so a wait cannot miss the
        // notification between checking its predicate and blocking.
        stopping_ = true;
    }
    stopped_.notify_all();
    // Acceptors are joined first, so no connection can be added after the list is taken below.
    for (std::thread& t : acceptors_) t.join();
    acceptors_.clear();
    for (int fd : listeners_) ::close(fd);
    listeners_.clear();
    std::list<Connection> connections;
    {
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        // shutdown wakes threads blocked in poll or recv. Each thread closes its own socket, under
        // the mutex, and sets fd to -1, so this never touches a closed and reused descriptor.
        for (Connection& c : connections_) ::shutdown(c.fd, SHUT_RDWR);
        // The list is moved out under the lock and joined outside it, because each exiting thread
        // takes the mutex and joining under it would deadlock.
        connections.swap(connections_);
    }
    for (Connection& c : connections) c.thread.join();
}

size_t LanServer::Connections() const {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    size_t live = 0;
    // Finished connections that have not yet been reaped are not counted.
    for (const Connection& c : connections_) live += !c.done;
    return live;
}

void LanServer::ReapLocked() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->done) {
            // done is set under the mutex that is held here, so the thread has already released
            // the lock and is only returning; the join does not wait long.
            it->thread.join();  // its last act was marking itself done
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void LanServer::AcceptLoop(int listener, void (LanServer::*serve)(int)) {
    while (WaitReadable(listener, stopping_)) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is ignored and the loop waits again.
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        // Finished connections are joined as new ones come, so threads never pile up.
        ReapLocked();
        // Counted after reaping, so only connections still running take up the limit.
        if (connections_.size() >= kMaxConnections) {
            ::close(fd);  // a real instrument refuses links beyond its resources too
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connections_.emplace_back();
        Connection& c = connections_.back();
        c.fd = fd;
        // The lambda keeps a reference to its list entry. std::list keeps element addresses
        // stable, and the entry is erased only after done is set and the thread is joined.
        c.thread = std::thread([this, serve, fd, &c] {
            (this->*serve)(fd);
            std::lock_guard<std::mutex> inner(connectionsMutex_);
            ::close(fd);
            c.fd = -1;
            c.done = true;
        });
    }
}

void LanServer::ServePortmapper(int fd) {
    std::vector<uint8_t> record;
    // Portmapper calls carry no data, so the call overhead alone caps the record.
    while (ReadRecord(fd, record, kCallOverhead, stopping_)) {
        XdrReader r(record);
        Call c;
        // A malformed call header ends the connection without a reply.
        if (!ParseCall(r, c)) return;
        XdrWriter result;
        if (c.program != kPortmapProgram) {
            if (!SendReply(fd, c.xid, kProgramUnavailable, {})) return;
            continue;
        }
        if (c.procedure == kPortmapGetPort) {  // GETPORT(prog, vers, protocol, port)
            const uint32_t program = r.U32();
            r.U32();
            const uint32_t protocol = r.U32();
            // Only the core program over TCP gets corePort_; any other query gets 0, and the
            // version is ignored.
            result.U32(program == kDeviceCore && protocol == kProtocolTcp ? corePort_ : 0);
        } else if (c.procedure != 0) {
            if (!SendReply(fd, c.xid, kProcedureUnavailable, {})) return;
            continue;
        }
        // Procedure 0 falls through to here and succeeds with empty results.
        if (!SendReply(fd, c.xid, kAcceptSuccess, result.Bytes())) return;
    }
}

void LanServer::ServeCore(int fd) {
    std::map<int32_t, std::unique_ptr<InstrumentEndpoint>> links;
    int32_t nextLink = 1;
    int calls = 0;
    std::vector<uint8_t> record;
    // The record cap follows the current maxRecvSize fault value plus room for the header.
    while (ReadRecord(fd, record, faults_.maxRecvSize.load() + kCallOverhead, stopping_)) {
        const int drop = faults_.dropAfterCalls.load();
        // With drop set to N, N calls are served and the connection closes on the next one; for
        // example, with 2 the third call closes it. A negative value turns this off.
        if (drop >= 0 && calls++ >= drop) return;
        XdrReader r(record);
        Call c;
        if (!ParseCall(r, c)) return;
        if (c.program != kDeviceCore) {
            if (!SendReply(fd, c.xid, kProgramUnavailable, {})) return;
            continue;
        }
        XdrWriter out;
        auto endpointOf = [&](int32_t lid) -> InstrumentEndpoint* {
            auto it = links.find(lid);
            return it == links.end() ? nullptr : it->second.get();
        };
        switch (c.procedure) {
            case kCreateLink: {
                // The three fields before the device name are read and ignored.
                r.I32();
                r.U32();
                r.U32();
                const std::string device = r.String(256);
                // The factory decides whether the device exists; a null endpoint is reported as
                // not accessible.
                auto endpoint = r.Ok() ? factory_(device) : nullptr;
                if (!endpoint) {
                    out.I32(kDeviceNotAccessible);
                    out.I32(0);
                } else {
                    links[nextLink] = std::move(endpoint);
                    out.I32(kNoError);
                    out.I32(nextLink++);
                }
                // The abort port 0 comes first, followed by the current maxRecvSize.
                out.U32(0);
                out.U32(faults_.maxRecvSize.load());
                break;
            }
            case kDeviceWrite: {
                const int32_t lid = r.I32();
                // The two time-outs are read and ignored.
                r.U32();
                r.U32();
                const int32_t flags = r.I32();
                const uint8_t* data = nullptr;
                size_t size = 0;
                r.OpaqueView(faults_.maxRecvSize.load() + kCallOverhead, data, size);
                InstrumentEndpoint* e = endpointOf(lid);
                if (!r.Ok() || !e) {
                    out.I32(e ? kParameterError : kInvalidLinkId);
                    out.U32(0);
                    break;
                }
                // A slow device takes its data a little at a time.
                size_t take = size;
                // With writeChunk set, only that much is taken and reported, so the client must
                // send the rest. END goes only with the final piece: 100 bytes with a chunk of 40
                // takes 40, with end false.
                if (const uint32_t chunk = faults_.writeChunk.load(); chunk > 0 && take > chunk) take = chunk;
                if (const uint32_t delay = faults_.writeDelayMs.load(); delay > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                e->Receive(data, take, (flags & kFlagEnd) && take == size);
                out.I32(kNoError);
                out.U32(static_cast<uint32_t>(take));
                break;
            }
            case kDeviceRead: {
                const int32_t lid = r.I32();
                const uint32_t requestSize = r.U32();
                const uint32_t ioTimeout = r.U32();
                InstrumentEndpoint* e = endpointOf(lid);
                // continue skips the reply altogether, so the client's call times out.
                if (faults_.silent.load()) continue;
                if (faults_.hugeRecord.load()) {
                    // Only a record mark is sent, with no body after it.
                    const uint8_t mark[4] = {0xFF, 0xFF, 0xFF, 0xF0};  // last fragment, ~2 GB announced
                    if (!SendAll(fd, mark, sizeof mark)) return;
                    continue;
                }
                // Success with no data and no reason, so the client has to ask again.
                if (faults_.emptyReads.load()) {
                    out.I32(kNoError);
                    out.I32(0);  // no reason: neither END nor a full count
                    out.U32(0);
                    break;
                }
                if (faults_.garbage.load()) {
                    out.I32(kNoError);
                    out.I32(kReasonEnd);
                    // The reply claims more bytes than were asked for, and no data follows the
                    // count.
                    out.U32(requestSize + 1000);  // longer than asked for, and absent
                    break;
                }
                if (!e) {
                    out.I32(kInvalidLinkId);
                    out.I32(0);
                    out.U32(0);
                    break;
                }
                std::vector<uint8_t> data;
                bool end = false;
                const uint32_t chunk = faults_.readChunk.load();
                // readChunk caps the bytes per read. Reason 0 is sent when the data is shorter
                // than requestSize and END is not set, which tells the client to read again.
                const uint32_t ask = chunk > 0 ? std::min(chunk, requestSize) : requestSize;
                bool have = e->Respond(ask, data, end);
                if (!have) {
                    // Instruments answer while they take a message, so nothing is
                    // coming: the read is held for its time-out (or until the
                    // server stops), as a device would hold it.
                    std::unique_lock<std::mutex> lock(connectionsMutex_);
                    stopped_.wait_for(lock, std::chrono::milliseconds(std::min(ioTimeout, kLongestWait)),
                                      [&] { return stopping_.load(); });
                    lock.unlock();
                    have = e->Respond(ask, data, end);
                }
                if (!have) {
                    out.I32(kIoTimeout);
                    out.I32(0);
                    out.U32(0);
                    break;
                }
                out.I32(kNoError);
                // END takes precedence over REQCNT.
                out.I32(end ? kReasonEnd : (data.size() >= requestSize ? kReasonReqCnt : 0));
                out.Opaque(data.data(), data.size());
                break;
            }
            case kDeviceClear:
            case kDeviceLocal:
            case kDeviceReadStb:
            case kDeviceTrigger:
            case kDeviceRemote:
            case kDeviceLock:
            case kDeviceUnlock:
            case kDestroyLink: {
                const int32_t lid = r.I32();
                InstrumentEndpoint* e = endpointOf(lid);
                // These procedures only check the link. Trigger, remote, lock and unlock do
                // nothing else, and the read-STB status is always 0.
                out.I32(e ? kNoError : kInvalidLinkId);
                if (e && c.procedure == kDeviceClear) e->Clear();
                if (e && c.procedure == kDeviceLocal) e->GoToLocal();
                if (c.procedure == kDeviceReadStb) out.U32(0);
                // Erasing an unknown link id does nothing.
                if (c.procedure == kDestroyLink) links.erase(lid);
                break;
            }
            default:
                if (!SendReply(fd, c.xid, kProcedureUnavailable, {})) return;
                continue;
        }
        // If any endpoint reports it has disconnected, the whole connection closes without sending
        // the reply.
        for (const auto& [lid, e] : links)
            if (e->Disconnected()) return;
        // The split-reply fault applies only to read replies.
        const uint32_t split = c.procedure == kDeviceRead ? faults_.splitReadReplyDelayMs.load() : 0;
        if (!SendReply(fd, c.xid, kAcceptSuccess, out.Bytes(), split)) return;
    }
}

void LanServer::ServeSocket(int fd) {
    // Each socket connection gets its own endpoint, created under the device name "socket".
    auto endpoint = factory_("socket");
    if (!endpoint) return;
    uint8_t buf[65536];
    while (WaitReadable(fd, stopping_)) {
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got <= 0) return;
        // end is always false here; a socket client's messages end with their newline.
        endpoint->Receive(buf, static_cast<size_t>(got), false);
        if (endpoint->Disconnected()) return;
        std::vector<uint8_t> data;
        bool end = false;
        // Sends every pending response after each receive; when none is pending, nothing is sent.
        while (endpoint->Respond(sizeof buf, data, end))
            if (!SendAll(fd, data.data(), data.size())) return;
    }
}

}  // namespace orvisa
