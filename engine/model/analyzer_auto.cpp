// Analyzer settings, and those derived from the setup when automatic mode is on.
#include <algorithm>
#include <cmath>
#include <limits>

#include "signal_manager.h"

namespace orvane {
namespace {

// Examples: 45.7 becomes 45, -3.9 becomes -3, and 1e6 becomes 32767.
int16_t ToAttenuation(double db) {
    // Truncated toward zero; kept inside the field's range so that an absurd
    // power or offset cannot overflow the conversion.
    if (std::isnan(db)) return 0;
    db = std::clamp(db, double{std::numeric_limits<int16_t>::min()},
                    double{std::numeric_limits<int16_t>::max()});
    return static_cast<int16_t>(std::trunc(db));
}

}  // namespace

// A span, RBW or VBW that is not finite keeps the previous value. Attenuation and averages are
// copied as given, and an out-of-range detector or trigger becomes 0. The automatic values are not
// reapplied here.
void SignalManager::SetAnalyzerSettings(const AnalyzerSettings& s) {
    analyzer_.automatic = s.automatic;
    if (std::isfinite(s.span)) analyzer_.span = s.span;
    if (std::isfinite(s.rbw)) analyzer_.rbw = s.rbw;
    if (std::isfinite(s.vbw)) analyzer_.vbw = s.vbw;
    analyzer_.attenuation = s.attenuation;
    analyzer_.averages = s.averages;
    analyzer_.detector = AnalyzerSettings::ValidDetector(s.detector);
    analyzer_.trigger = AnalyzerSettings::ValidTrigger(s.trigger);
}

// Switching on recomputes at once; switching off keeps whatever values were last derived.
void SignalManager::SetAnalyzerAutoMode(bool on) {
    analyzer_.automatic = on;
    ApplyAutoAnalyzerSettings();
}

int16_t SignalManager::AnalyzerAttenuationMin() const { return ToAttenuation(power_ + 10.0); }

void SignalManager::ApplyAutoAnalyzerSettings() {
    if (!analyzer_.automatic) return;
    // With a 1 MHz spacing a quarter is 250 kHz, so span, RBW and VBW all become 100 Hz; only
    // spacings under 400 Hz give less.
    const double span = std::min(100.0, toneSpacing_ * 0.25);
    analyzer_.span = analyzer_.rbw = analyzer_.vbw = span;
    analyzer_.averages = 0;
    analyzer_.detector = 1;
    analyzer_.trigger = 0;

    double lowestLevel = 0.0;
    for (const Band& band : bands_) lowestLevel = std::min(lowestLevel, band.Level());
    const double level = std::trunc(power_ + offsetPower_);
    if (lowestLevel == 0.0) {
        analyzer_.attenuation = ToAttenuation(level + 10.0);
    } else {
        // Example: lowest band -60 dBc, level 0 and a crest factor of 2 give |(-60 + 38) / 2| + 0
        // + 2 + 3 = 16 dB.
        const double cf = crestFactor_ ? crestFactor_(*this) : 0.0;
        analyzer_.attenuation = ToAttenuation(std::fabs((lowestLevel + 38.0) * 0.5) + level + cf + 3.0);
    }
}

}  // namespace orvane
