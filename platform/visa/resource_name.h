#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvisa {

// A parsed VISA resource string.
struct ResourceName {
    enum class Interface { kGpib, kTcpip, kAsrl };
    enum class Class { kInstr, kSocket };

    Interface interface = Interface::kGpib;
    Class cls = Class::kInstr;
    uint16_t board = 0;
    std::string host;             // TCPIP
    std::string lanDevice;        // TCPIP INSTR: "inst0", or "gpib0,<addr>" on a gateway
    uint16_t port = 0;            // TCPIP SOCKET
    int primary = 0;              // GPIB
    int secondary = -1;           // GPIB, -1 when absent
    int asrlPort = 0;             // ASRL

    uint16_t InterfaceType() const;  // VI_INTF_*
    const char* ClassName() const { return cls == Class::kSocket ? "SOCKET" : "INSTR"; }
    // Canonical form, e.g. "TCPIP0::10.0.0.5::inst0::INSTR" or "GPIB0::19::INSTR".
    std::string Canonical() const;
};

// Parses "GPIB[b]::pri[::sec][::INSTR]", "TCPIP[b]::host[::device][::INSTR]",
// "TCPIP[b]::host::port::SOCKET", "ASRL<n>[::INSTR]"; case-insensitive keywords.
std::optional<ResourceName> ParseResourceName(const std::string& text);

}  // namespace orvisa
