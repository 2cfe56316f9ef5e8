/*
 * Answers whether an IPv4 host replies to ICMP echo before a LAN session is opened to it.
 * ProbeHost, under one global mutex, takes the installed test sender or builds a socket sender,
 * opens its socket, resolves the host and sends up to three echo requests of two seconds each. The
 * socket sender prefers an unprivileged ping socket and falls back to a raw socket. It parses
 * replies differently for each: a raw socket sees IP headers and all ICMP traffic, so replies on
 * it are also filtered by identifier.
 */
#include "icmp_probe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>


namespace orvane {
namespace {

// The Internet one's-complement checksum. Big-endian 16-bit words are summed, an odd last byte is
// padded with a zero low byte, carries are folded back into the low 16 bits, and the result is
// inverted. For example, a sum of 0x1FFFE folds to 0xFFFF and inverts to 0.
uint16_t Checksum(const uint8_t* data, size_t n) {
    uint32_t sum = 0;
    for (size_t k = 0; k + 1 < n; k += 2) sum += (uint32_t{data[k]} << 8) | data[k + 1];
    if (n % 2) sum += uint32_t{data[n - 1]} << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

class SocketEchoSender : public EchoSender {
public:
    ~SocketEchoSender() override {
        if (fd_ >= 0) ::close(fd_);
    }

    bool Open() override {
        // A ping socket needs the caller's group in net.ipv4.ping_group_range; a raw
        // socket needs CAP_NET_RAW.
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        // raw_ records which kind of socket was made, because reply parsing differs between the
        // two.
        raw_ = false;
        if (fd_ < 0) {
            fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            raw_ = true;
        }
        return fd_ >= 0;
    }

    bool Resolve(const std::string& host, uint32_t& address) override {
        in_addr a{};
        if (::inet_pton(AF_INET, host.c_str(), &a) == 1) {
            address = a.s_addr;
            return true;
        }
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        // Only the first IPv4 result is used, and the lookup may block while the name is resolved.
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
        address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(found);
        return true;
    }

    bool Echo(uint32_t address, uint32_t timeoutMs) override {
        // The low 16 bits of the process id serve as identifier. Each call takes the next sequence
        // number, which wraps from 65535 to 0.
        const uint16_t id = static_cast<uint16_t>(::getpid());
        const uint16_t sequence = ++sequence_;
        uint8_t request[8] = {ICMP_ECHO, 0, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(sequence >> 8),
                              uint8_t(sequence)};
        // The checksum is computed while its own two bytes are still zero, then stored big-endian.
        const uint16_t sum = Checksum(request, sizeof request);
        request[2] = static_cast<uint8_t>(sum >> 8);
        request[3] = static_cast<uint8_t>(sum);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        if (::sendto(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
            return false;

        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            // A poll time-out or interruption just loops, and the remaining-time check above then
            // ends the wait.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            uint8_t reply[1500];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // Packets from other hosts are skipped without ending the wait.
            if (n <= 0 || from.sin_addr.s_addr != address) continue;
            // A raw socket delivers the IP header too, and every ICMP packet.
            size_t at = 0;
            if (raw_) {
                // The IP header length is the low nibble of the first byte in 32-bit words; 0x45
                // gives 20 bytes, after which the 8-byte ICMP header must still fit.
                at = static_cast<size_t>(reply[0] & 0x0F) * 4;
                if (static_cast<size_t>(n) < at + 8) continue;
            } else if (n < 8) {
                continue;
            }
            const uint8_t* icmp = reply + at;
            const uint16_t seq = static_cast<uint16_t>((icmp[6] << 8) | icmp[7]);
            const uint16_t replyId = static_cast<uint16_t>((icmp[4] << 8) | icmp[5]);
            // On a ping socket the kernel replaces the request identifier and delivers only that
            // socket's replies, so only the raw path compares the identifier.
            if (icmp[0] == ICMP_ECHOREPLY && seq == sequence && (!raw_ || replyId == id)) return true;
        }
    }

private:
    int fd_ = -1;
    bool raw_ = false;
    uint16_t sequence_ = 0;
};

std::mutex g_senderMutex;
std::unique_ptr<EchoSender> g_testSender;

}  // namespace

std::unique_ptr<EchoSender> MakeSocketEchoSender() { return std::make_unique<SocketEchoSender>(); }

void IcmpProbe::SetSender(std::unique_ptr<EchoSender> sender) {
    std::lock_guard<std::mutex> lock(g_senderMutex);
    g_testSender = std::move(sender);
}

int IcmpProbe::ProbeHost(const std::string& host, std::string& why) {
    std::lock_guard<std::mutex> lock(g_senderMutex);
    std::unique_ptr<EchoSender> own;
    EchoSender* sender = g_testSender.get();
    if (!sender) {
        own = MakeSocketEchoSender();
        sender = own.get();
    }
    // kCannotProbe leaves why untouched.
    if (!sender->Open()) return kCannotProbe;
    uint32_t address = 0;
    if (!sender->Resolve(host, address)) {
        why = host + " not found";
        return kNoAnswer;
    }
    // In the worst case this takes about six seconds with the mutex held, so concurrent probes
    // wait for each other.
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        if (sender->Echo(address, kTimeoutMs)) return kAnswered;
    why = "Instrument " + host + " has no response";
    return kNoAnswer;
}

}  // namespace orvane
