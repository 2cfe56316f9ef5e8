/*
 * Parses VISA resource strings into a ResourceName and renders one back as text. ParseResourceName
 * splits the text on "::" and strips a trailing INSTR or SOCKET class keyword. It rejects empty
 * parts, then tries the GPIB, TCPIP and ASRL prefixes in turn, each with its own rules for part
 * count and range. Canonical rebuilds the string with the class keyword always written out, and
 * InterfaceType maps the interface to its VI_INTF_ constant.
 */
#include "resource_name.h"

#include <cctype>
#include <vector>

#include "visa.h"

namespace orvisa {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits at every "::". Text without one gives a single part, and a trailing "::" gives an empty
// last part: "GPIB0::5::" becomes {"GPIB0","5",""}, which the parser then rejects.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find("::", start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 2;
    }
    return parts;
}

// Whole decimal number within [0, max].
bool ParseNumber(const std::string& s, long max, long& out) {
    // The nine-digit cap keeps v below 10^9 while digits accumulate, so the long cannot overflow
    // before the max check, even where long is 32 bits.
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

// "<prefix><board>" with an optional board number.
bool ParseBoard(const std::string& head, const std::string& prefix, uint16_t& board) {
    const std::string up = Upper(head);
    // The head is uppercased before the comparison, so the prefix matches in any case. A head
    // shorter than the prefix compares unequal and fails.
    if (up.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string digits = up.substr(prefix.size());
    long b = 0;
    // An empty suffix leaves board at 0, so "GPIB" means board 0. A non-digit suffix ("GPIBX") or
    // one above 65535 means the prefix does not match.
    if (!digits.empty() && !ParseNumber(digits, 65535, b)) return false;
    board = static_cast<uint16_t>(b);
    return true;
}

}  // namespace

uint16_t ResourceName::InterfaceType() const {
    switch (interface) {
        case Interface::kTcpip: return VI_INTF_TCPIP;
        case Interface::kAsrl: return VI_INTF_ASRL;
        // kGpib is handled by the default branch.
        default: return VI_INTF_GPIB;
    }
}

std::string ResourceName::Canonical() const {
    switch (interface) {
        case Interface::kTcpip:
            if (cls == Class::kSocket)
                return "TCPIP" + std::to_string(board) + "::" + host + "::" + std::to_string(port) +
                       "::SOCKET";
            return "TCPIP" + std::to_string(board) + "::" + host + "::" + lanDevice + "::INSTR";
        case Interface::kAsrl:
            return "ASRL" + std::to_string(asrlPort) + "::INSTR";
        default:
            return "GPIB" + std::to_string(board) + "::" + std::to_string(primary) +
                   (secondary >= 0 ? "::" + std::to_string(secondary) : "") + "::INSTR";
    }
}

std::optional<ResourceName> ParseResourceName(const std::string& text) {
    std::vector<std::string> parts = Split(text);
    if (parts.empty() || parts[0].empty()) return std::nullopt;
    ResourceName r;
    // The class keyword is recognised only as the last part. Without it, cls keeps its default
    // kInstr.
    std::string tail = Upper(parts.back());
    const bool hasClass = tail == "INSTR" || tail == "SOCKET";
    if (hasClass) {
        r.cls = tail == "SOCKET" ? ResourceName::Class::kSocket : ResourceName::Class::kInstr;
        parts.pop_back();
    }
    // This check runs after the keyword is removed, so "TCPIP0::::INSTR" fails here on its empty
    // host.
    for (const std::string& p : parts)
        if (p.empty()) return std::nullopt;

    long n = 0;
    if (ParseBoard(parts[0], "GPIB", r.board)) {
        r.interface = ResourceName::Interface::kGpib;
        // GPIB takes only the INSTR class, given or defaulted, with a primary address and an
        // optional secondary, each in 0..30.
        if (r.cls != ResourceName::Class::kInstr || parts.size() < 2 || parts.size() > 3) return std::nullopt;
        if (!ParseNumber(parts[1], 30, n)) return std::nullopt;
        r.primary = static_cast<int>(n);
        if (parts.size() == 3) {
            if (!ParseNumber(parts[2], 30, n)) return std::nullopt;
            r.secondary = static_cast<int>(n);
        }
        return r;
    }
    if (ParseBoard(parts[0], "TCPIP", r.board)) {
        r.interface = ResourceName::Interface::kTcpip;
        if (parts.size() < 2) return std::nullopt;
        r.host = parts[1];
        if (r.cls == ResourceName::Class::kSocket) {
            // A socket resource needs exactly a host and a port; port 0 is refused.
            if (parts.size() != 3 || !ParseNumber(parts[2], 65535, n) || n == 0) return std::nullopt;
            r.port = static_cast<uint16_t>(n);
            return r;
        }
        if (parts.size() > 3) return std::nullopt;
        // The device part is kept as written (for example "gpib0,5") and defaults to "inst0" when
        // it is omitted.
        r.lanDevice = parts.size() == 3 ? parts[2] : "inst0";
        return r;
    }
    if (ParseBoard(parts[0], "ASRL", r.board)) {
        r.interface = ResourceName::Interface::kAsrl;
        if (r.cls != ResourceName::Class::kInstr || parts.size() != 1) return std::nullopt;
        // ParseBoard accepts a bare "ASRL" as board 0, so it is refused here to demand an explicit
        // port number; "ASRL0" is still allowed.
        if (Upper(parts[0]) == "ASRL") return std::nullopt;
        r.asrlPort = r.board;
        return r;
    }
    return std::nullopt;
}

}  // namespace orvisa
