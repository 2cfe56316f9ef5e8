#include "ccdf_curve.h"

#include <algorithm>
#include <cmath>

#include "waveform.h"

namespace orvane {

void CCDFCurve::Compute(const Waveform& waveform) {
    const uint32_t length = waveform.Length();
    std::vector<double> power(length);
    double sum = 0.0;
    for (uint32_t n = 0; n < length; ++n) {
        power[n] = waveform.GetI(n) * waveform.GetI(n) + waveform.GetQ(n) * waveform.GetQ(n);
        sum += power[n];
    }
    // A waveform without power has no distribution above its (zero) mean.
    if (length == 0 || !(sum > 0.0) || !std::isfinite(sum)) {
        Clear();
        return;
    }
    const double mean = sum / length;

    uint32_t below = 0;
    std::vector<double> aboveMean;  // dB above the mean, for samples at or above it
    aboveMean.reserve(length);
    // Samples within rounding of the mean count as at the mean: a constant-power
    // waveform must not lose half its samples to the last bit of I^2 + Q^2.
    const double atMean = mean * (1.0 - 1e-12);
    for (double p : power) {
        if (p < atMean)
            ++below;
        else
            aboveMean.push_back(std::max(0.0, 10.0 * std::log10(p / mean)));
    }
    std::sort(aboveMean.begin(), aboveMean.end());

    size_t cursor = 0;
    for (uint32_t j = 0; j < kPoints; ++j) {
        const double x = j * kIncrement;
        while (cursor < aboveMean.size() && aboveMean[cursor] < x) {
            ++cursor;
            ++below;
        }
        points_[j] = static_cast<double>(length - below) / length;
    }
}

}  // namespace orvane
