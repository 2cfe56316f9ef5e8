#pragma once

#include <string>

#include "orvane_automation.h"

namespace orvane::automation {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
ORA_API std::string GuidText(const GUID& guid);
// The braces, dashes and hex digits exactly; false for anything else.
ORA_API bool ParseGuid(const std::string& text, GUID& guid);

}  // namespace orvane::automation
