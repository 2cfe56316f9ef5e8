#pragma once

#include <memory>

#include "io_config.h"
#include "signal_manager.h"

namespace orvane {

// A copy of everything a file or an operation needs from the engine, taken in
// one piece under the engine's lock.
struct EngineSetup {
    SignalManager model;
    std::unique_ptr<IOConfig> generator;  // null when never set
    std::unique_ptr<IOConfig> analyzer;
    double offsetFrequency = 0.0;  // Hz, added to the carrier when the analyzer is tuned

    double OffsetPower() const { return model.OffsetPower(); }
};

}  // namespace orvane
