/*
 * Stands in for a bench that is not built in: OpenSimulated always returns null and explains why
 * in `why`.
 */
#include "simulated_transport.h"

namespace orvisa {

std::unique_ptr<Transport> OpenSimulated(const ResourceName& name, const std::string& /*bench*/,
                                         std::string& why) {
    why = "no simulated instrument at " + name.Canonical() + " (the simulated bench is not built in)";
    return nullptr;
}

}  // namespace orvisa
