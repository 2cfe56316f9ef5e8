#pragma once

#include <memory>
#include <string>

#include "resource_name.h"
#include "transport.h"

namespace orvisa {

// The simulated bench's instruments, reached when ORVISA_SIMULATION is set ("1"
// for the default bench, or the path of a bench description). Returns null and
// sets `why` when the bench has no instrument at that resource.
std::unique_ptr<Transport> OpenSimulated(const ResourceName& name, const std::string& bench,
                                         std::string& why);

}  // namespace orvisa
