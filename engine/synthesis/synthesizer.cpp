// Waveform synthesis: signal segments by inverse FFT, switch segments that glide
// from one phase set into the next, and the common scale factor.
#include "synthesizer.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "fft.h"
#include "parallel_for.h"
#include "phase.h"
#include "switch_lines.h"

namespace orvane {
namespace {

// sin(theta)/theta for the generator's reconstruction roll-off.
double Sinc(double theta) { return std::sin(theta) / theta; }

}  // namespace

double Synthesizer::ToneAmplitude(double power, int32_t index) const {
    double a = power == 0.0 ? 1.0 : std::pow(10.0, power * 0.05);
    const double f = index * g_.spacing / 2.0;
    if (f != 0.0) a /= Sinc(kPi * f / (4.0 * g_.sampleRate));
    return a;
}

namespace {

// A thread's spectrum and transform output for segments of one size, kept from
// one segment to the next: the spectrum is all zero between uses (only the bins
// a segment set are cleared again), the output is overwritten whole.
struct Workspace {
    size_t size = 0;
    fft::Buffer spectrum, samples;
    std::vector<size_t> used;  // bins set by the current segment

    static Workspace& ForSize(size_t n) {
        thread_local Workspace w;
        if (w.size != n) {
            w.spectrum = fft::Buffer(n);
            w.samples = fft::Buffer::Uninitialised(n);
            w.size = n;
            w.used.clear();
        }
        return w;
    }
    void Place(int32_t index, uint16_t binStep, std::complex<double> value) {
        const int64_t n = static_cast<int64_t>(size);
        int64_t k = int64_t{index} * binStep;
        if (k < 0) k += n;
        // A bin outside 0 .. N-1 even after the wrap is left out.
        if (k < 0 || k >= n) return;
        spectrum[static_cast<size_t>(k)] = value;
        used.push_back(static_cast<size_t>(k));
    }
    void Clear() {
        for (size_t k : used) spectrum[k] = 0.0;
        used.clear();
    }
};

}  // namespace

std::unique_ptr<Waveform> Synthesizer::SynthesizeSignal(size_t set, bool withCanceling) const {
    const uint32_t n = g_.fftSize;
    auto w = std::make_unique<Waveform>(Waveform::ForOverwrite(n, m_.SegmentName(set, false)));
    if (n == 0) return w;
    Workspace& ws = Workspace::ForSize(n);
    struct ClearAfter {
        Workspace& w;
        ~ClearAfter() { w.Clear(); }
    } clear{ws};
    if (const Signal* tones = m_.PhaseSet(set)) {
        for (size_t i = 0; i < tones->Size(); ++i) {
            const SignalTone& t = tones->At(i);
            if (!t.Enabled()) continue;
            ws.Place(t.Index(), g_.binStep,
                     std::polar(ToneAmplitude(t.GetPower(), t.Index()), DegreesToRadians(t.GetPhase())));
        }
    }
    if (withCanceling) {
        // A canceling tone on an occupied bin replaces what is there.
        for (const CancelingTone* c : m_.CollectCancelingTones(set))
            ws.Place(c->Index(), g_.binStep,
                     std::polar(ToneAmplitude(c->GetPower(), c->Index()), DegreesToRadians(c->GetPhase())));
    }
    fft::Plan::Get(n, fft::Direction::kBackward)->Execute(ws.spectrum, ws.samples);

    const double scale = m_.ScaleFactor();
    const double* x = reinterpret_cast<const double*>(ws.samples.Data());
    double* wi = w->MutableI();
    double* wq = w->MutableQ();
    for (uint32_t k = 0; k < n; ++k) {
        wi[k] = x[2 * k] * scale;
        wq[k] = x[2 * k + 1] * scale;
    }
    // Both markers on MarkerStart .. MarkerStart + MarkerLength - 1, off elsewhere.
    uint8_t* markers = w->MutableMarkers();
    const uint32_t from = std::min(m_.MarkerStart(), n);
    const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{m_.MarkerStart()} + m_.MarkerLength(), n));
    std::fill(markers, markers + n, uint8_t{0});
    if (from < to) std::fill(markers + from, markers + to, uint8_t{3});
    return w;
}

std::unique_ptr<Waveform> Synthesizer::SynthesizeSwitch(size_t set, bool withCanceling, SwitchMethod method) const {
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
    lines.Render(*w, method);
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
        // The largest of per-set peaks: the same whichever thread found which.
        std::vector<double> peaks(m.SetCount(), 0.0);
        ParallelFor(m.SetCount(), [&](size_t s) {
            peaks[s] = std::max(synthesis.SynthesizeSignal(s, true)->PeakComponent(),
                                synthesis.SynthesizeSwitch(s, true)->PeakComponent());
        });
        for (double p : peaks) peak = std::max(peak, p);
    }
    // An all-zero waveform (every tone disabled) has nothing to scale.
    if (peak > 0.0 && std::isfinite(peak)) m.SetScaleFactor(0.8 / peak);
}

void SynthesizeSequence(const SignalManager& m, const SequenceSegmentSink& take) {
    const Synthesizer synthesis(m);
    const size_t sets = m.SetCount();
    // One batch holds a set per core, so memory stays at a few segments.
    const size_t batch = WorkerThreads();
    for (size_t first = 0; first < sets; first += batch) {
        const size_t count = std::min(batch, sets - first);
        std::vector<std::unique_ptr<Waveform>> signals(count), switches(count);
        ParallelFor(count, [&](size_t k) {
            signals[k] = synthesis.SynthesizeSignal(first + k, true);
            switches[k] = synthesis.SynthesizeSwitch(first + k, true);
            switches[k]->Prepend(*signals[k]);
        });
        for (size_t k = 0; k < count; ++k)
            if (!take(first + k, std::move(signals[k]), std::move(switches[k]))) return;
    }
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
