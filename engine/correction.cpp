// Correct and Verify: suppression-band products measured on the analyzer and
// canceled with low-level tones.
#include "engine.h"
#include "operation_context.h"

namespace orvane {

void Engine::RunCorrection(OperationContext& context, bool /*correct*/) {
    manager_.ComputeScaleFactor();
    if (!context.Proceed()) return;
    GeneratorSetUp(context);
}

}  // namespace orvane
