#pragma once

#include <string>

#include "orvane_automation.h"

namespace orvane::halvex {

// printf-style text of a refusal.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sets the error information of IHalvexServer to `text`; returns `result`.
HRESULT Refuse(const std::string& text, HRESULT result = E_FAIL);

// Engine booleans go out as 0 or 1; any non-zero VARIANT_BOOL coming in is true.
inline VARIANT_BOOL Out(bool on) { return on ? 1 : 0; }
inline bool In(VARIANT_BOOL value) { return value != 0; }

}  // namespace orvane::halvex
