#include "switch_lines.h"

#include <cmath>

#include "phase.h"

namespace orvane {

SwitchLines::SwitchLines(const SegmentGeometry& geometry, uint32_t length)
    : g_(geometry), length_(length), fade_(length) {
    for (uint32_t i = 0; i < length; ++i) fade_[i] = (std::cos(kPi * (i + 1.0) / (length + 1.0)) + 1.0) * 0.5;
}

void SwitchLines::Add(const Tone& a, const Tone& b) {
    const double twoPi = 2.0 * kPi;
    const double t = length_;
    const double n = g_.fftSize;
    const double rate = g_.sampleRate;
    const double f = a.Index() * g_.spacing / 2.0;
    // The line's frequency on the bin grid.
    const double g = std::round(n * f / rate) * rate / n;

    double ampA = std::pow(10.0, a.GetPower() * 0.05);
    double ampB = std::pow(10.0, b.GetPower() * 0.05);
    if (g != 0.0) {
        const double theta = kPi * g / (4.0 * rate);
        const double sinc = std::sin(theta) / theta;
        ampA /= sinc;
        ampB /= sinc;
    }
    const double pa = DegreesToRadians(a.GetPhase());
    const double period = g != 0.0 ? rate / g : t;
    // The phase b must have at sample 0 to reach its own phase after T samples.
    const double pb = std::fmod(DegreesToRadians(b.GetPhase()) - std::fmod(t, period) * twoPi / period, twoPi);
    double wrapped = pb;
    if (wrapped - pa > kPi) wrapped -= twoPi;
    if (pa - wrapped > kPi) wrapped += twoPi;
    lines_.push_back({ampA, ampB, pa, wrapped, twoPi * g / rate});
}

void SwitchLines::Render(Waveform& w) const {
    const uint32_t length = std::min(length_, w.Length());
    for (const Line& line : lines_) {
        for (uint32_t i = 0; i < length; ++i) {
            const double c = fade_[i];
            const double angle = (1.0 - c) * line.phaseTo + c * line.phaseFrom + line.step * i;
            const double amp = (1.0 - c) * line.ampTo + c * line.ampFrom;
            w.AddIQ(i, amp * std::cos(angle), amp * std::sin(angle));
        }
    }
}

}  // namespace orvane
