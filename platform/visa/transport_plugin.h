#pragma once

// Transports that liborvisa does not carry itself come from a plug-in library
// loaded on demand: the simulated bench (liborvane-simbench.so) when
// ORVISA_SIMULATION is set. The plug-in exports one C function by this name.

#include <cstddef>

#include "transport.h"

// Opens the plug-in's transport for a canonical resource name ("GPIB0::19::INSTR").
// `setting` is the value that selected the plug-in (for the bench: "1" or the path
// of a bench description). Returns a new transport the caller owns, or null with
// the reason copied into why (NUL-terminated, cut to whySize).
extern "C" {
using OrvisaPluginOpen = orvisa::Transport* (*)(const char* resource, const char* setting, char* why,
                                                size_t whySize);
}
inline constexpr const char* kOrvisaPluginOpen = "orvisa_plugin_open";
inline constexpr const char* kSimulationPlugin = "liborvane-simbench.so";
