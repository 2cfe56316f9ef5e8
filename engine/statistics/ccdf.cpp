#include "ccdf_curve.h"
#include "signal_manager.h"
#include "synthesizer.h"

namespace orvane {

bool CalculateCCDF(const SignalManager& m, int16_t set, CCDFCurve& curve) {
    const size_t count = m.SetCount();
    if (count == 0 || m.FftSize() == 0) return false;
    const bool all = set == -1;
    if (!all && (set < 1 || static_cast<size_t>(set) > count)) return false;

    // The same lines (same bins) on a grid of kWorkingLength samples in all: the
    // sample rate and segment length are scaled for this synthesis only.
    const uint64_t n = m.FftSize();
    const uint64_t total = (all && count > 1) ? n * count : n;
    SegmentGeometry g = SegmentGeometry::Of(m);
    g.sampleRate = g.sampleRate * CCDFCurve::kWorkingLength / static_cast<double>(total);
    g.fftSize = static_cast<uint32_t>(n * CCDFCurve::kWorkingLength / total);
    const Synthesizer synthesis(m, g);

    auto w = synthesis.SynthesizeSignal(all ? 0 : static_cast<size_t>(set - 1), false);
    if (all)
        for (size_t s = 1; s < count; ++s) w->Append(*synthesis.SynthesizeSignal(s, false));
    curve.Compute(*w);
    return true;
}

}  // namespace orvane
