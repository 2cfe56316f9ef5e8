/*
 * Joins the I/O layer's last error and the engine's cancel into one checkpoint for long
 * operations.
 */
#include "operation_context.h"

#include "engine.h"
#include "io_manager.h"

namespace orvane {

bool OperationContext::Proceed() {
    if (failed_) return false;
    const std::string error = IOManager::Instance().TakeLastError();
    // Any error text other than "IO Success" ends the run.
    if (error != "IO Success") {
        Fail(error);
        return false;
    }
    return !engine_.Cancelled();
}

void OperationContext::Fail(const std::string& text) {
    if (failed_) return;
    failed_ = true;
    sink_.UpdateStep(text.c_str());
}

bool OperationContext::Stopped() const { return failed_ || engine_.Cancelled(); }

}  // namespace orvane
