// Waveform synthesis: signal segments by inverse FFT, switch segments that glide
// from one phase set into the next, and the common scale factor.
#include "synthesizer.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "fft.h"
#include "phase.h"
#include "switch_lines.h"

namespace orvane {
namespace {

// sin(theta)/theta for the generator's reconstruction roll-off.
double Sinc(double theta) { return std::sin(theta) / theta; }

// Places value on the bin of `index`, wrapping negative bins to the top of the
// spectrum; a bin outside 0 .. N-1 even after the wrap is left out.
void PlaceOnBin(fft::Buffer& spectrum, int32_t index, uint16_t binStep, std::complex<double> value) {
    const int64_t n = static_cast<int64_t>(spectrum.Size());
    int64_t k = int64_t{index} * binStep;
    if (k < 0) k += n;
    if (k >= 0 && k < n) spectrum[static_cast<size_t>(k)] = value;
}

}  // namespace

double Synthesizer::ToneAmplitude(double power, int32_t index) const {
    double a = power == 0.0 ? 1.0 : std::pow(10.0, power * 0.05);
    const double f = index * g_.spacing / 2.0;
    if (f != 0.0) a /= Sinc(kPi * f / (4.0 * g_.sampleRate));
    return a;
}

std::unique_ptr<Waveform> Synthesizer::SynthesizeSignal(size_t set, bool withCanceling) const {
    const uint32_t n = g_.fftSize;
    auto w = std::make_unique<Waveform>(n, m_.SegmentName(set, false));
    if (n == 0) return w;
    fft::Buffer spectrum(n);
    if (const Signal* tones = m_.PhaseSet(set)) {
        for (size_t i = 0; i < tones->Size(); ++i) {
            const SignalTone& t = tones->At(i);
            if (!t.Enabled()) continue;
            PlaceOnBin(spectrum, t.Index(), g_.binStep,
                       std::polar(ToneAmplitude(t.GetPower(), t.Index()), DegreesToRadians(t.GetPhase())));
        }
    }
    if (withCanceling) {
        // A canceling tone on an occupied bin replaces what is there.
        for (const CancelingTone* c : m_.CollectCancelingTones(set))
            PlaceOnBin(spectrum, c->Index(), g_.binStep,
                       std::polar(ToneAmplitude(c->GetPower(), c->Index()), DegreesToRadians(c->GetPhase())));
    }
    const fft::Buffer x = fft::Backward(spectrum);

    const double scale = m_.ScaleFactor();
    const uint64_t markerStart = m_.MarkerStart();
    const uint64_t markerEnd = markerStart + m_.MarkerLength();
    for (uint32_t k = 0; k < n; ++k) {
        w->SetI(k, x[k].real() * scale);
        w->SetQ(k, x[k].imag() * scale);
        if (k >= markerStart && k < markerEnd) {
            w->SetMarker(k, 1, true);
            w->SetMarker(k, 2, true);
        }
    }
    return w;
}

std::unique_ptr<Waveform> Synthesizer::SynthesizeSwitch(size_t set, bool withCanceling) const {
    auto w = std::make_unique<Waveform>(m_.SwitchLength(), m_.SegmentName(set, true));
    const size_t next = set + 1 < m_.SetCount() ? set + 1 : 0;
    const Signal* from = m_.PhaseSet(set);
    const Signal* to = m_.PhaseSet(next);
    SwitchLines lines(g_, w->Length());
    if (from && to) {
        for (size_t i = 0; i < from->Size() && i < to->Size(); ++i)
            if (from->At(i).Enabled()) lines.Add(from->At(i), to->At(i));
    }
    if (withCanceling) {
        for (const Band& band : m_.Bands()) {
            std::vector<const CancelingTone*> a, b;
            for (const auto& [index, perSet] : band.Products()) {
                if (set < perSet.size()) a.push_back(&perSet[set]);
                if (next < perSet.size()) b.push_back(&perSet[next]);
            }
            // The next set must hold a tone for every product of this one.
            for (size_t j = 0; j < a.size(); ++j) lines.Add(*a[j], *b.at(j));
        }
    }
    lines.Render(*w);
    w->ScaleBy(m_.ScaleFactor());
    return w;
}

void ComputeScaleFactor(SignalManager& m) {
    if (m.ScaleFactor() != SignalManager::kStaleScale) return;
    const Synthesizer synthesis(m);
    double peak = 0.0;
    if (m.SetCount() == 1) {
        peak = synthesis.SynthesizeSignal(0, true)->PeakComponent();
    } else {
        for (size_t s = 0; s < m.SetCount(); ++s) {
            peak = std::max(peak, synthesis.SynthesizeSignal(s, true)->PeakComponent());
            peak = std::max(peak, synthesis.SynthesizeSwitch(s, true)->PeakComponent());
        }
    }
    // An all-zero waveform (every tone disabled) has nothing to scale.
    if (peak > 0.0 && std::isfinite(peak)) m.SetScaleFactor(0.8 / peak);
}

double LargestCrestFactorDb(const SignalManager& m) {
    const Synthesizer synthesis(m);
    double largest = 1.0;
    for (size_t s = 0; s < m.SetCount(); ++s) {
        const auto w = synthesis.SynthesizeSignal(s, false);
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

}  // namespace orvane
