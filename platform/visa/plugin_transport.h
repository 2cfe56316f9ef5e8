#pragma once

#include <memory>
#include <string>

#include "resource_name.h"
#include "transport.h"

namespace orvisa {

// A resource served by a plug-in (the simulated bench when ORVISA_SIMULATION is
// set): the plug-in library is loaded from beside liborvisa on first use and kept.
// Null with `why` when the plug-in is missing or has no instrument there.
std::unique_ptr<Transport> OpenPluginTransport(const ResourceName& name, const std::string& setting,
                                               std::string& why);

}  // namespace orvisa
