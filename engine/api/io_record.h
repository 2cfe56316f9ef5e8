#pragma once

#include <memory>

#include "dravix/zef.h"
#include "io_config.h"

namespace orvane {

// Record to class: kind 1 is LAN (board 0), anything else GPIB. Null when a LAN
// host is not one a connection can carry (no terminator within its 1024
// characters, empty, or with blanks or control characters).
std::unique_ptr<IOConfig> ConfigFromRecord(const ZefIOConfig& record);
// Class to record; false for a serial configuration or an over-long host.
bool ConfigToRecord(const IOConfig& config, ZefIOConfig& record);

}  // namespace orvane
