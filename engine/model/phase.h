#pragma once

#include <cmath>

namespace orvane {

// Phase in degrees moved into [0, 360) and put on the 0.1 degree grid, rounding
// half away from zero (so 359.96 becomes 360.0, not 0). A phase that is not a
// number becomes 0 so it can never spread into the waveform.
inline double NormalizePhase(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    double p = std::fmod(degrees, 360.0);
    if (p < 0) p += 360.0;
    return std::round(p * 10.0) * 0.1 + 0.0;  // + 0.0 turns -0 into 0
}

inline constexpr double kPi = 3.14159265358979323846;
inline double DegreesToRadians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace orvane
