#pragma once

#include <string>

#include "orvane_automation.h"

namespace orvane::automation {

// Narrow text here is UTF-8 (the platform's "ANSI code page" on Linux); BSTRs
// are UTF-16. Invalid input becomes U+FFFD rather than being dropped.
std::u16string Utf16(const std::string& text);
std::string Utf8(const std::u16string& text);
std::string Utf8(const OLECHAR* text);  // NUL-terminated; null is ""
std::string Utf8(BSTR text, bool isBstr);  // a BSTR, by its length prefix

// A new BSTR (null when out of memory).
BSTR NewBstr(const std::string& text);
BSTR NewBstr(const std::u16string& text);
// The text of a BSTR (null is "").
std::string BstrText(BSTR text);

// ASCII case-insensitive comparison of two names.
bool SameName(const std::u16string& a, const std::u16string& b);

}  // namespace orvane::automation
