#pragma once

#include <memory>

#include "engine.h"

namespace orvane::api {

// The engine behind the flat functions (null while none is open), for a
// deliverable that builds the flat interface in and also drives the engine's
// operations with progress sinks of its own.
std::shared_ptr<Engine> CurrentEngine();

}  // namespace orvane::api
