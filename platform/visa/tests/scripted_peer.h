#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "lan_server.h"

namespace orvisa::testing {

// One write as the instrument saw it.
struct Received {
    std::string bytes;
    bool end;
};

// An instrument answering each message (ended by END or a newline) from a
// function, recording every write.
class ScriptedEndpoint : public InstrumentEndpoint {
public:
    using Script = std::function<std::string(const std::string& message)>;

    ScriptedEndpoint(Script script, std::vector<Received>& log, std::mutex& mutex)
        : script_(std::move(script)), log_(log), mutex_(mutex) {}

    void Receive(const uint8_t* data, size_t n, bool end) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string bytes(reinterpret_cast<const char*>(data), n);
        log_.push_back({bytes, end});
        partial_ += bytes;
        size_t at;
        while ((at = partial_.find('\n')) != std::string::npos || (end && !partial_.empty())) {
            const size_t len = at == std::string::npos ? partial_.size() : at + 1;
            Complete(partial_.substr(0, len));
            partial_.erase(0, len);
            if (at == std::string::npos) break;
        }
    }
    bool Respond(size_t max, std::vector<uint8_t>& out, bool& end) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (output_.empty()) return false;
        const size_t n = std::min(max, output_.size());
        out.assign(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(n));
        output_.erase(0, n);
        end = output_.empty();
        return true;
    }
    void Clear() override {
        std::lock_guard<std::mutex> lock(mutex_);
        partial_.clear();
        output_.clear();
    }

private:
    void Complete(const std::string& message) {
        std::string reply = script_(message);
        output_ += reply;
    }

    Script script_;
    std::vector<Received>& log_;
    std::mutex& mutex_;
    std::string partial_;
    std::string output_;
};

// A LAN instrument on its own loopback address: VXI-11 with a portmapper on port
// 111 when that can be bound (root), else on a free port named to the client by
// ORVISA_PORTMAPPER_PORT; plus a raw socket port.
class ScriptedPeer {
public:
    explicit ScriptedPeer(ScriptedEndpoint::Script script)
        : server_([this, script](const std::string& device) -> std::unique_ptr<InstrumentEndpoint> {
              if (device != "inst0" && device != "socket" && device != "gpib0,7") return nullptr;
              return std::make_unique<ScriptedEndpoint>(script, log_, mutex_);
          }) {
        // A fresh 127.x.y.z per peer keeps parallel test processes apart.
        static int counter = 0;
        address_ = "127.0." + std::to_string(1 + (::getpid() + counter / 200) % 250) + "." +
                   std::to_string(2 + (counter % 200));
        ++counter;
        std::string why;
        if (!server_.Start(address_, 111, 0, why)) {
            EXPECT_TRUE(server_.Start(address_, 0, 0, why)) << why;
            ::setenv("ORVISA_PORTMAPPER_PORT", std::to_string(server_.PortmapperPort()).c_str(), 1);
        } else {
            ::unsetenv("ORVISA_PORTMAPPER_PORT");
        }
    }

    const std::string& Address() const { return address_; }
    std::string Instr() const { return "TCPIP0::" + address_ + "::INSTR"; }
    std::string Socket() const { return "TCPIP0::" + address_ + "::" + std::to_string(server_.SocketPort()) + "::SOCKET"; }
    LanServer::Faults& Faults() { return server_.GetFaults(); }
    std::vector<Received> Log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    std::vector<Received> log_;
    std::mutex mutex_;
    std::string address_;
    LanServer server_;
};

// Answers "*IDN?" and echoes "ECHO? x" as "x"; "LONG? n" answers n bytes.
inline std::string TestInstrument(const std::string& message) {
    if (message.rfind("*IDN?", 0) == 0) return "Orvane,TESTPEER,0,1.0\n";
    if (message.rfind("ECHO? ", 0) == 0) return message.substr(6);
    if (message.rfind("LONG? ", 0) == 0) {
        const size_t n = std::stoul(message.substr(6));
        std::string s;
        for (size_t k = 0; k < n; ++k) s += static_cast<char>('a' + k % 26);
        return s + "\n";
    }
    return "";
}

}  // namespace orvisa::testing
