#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instrument_endpoint.h"

namespace orvisa {

// Serves instruments on one IPv4 address over VXI-11 (with its own portmapper
// answer) and raw sockets, each connection on a thread of its own.
class LanServer {
public:
    // Creates the endpoint for a VXI-11 link to `device` ("inst0", "gpib0,19"), or
    // for a socket connection (device "socket"); null refuses the link.
    using EndpointFactory = std::function<std::unique_ptr<InstrumentEndpoint>(const std::string& device)>;

    // Faults for testing clients.
    struct Faults {
        std::atomic<int> dropAfterCalls{-1};  // close a core connection after N calls
        std::atomic<bool> silent{false};      // never answer device_read calls
        std::atomic<bool> garbage{false};     // answer device_read with malformed data
        std::atomic<bool> hugeRecord{false};  // answer device_read with a 2 GB record mark
        std::atomic<uint32_t> maxRecvSize{1 << 20};
        std::atomic<bool> emptyReads{false};       // answer device_read with 0 bytes and no END
        std::atomic<uint32_t> readChunk{0};        // at most this many bytes per device_read (0: as asked)
        std::atomic<uint32_t> writeChunk{0};       // take at most this many bytes per device_write
        std::atomic<uint32_t> writeDelayMs{0};     // ... and take this long about it
        std::atomic<uint32_t> splitReadReplyDelayMs{0};  // send half of a read's reply, the rest after this
    };

    // Connections served at once; more are closed as they come.
    static constexpr size_t kMaxConnections = 64;

    explicit LanServer(EndpointFactory factory) : factory_(std::move(factory)) {}
    ~LanServer() { Stop(); }

    // Binds the portmapper (portmapperPort; 0 picks a free one), the core channel
    // and, when socketPort >= 0, a raw socket listener (0 picks a free port).
    bool Start(const std::string& address, int portmapperPort, int socketPort, std::string& why);
    void Stop();

    uint16_t PortmapperPort() const { return portmapperPort_; }
    uint16_t CorePort() const { return corePort_; }
    uint16_t SocketPort() const { return socketPort_; }
    Faults& GetFaults() { return faults_; }
    // Connections being served now.
    size_t Connections() const;

private:
    int Listen(const std::string& address, int port, uint16_t& bound, std::string& why);
    void AcceptLoop(int listener, void (LanServer::*serve)(int));
    void ServePortmapper(int fd);
    void ServeCore(int fd);
    void ServeSocket(int fd);

    EndpointFactory factory_;
    Faults faults_;
    struct Connection {
        std::thread thread;
        int fd = -1;
        bool done = false;  // its thread has finished serving and closed fd
    };
    void ReapLocked();

    std::atomic<bool> stopping_{false};
    std::vector<int> listeners_;
    std::vector<std::thread> acceptors_;
    mutable std::mutex connectionsMutex_;
    std::condition_variable stopped_;  // a held read gives up when the server stops
    std::list<Connection> connections_;
    uint16_t portmapperPort_ = 0, corePort_ = 0, socketPort_ = 0;
};

}  // namespace orvisa
