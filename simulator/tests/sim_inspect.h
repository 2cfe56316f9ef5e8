#pragma once

#include <string>
#include <vector>

#include "orvisa_sim.h"

namespace orvisa::testing {

// The simulated bench's command log of one instrument, oldest first.
inline std::vector<std::string> SimLog(const char* resource) {
    std::vector<std::string> out;
    const int n = orvisa_sim_log_size(resource);
    for (int k = 0; k < n; ++k) {
        std::string text(static_cast<size_t>(orvisa_sim_log_entry(resource, k, nullptr, 0)) + 1, '\0');
        orvisa_sim_log_entry(resource, k, text.data(), static_cast<int>(text.size()));
        text.pop_back();
        out.push_back(text);
    }
    return out;
}

// One state value of the simulated bench as text ("<none>" when unknown).
inline std::string SimState(const std::string& key) {
    char buf[16384];
    return orvisa_sim_state(key.c_str(), buf, sizeof buf) >= 0 ? buf : "<none>";
}

}  // namespace orvisa::testing
