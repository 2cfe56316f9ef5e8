#pragma once

#include <string>

#include "orvane_automation.h"

namespace orvane::automation {

// Sets the calling thread's error information: description, source and the
// interface it belongs to. Returns E_FAIL for one-line refusals.
ORA_API HRESULT RaiseError(const std::string& source, const std::string& description, const GUID& iid = GUID{});

// Takes the calling thread's error information, if any: its description and source.
ORA_API bool TakeError(std::string& description, std::string& source);

}  // namespace orvane::automation
