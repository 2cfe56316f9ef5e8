/*
 * Keeps, for each thread, the last failing status together with the text that explains it, and
 * hands that text out only when asked about the same status; a later SetErrorDetail on the thread
 * replaces the earlier entry. StatusText maps the known status codes to fixed descriptions. Being
 * thread-local, one thread's failure never changes the detail another thread reports.
 */
#include "error_detail.h"

namespace orvisa {
namespace {

struct Detail {
    ViStatus status = VI_SUCCESS;
    std::string text;
};
// A single slot per thread, overwritten by each new record.
thread_local Detail t_detail;

}  // namespace

void SetErrorDetail(ViStatus status, std::string text) {
    t_detail.status = status;
    t_detail.text = std::move(text);
}

std::string ErrorDetail(ViStatus status) {
    // Only the status value is compared, so a request for any other status gets empty text.
    return t_detail.status == status ? t_detail.text : std::string();
}

// String literals, so the returned pointer stays valid for the life of the process.
const char* StatusText(ViStatus status) {
    switch (status) {
        case VI_SUCCESS: return "VI_SUCCESS: Operation completed successfully.";
        case VI_SUCCESS_TERM_CHAR:
            return "VI_SUCCESS_TERM_CHAR: The specified termination character was read.";
        case VI_SUCCESS_MAX_CNT:
            return "VI_SUCCESS_MAX_CNT: The number of bytes read is equal to the input count.";
        case VI_ERROR_SYSTEM_ERROR: return "VI_ERROR_SYSTEM_ERROR: Unknown system error.";
        case VI_ERROR_INV_OBJECT:
            return "VI_ERROR_INV_OBJECT: The given session or object reference is invalid.";
        case VI_ERROR_RSRC_LOCKED:
            return "VI_ERROR_RSRC_LOCKED: The resource is locked by another session.";
        case VI_ERROR_RSRC_NFOUND:
            return "VI_ERROR_RSRC_NFOUND: Insufficient location information or the requested "
                   "resource is not present in the system.";
        case VI_ERROR_INV_RSRC_NAME: return "VI_ERROR_INV_RSRC_NAME: Invalid resource reference specified.";
        case VI_ERROR_INV_ACC_MODE: return "VI_ERROR_INV_ACC_MODE: Invalid access mode.";
        case VI_ERROR_TMO: return "VI_ERROR_TMO: Timeout expired before operation completed.";
        case VI_ERROR_CLOSING_FAILED: return "VI_ERROR_CLOSING_FAILED: Unable to deallocate the session.";
        case VI_ERROR_NSUP_ATTR:
            return "VI_ERROR_NSUP_ATTR: The specified attribute is not defined or supported.";
        case VI_ERROR_NSUP_ATTR_STATE:
            return "VI_ERROR_NSUP_ATTR_STATE: The specified state of the attribute is not valid.";
        case VI_ERROR_ALLOC: return "VI_ERROR_ALLOC: Insufficient system resources.";
        case VI_ERROR_INV_MASK: return "VI_ERROR_INV_MASK: Invalid buffer mask specified.";
        case VI_ERROR_IO: return "VI_ERROR_IO: Could not perform operation because of I/O error.";
        case VI_ERROR_INV_FMT: return "VI_ERROR_INV_FMT: A format specifier in the format string is invalid.";
        case VI_ERROR_NSUP_OPER:
            return "VI_ERROR_NSUP_OPER: The operation is not supported by this resource.";
        case VI_ERROR_INV_PARAMETER: return "VI_ERROR_INV_PARAMETER: The value of a parameter is invalid.";
        case VI_ERROR_NIMPL_OPER: return "VI_ERROR_NIMPL_OPER: The operation is not implemented.";
        case VI_ERROR_LIBRARY_NFOUND:
            return "VI_ERROR_LIBRARY_NFOUND: A code library required by VISA could not be located.";
        case VI_ERROR_CONN_LOST: return "VI_ERROR_CONN_LOST: The connection for the session was lost.";
        // Statuses with the high bit set are negative and thus errors; non-negative unknown values
        // are completion codes.
        default: return status < 0 ? "Unknown error." : "Unknown completion code.";
    }
}

}  // namespace orvisa
