#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

// Sends ICMP echo requests. The default sender uses an unprivileged ping socket
// where net.ipv4.ping_group_range allows it, else a raw socket (root).
class EchoSender {
public:
    virtual ~EchoSender() = default;
    // False when no ICMP socket can be made (the probe then cannot probe).
    virtual bool Open() = 0;
    // IPv4 address of a dotted address or host name; false when it does not resolve.
    virtual bool Resolve(const std::string& host, uint32_t& address) = 0;
    // One echo request with no payload; true when the reply came within timeoutMs.
    virtual bool Echo(uint32_t address, uint32_t timeoutMs) = 0;
};

std::unique_ptr<EchoSender> MakeSocketEchoSender();

// Asks whether a LAN host answers before a session is opened to it.
class IcmpProbe {
public:
    enum Result { kAnswered = 0, kCannotProbe = 1, kNoAnswer = -1 };
    static constexpr int kAttempts = 3;
    static constexpr uint32_t kTimeoutMs = 2000;

    // The sender used by every probe (tests install their own); null restores the
    // socket sender.
    static void SetSender(std::unique_ptr<EchoSender> sender);

    // kNoAnswer sets `why`: "<host> not found" or "Instrument <host> has no
    // response".
    static int ProbeHost(const std::string& host, std::string& why);
};

}  // namespace orvane
