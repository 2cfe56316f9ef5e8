#pragma once

#include "operation_context.h"

namespace orvane {

// The long operations' procedures, run on the worker thread on the operation's
// own copy of the setup. Each returns when done, cancelled or failed; the worker
// then reports Complete and releases the instruments.

// Play: one signal segment, or the sequence of all phase sets.
void RunPlay(OperationContext& context);
// Correct (correct = true) or Verify: every product of the bands measured and,
// for Correct, canceled.
void RunCorrection(OperationContext& context, bool correct);
// The generator set-up Play and the correction share; false when the run stops.
bool GeneratorSetUp(OperationContext& context);

}  // namespace orvane
