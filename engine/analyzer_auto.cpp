// Analyzer settings derived from the setup when automatic mode is on.
#include <algorithm>
#include <cmath>
#include <limits>

#include "signal_manager.h"

namespace orvane {
namespace {

// NaN gives 0; any other value is clamped to the int16_t range and then truncated toward zero, so
// -12.9 gives -12.
int16_t ToAttenuation(double db) {
    // Truncated toward zero; kept inside the field's range so that an absurd
    // power or offset cannot overflow the conversion.
    if (std::isnan(db)) return 0;
    db = std::clamp(db, double{std::numeric_limits<int16_t>::min()},
                    double{std::numeric_limits<int16_t>::max()});
    return static_cast<int16_t>(std::trunc(db));
}

}  // namespace

void SignalManager::SetAnalyzerAutoMode(bool on) {
    analyzer_.automatic = on;
    ApplyAutoAnalyzerSettings();
}

// This is the set power plus 10 dB, truncated. Unlike the automatic setting, it does not add the
// offset power.
int16_t SignalManager::AnalyzerAttenuationMin() const { return ToAttenuation(power_ + 10.0); }

// Takes the largest peak-to-mean power ratio over every set's synthesized signal, in dB. Starting
// from a ratio of 1 keeps the result at 0 dB or more, and a set whose samples are all zero is
// skipped.
double SignalManager::LargestCrestFactorDb() const {
    double largest = 1.0;
    for (size_t s = 0; s < sets_.size(); ++s) {
        const auto w = SynthesizeSignal(s, false);
        double sum = 0.0, peak = 0.0;
        for (uint32_t n = 0; n < w->Length(); ++n) {
            const double p = w->GetI(n) * w->GetI(n) + w->GetQ(n) * w->GetQ(n);
            sum += p;
            peak = std::max(peak, p);
        }
        if (sum > 0.0) largest = std::max(largest, peak / (sum / w->Length()));
    }
    return 10.0 * std::log10(largest);
}

void SignalManager::ApplyAutoAnalyzerSettings() {
    if (!analyzer_.automatic) return;
    // The bandwidth is a quarter of the tone spacing, capped at 100: a spacing of 200 gives 50,
    // and a spacing of 1000 gives 100.
    const double span = std::min(100.0, toneSpacing_ * 0.25);
    analyzer_.span = analyzer_.rbw = analyzer_.vbw = span;
    analyzer_.averages = 0;
    analyzer_.detector = 1;
    analyzer_.trigger = 0;

    double lowestLevel = 0.0;
    for (const auto& band : bands_) lowestLevel = std::min(lowestLevel, band->Level());
    const double level = std::trunc(power_ + offsetPower_);
    // Only bands below 0 lower lowestLevel, so when there are none the attenuation is just the
    // level plus 10.
    if (lowestLevel == 0.0) {
        analyzer_.attenuation = ToAttenuation(level + 10.0);
    } else {
        // For example, with a lowest band of -60, a level of -10 and a crest factor of 10: |(-60 +
        // 38) * 0.5| = 11, and 11 - 10 + 10 + 3 = 14.
        const double cf = LargestCrestFactorDb();
        analyzer_.attenuation =
            ToAttenuation(std::fabs((lowestLevel + 38.0) * 0.5) + level + cf + 3.0);
    }
}

void SignalManager::CalculateCCDF(int16_t set) {
    const size_t count = sets_.size();
    if (count == 0 || fftSize_ == 0) return;
    const bool all = set == -1;
    // set is 1-based and -1 takes every set; any other value outside 1..count does nothing.
    if (!all && (set < 1 || static_cast<size_t>(set) > count)) return;

    // Re-synthesise the same lines (same bins) on a grid of CCDFCurve::kWorkingLength
    // samples in all: the sample rate and segment length are scaled for the call.
    const uint64_t n = fftSize_;
    const uint64_t total = (all && count > 1) ? n * count : n;
    const double savedRate = sampleRate_;
    const uint32_t savedSize = fftSize_;
    sampleRate_ = sampleRate_ * CCDFCurve::kWorkingLength / static_cast<double>(total);
    fftSize_ = static_cast<uint32_t>(n * CCDFCurve::kWorkingLength / total);
    struct Restore {
        SignalManager& m;
        double rate;
        uint32_t size;
        // Puts the rate and size back on every exit, including an exception thrown by synthesis or
        // Compute.
        ~Restore() {
            m.sampleRate_ = rate;
            m.fftSize_ = size;
        }
    } restore{*this, savedRate, savedSize};

    auto w = SynthesizeSignal(all ? 0 : static_cast<size_t>(set - 1), false);
    if (all)
        for (size_t s = 1; s < count; ++s) w->Append(*SynthesizeSignal(s, false));
    ccdf_.Compute(*w);
}

}  // namespace orvane
