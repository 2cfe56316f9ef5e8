// Waveform synthesis: signal segments by inverse FFT, switch segments that glide
// from one phase set into the next, the common scale factor and segment names.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <stdexcept>

#include "inverse_fft.h"
#include "phase.h"
#include "signal_manager.h"

namespace orvane {
namespace {

// sin(theta)/theta for the generator's reconstruction roll-off.
double Sinc(double theta) { return std::sin(theta) / theta; }

// Places value on the bin of `index`, wrapping negative bins to the top of the
// spectrum; a bin outside 0 .. N-1 even after the wrap is left out.
void PlaceOnBin(std::vector<std::complex<double>>& spectrum, int32_t index, uint16_t binStep,
                std::complex<double> value) {
    const int64_t n = static_cast<int64_t>(spectrum.size());
    int64_t k = int64_t{index} * binStep;
    if (k < 0) k += n;
    if (k >= 0 && k < n) spectrum[static_cast<size_t>(k)] = value;
}

}  // namespace

double SignalManager::ToneAmplitude(double power, int32_t index) const {
    double a = power == 0.0 ? 1.0 : std::pow(10.0, power * 0.05);
    const double f = index * toneSpacing_ / 2.0;
    if (f != 0.0) a /= Sinc(kPi * f / (4.0 * sampleRate_));
    return a;
}

std::unique_ptr<Waveform> SignalManager::SynthesizeSignal(size_t set, bool withCanceling) const {
    const uint32_t n = fftSize_;
    std::vector<std::complex<double>> spectrum(n);
    if (const Signal* tones = PhaseSet(set)) {
        for (size_t i = 0; i < tones->Size(); ++i) {
            const SignalTone& t = tones->At(i);
            if (!t.Enabled()) continue;
            PlaceOnBin(spectrum, t.Index(), binStep_,
                       std::polar(ToneAmplitude(t.GetPower(), t.Index()),
                                  DegreesToRadians(t.GetPhase())));
        }
    }
    if (withCanceling) {
        // A canceling tone on an occupied bin replaces what is there.
        for (const CancelingTone* c : CollectCancelingTones(set))
            PlaceOnBin(spectrum, c->Index(), binStep_,
                       std::polar(ToneAmplitude(c->GetPower(), c->Index()),
                                  DegreesToRadians(c->GetPhase())));
    }
    const std::vector<std::complex<double>> x = InverseFft(spectrum);

    auto w = std::make_unique<Waveform>(n, SegmentName(set, false));
    const uint64_t markerEnd = uint64_t{markerStart_} + markerLength_;
    for (uint32_t k = 0; k < n; ++k) {
        w->SetI(k, x[k].real());
        w->SetQ(k, x[k].imag());
        const bool marked = k >= markerStart_ && k < markerEnd;
        w->SetMarker(k, 1, marked);
        w->SetMarker(k, 2, marked);
    }
    w->ScaleBy(scaleFactor_);
    return w;
}

uint32_t SignalManager::SwitchLength() const {
    // Never longer than the generator can hold; the count itself is stored as set.
    return 2 * std::min(switchBlocks_, limits_.MaxSwitchBlocks());
}

std::unique_ptr<Waveform> SignalManager::SynthesizeSwitch(size_t set, bool withCanceling) const {
    auto w = std::make_unique<Waveform>(SwitchLength(), SegmentName(set, true));
    // The cross-fade weight of each sample, the same for every line.
    const uint32_t t = w->Length();
    std::vector<double> fade(t);
    for (uint32_t i = 0; i < t; ++i) fade[i] = (std::cos(kPi * (i + 1.0) / (t + 1.0)) + 1.0) * 0.5;
    const size_t next = set + 1 < sets_.size() ? set + 1 : 0;
    const Signal* from = PhaseSet(set);
    const Signal* to = PhaseSet(next);
    if (from && to) {
        for (size_t i = 0; i < from->Size() && i < to->Size(); ++i)
            if (from->At(i).Enabled()) AddTransition(*w, fade, from->At(i), to->At(i));
    }
    if (withCanceling) {
        for (const auto& band : bands_) {
            std::vector<const CancelingTone*> a, b;
            for (const auto& [index, perSet] : band->Products()) {
                if (set < perSet.size()) a.push_back(perSet[set].get());
                if (next < perSet.size()) b.push_back(perSet[next].get());
            }
            // The next set must hold a tone for every product of this one.
            for (size_t j = 0; j < a.size(); ++j) AddTransition(*w, fade, *a[j], *b.at(j));
        }
    }
    w->ScaleBy(scaleFactor_);
    return w;
}

void SignalManager::AddTransition(Waveform& w, const std::vector<double>& fade, const Tone& a,
                                  const Tone& b) const {
    const double twoPi = 2.0 * kPi;
    const double t = w.Length();
    const double n = fftSize_;
    const double f = a.Index() * toneSpacing_ / 2.0;
    // The line's frequency on the bin grid.
    const double g = std::round(n * f / sampleRate_) * sampleRate_ / n;

    double ampA = std::pow(10.0, a.GetPower() * 0.05);
    double ampB = std::pow(10.0, b.GetPower() * 0.05);
    if (g != 0.0) {
        const double s = Sinc(kPi * g / (4.0 * sampleRate_));
        ampA /= s;
        ampB /= s;
    }
    const double pa = DegreesToRadians(a.GetPhase());
    const double period = g != 0.0 ? sampleRate_ / g : t;
    // The phase b must have at sample 0 to reach its own phase after T samples.
    const double pb = std::fmod(DegreesToRadians(b.GetPhase()) - std::fmod(t, period) * twoPi / period,
                                twoPi);
    double wrapped = pb;
    if (wrapped - pa > kPi) wrapped -= twoPi;
    if (pa - wrapped > kPi) wrapped += twoPi;

    const uint32_t length = w.Length();
    const double step = twoPi * g / sampleRate_;
    for (uint32_t i = 0; i < length; ++i) {
        const double c = fade[i];
        const double angle = (1.0 - c) * wrapped + c * pa + step * i;
        const double amp = (1.0 - c) * ampB + c * ampA;
        w.AddIQ(i, amp * std::cos(angle), amp * std::sin(angle));
    }
}

void SignalManager::ComputeScaleFactor() {
    if (scaleFactor_ != kStaleScale) return;
    double peak = 0.0;
    if (sets_.size() == 1) {
        peak = SynthesizeSignal(0, true)->PeakComponent();
    } else {
        for (size_t s = 0; s < sets_.size(); ++s) {
            peak = std::max(peak, SynthesizeSignal(s, true)->PeakComponent());
            peak = std::max(peak, SynthesizeSwitch(s, true)->PeakComponent());
        }
    }
    // An all-zero waveform (every tone disabled) has nothing to scale.
    if (peak > 0.0 && std::isfinite(peak)) scaleFactor_ = 0.8 / peak;
}

std::string SignalManager::SegmentName(size_t set, bool isSwitch) const {
    char buffer[64];
    if (isSwitch)
        std::snprintf(buffer, sizeof buffer, "%s_Switch%03d", waveformName_.c_str(),
                      static_cast<int>(set));
    else if (setCount_ <= 1)
        std::snprintf(buffer, sizeof buffer, "%s_Signal", waveformName_.c_str());
    else
        std::snprintf(buffer, sizeof buffer, "%s_Signal%03d", waveformName_.c_str(),
                      static_cast<int>(set));
    return buffer;
}

}  // namespace orvane
