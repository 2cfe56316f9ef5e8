/*
 * Declares the raw-socket transport. Its constructor is private, so Open, which connects and wraps
 * a TcpStream, is the only way to make one. pending_ holds bytes received beyond the last message
 * handed out.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tcp_stream.h"
#include "transport.h"

namespace orvisa {

// Raw TCP ("TCPIP::host::port::SOCKET"): a message ends with a newline.
class SocketTransport : public Transport {
public:
    static ViStatus Open(const std::string& host, uint16_t port, uint32_t timeoutMs,
                         std::unique_ptr<Transport>& out, std::string& why);

    ViStatus Write(const uint8_t* data, size_t count, bool end, uint32_t timeoutMs,
                   size_t& written) override;
    ViStatus Read(uint8_t* buf, size_t max, int termChar, uint32_t timeoutMs,
                  ReadResult& result) override;
    // Forgets buffered input only.
    ViStatus Clear(uint32_t timeoutMs) override;

private:
    explicit SocketTransport(std::unique_ptr<TcpStream> stream) : stream_(std::move(stream)) {}

    std::unique_ptr<TcpStream> stream_;
    std::vector<uint8_t> pending_;  // received, not yet read
};

}  // namespace orvisa
