// GUIDs as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <cstdio>
#include <string>

#include "guid_text.h"
#include "orvane_automation.h"
#include "registry.h"
#include "text.h"

namespace orvane::automation {

std::string GuidText(const GUID& g) {
    // The 38 characters and the terminator fit in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

bool ParseGuid(const std::string& text, GUID& out) {
    // Exactly 38 characters: two braces, 32 hex digits and four dashes.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    const int dashes[] = {9, 14, 19, 24};
    for (int d : dashes)
        if (text[static_cast<size_t>(d)] != '-') return false;
    // Reads the given number of hex digits starting at a position. The 64-bit value holds eight
    // digits without overflow, and any non-hex character fails the whole parse.
    auto hex = [&](size_t at, size_t digits, uint64_t& value) {
        value = 0;
        for (size_t k = 0; k < digits; ++k) {
            const char c = text[at + k];
            int v;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            else return false;
            value = value * 16 + static_cast<uint64_t>(v);
        }
        return true;
    };
    uint64_t v;
    GUID g{};
    if (!hex(1, 8, v)) return false;
    g.Data1 = static_cast<uint32_t>(v);
    if (!hex(10, 4, v)) return false;
    g.Data2 = static_cast<uint16_t>(v);
    if (!hex(15, 4, v)) return false;
    g.Data3 = static_cast<uint16_t>(v);
    // Data4 starts after the third dash: two bytes at 20 and 22, the dash at 24, then six bytes
    // from 25 to 35.
    const size_t bytes[] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int k = 0; k < 8; ++k) {
        if (!hex(bytes[k], 2, v)) return false;
        g.Data4[k] = static_cast<uint8_t>(v);
    }
    // out is written only on success.
    out = g;
    return true;
}

}  // namespace orvane::automation

using namespace orvane::automation;

extern "C" {

int StringFromGUID2(const GUID* guid, OLECHAR* text, int size) {
    // The buffer needs room for 38 characters plus the terminator. On success the return is the
    // count including the terminator, 39; a refusal returns 0.
    if (!guid || !text || size < 39) return 0;
    const std::string s = GuidText(*guid);
    for (size_t i = 0; i < s.size(); ++i) text[i] = static_cast<OLECHAR>(s[i]);
    text[s.size()] = 0;
    return static_cast<int>(s.size()) + 1;
}

HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid) {
    if (!text || !clsid) return E_INVALIDARG;
    const std::string s = Utf8(text);
    if (ParseGuid(s, *clsid)) return S_OK;
    // As the platform does, a ProgID is accepted in place of the GUID text.
    if (!s.empty() && s[0] != '{') return CLSIDFromProgID(text, clsid);
    return CO_E_CLASSSTRING;
}

}  // extern "C"
