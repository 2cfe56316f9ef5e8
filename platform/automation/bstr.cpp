// BSTRs: a 32-bit byte length, the UTF-16 characters, and a terminator; the
// pointer handed out points at the first character.
#include <cstdlib>
#include <cstring>

#include "orvane_automation.h"

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // The cap keeps the byte count, the length prefix and the terminator within 32 bits.
    if (length > (UINT32_MAX - 8) / 2) return nullptr;
    const size_t bytes = size_t{length} * sizeof(OLECHAR);
    // Example: length 3 gives 6 character bytes in a 12-byte block, made of 4 bytes for the
    // length, the 6, and 2 for the terminator.
    auto* block = static_cast<uint8_t*>(std::malloc(4 + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const uint32_t byteLength = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byteLength, 4);
    auto* chars = reinterpret_cast<OLECHAR*>(block + 4);
    // Null text yields a zeroed string of the requested length.
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    UINT length = 0;
    while (text[length]) ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    // Frees from the length prefix, which is where the malloc block starts.
    if (text) std::free(reinterpret_cast<uint8_t*>(text) - 4);
}

UINT SysStringByteLen(BSTR text) {
    if (!text) return 0;
    uint32_t length = 0;
    std::memcpy(&length, reinterpret_cast<uint8_t*>(text) - 4, 4);
    return length;
}

// A 6-byte string has 3 characters; null gives 0.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

}  // extern "C"
