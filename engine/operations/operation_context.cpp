/*
 * Fail keeps only the first failure, substitutes a generic text for an empty one, and reports it
 * once.
 */
#include "operation_context.h"

namespace orvane {

bool OperationContext::Fail(const std::string& text) {
    if (!failed_) {
        failed_ = true;
        failure_ = text.empty() ? "instrument failure" : text;
        sink_.UpdateStep(failure_.c_str());
    }
    return false;
}

}  // namespace orvane
