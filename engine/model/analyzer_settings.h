#pragma once

#include <cstdint>

namespace orvane {

// Spectrum analyzer settings for product measurements.
struct AnalyzerSettings {
    static constexpr double kMinBandwidth = 100.0;  // Hz: span, RBW and VBW
    static constexpr int16_t kMaxAttenuation = 70;  // dB
    static constexpr uint16_t kMaxAverages = 16;

    bool automatic = true;  // derive everything below from the setup
    double span = 2000.0;   // Hz
    double rbw = 100.0;     // Hz
    double vbw = 100.0;     // Hz
    int16_t attenuation = 20;  // dB
    uint16_t averages = 4;     // 0 = averaging off
    int32_t detector = 1;      // 0 normal, 1 average, 2 sample, 3 pos. peak, 4 neg. peak
    int32_t trigger = 0;       // 0 immediate, 1 external 1, 2 external 2

    static int32_t ValidDetector(int32_t d) { return d >= 0 && d <= 4 ? d : 0; }
    static int32_t ValidTrigger(int32_t t) { return t >= 0 && t <= 2 ? t : 0; }
};

}  // namespace orvane
