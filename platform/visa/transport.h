#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "visa.h"

namespace orvisa {

struct ReadResult {
    size_t count = 0;
    bool end = false;       // the message ended (END indicator, or a socket's newline)
    bool termChar = false;  // stopped on the termination character
};

// One connection to an instrument. Every call is bounded by timeoutMs; on failure
// the status says what happened and ErrorDetail holds the particulars.
class Transport {
public:
    virtual ~Transport() = default;
    // Writes count bytes; `end` sends END with the last byte.
    virtual ViStatus Write(const uint8_t* data, size_t count, bool end, uint32_t timeoutMs,
                           size_t& written) = 0;
    // Reads at most max bytes, stopping at END or, when termChar >= 0, after it.
    virtual ViStatus Read(uint8_t* buf, size_t max, int termChar, uint32_t timeoutMs,
                          ReadResult& result) = 0;
    virtual ViStatus Clear(uint32_t /*timeoutMs*/) { return VI_SUCCESS; }
    virtual ViStatus GoToLocal(uint32_t /*timeoutMs*/) { return VI_SUCCESS; }
    virtual ViStatus ReadStatusByte(uint16_t& /*stb*/, uint32_t /*timeoutMs*/) {
        return VI_ERROR_NSUP_OPER;
    }
    // The particulars of the last failure, for a transport that cannot record
    // them in liborvisa itself (one from a plug-in); "" for the others.
    virtual std::string FailureDetail() const { return {}; }
};

}  // namespace orvisa
