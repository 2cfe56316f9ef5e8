#pragma once

#include <memory>
#include <string>

#include "rpc_client.h"
#include "transport.h"

namespace orvisa {

// VXI-11 core channel: the portmapper gives the port, create_link opens the
// device ("inst0", or "gpib0,<addr>" behind a LAN/GPIB gateway).
class Vxi11Transport : public Transport {
public:
    // Portmapper port: 111, or ORVISA_PORTMAPPER_PORT when set (for tests).
    static uint16_t PortmapperPort();
    static ViStatus Open(const std::string& host, const std::string& device, uint32_t timeoutMs,
                         std::unique_ptr<Transport>& out, std::string& why);
    ~Vxi11Transport() override;

    ViStatus Write(const uint8_t* data, size_t count, bool end, uint32_t timeoutMs,
                   size_t& written) override;
    ViStatus Read(uint8_t* buf, size_t max, int termChar, uint32_t timeoutMs,
                  ReadResult& result) override;
    ViStatus Clear(uint32_t timeoutMs) override;
    ViStatus GoToLocal(uint32_t timeoutMs) override;
    ViStatus ReadStatusByte(uint16_t& stb, uint32_t timeoutMs) override;

private:
    Vxi11Transport(std::unique_ptr<RpcClient> rpc, int32_t link, uint32_t maxRecvSize)
        : rpc_(std::move(rpc)), link_(link), maxRecvSize_(maxRecvSize) {}
    ViStatus Generic(uint32_t procedure, uint32_t timeoutMs, std::vector<uint8_t>& result);
    ViStatus CallDevice(uint32_t procedure, const std::vector<uint8_t>& args, uint32_t timeoutMs,
                        size_t maxReply, std::vector<uint8_t>& result);

    std::unique_ptr<RpcClient> rpc_;
    int32_t link_;
    uint32_t maxRecvSize_;
};

}  // namespace orvisa
