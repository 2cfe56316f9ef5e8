#pragma once

#include <string>

#include "visa.h"

namespace orvisa {

// The detail behind the last failing status on this thread, for viStatusDesc:
// which resource, which host or port, what the peer did.
void SetErrorDetail(ViStatus status, std::string text);
// Detail for status when it is the last one recorded on this thread, else "".
std::string ErrorDetail(ViStatus status);
// Standard description of a status code.
const char* StatusText(ViStatus status);

// Records the detail and returns the status, for one-line error returns.
inline ViStatus Fail(ViStatus status, std::string text) {
    SetErrorDetail(status, std::move(text));
    return status;
}

}  // namespace orvisa
