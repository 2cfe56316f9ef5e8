#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace orvane {

// Numbers in SCPI commands as the C formats "%g" and "%f" write them in the "C"
// locale, whatever locale the process runs in (a decimal comma would break every
// command).
inline std::string FormatG(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

inline std::string FormatF(double v) {
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : FormatG(v);
}

// The text between the first and second comma of an "*IDN?" reply, less leading
// blanks: the model. Empty when the reply has no such field.
inline std::string IdentityModel(const std::string& reply) {
    const size_t first = reply.find(',');
    if (first == std::string::npos) return "";
    const size_t second = reply.find(',', first + 1);
    std::string model = reply.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    const size_t start = model.find_first_not_of(' ');
    return start == std::string::npos ? "" : model.substr(start);
}

// A number reply ("-62.35", "+1.2E+01", " 5\r"): the whole reply, less
// surrounding blanks, must be one number; false for anything else (an empty reply,
// text, a number followed by junk, a value that is not finite).
inline bool ParseScpiNumber(std::string_view reply, double& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!reply.empty() && blank(reply.front())) reply.remove_prefix(1);
    while (!reply.empty() && blank(reply.back())) reply.remove_suffix(1);
    // from_chars takes no leading '+', which SCPI numbers often carry.
    if (reply.size() > 1 && reply.front() == '+' && reply[1] != '-') reply.remove_prefix(1);
    if (reply.empty()) return false;
    double v = 0;
    const auto r = std::from_chars(reply.data(), reply.data() + reply.size(), v);
    if (r.ec != std::errc() || r.ptr != reply.data() + reply.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace orvane
