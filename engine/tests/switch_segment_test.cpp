// Switch segments by both methods against a long-double direct sum: the fast
// series and the direct sum give the same 16-bit samples as the exact formula.
#include <cmath>
#include <functional>
#include <string>

#include "model_fixture.h"
#include "phase.h"
#include "switch_lines.h"

namespace orvane::testing {
namespace {

// Every line of the transition, summed in long double from the formula.
void Reference(const SwitchLines& lines, uint32_t n, std::vector<long double>& i, std::vector<long double>& q) {
    // The fade holds one weight c per output sample, and it sets the output length. c weights the
    // from-side values, and 1 − c weights the to-side values.
    const auto& fade = lines.Fade();
    i.assign(fade.size(), 0.0L);
    q.assign(fade.size(), 0.0L);
    const long double twoPi = 6.283185307179586476925286766559L;
    for (const SwitchLines::Line& l : lines.Lines()) {
        for (size_t k = 0; k < fade.size(); ++k) {
            const long double c = fade[k];
            // Phase and amplitude glide linearly while the bin term uses k mod n. The carrier thus
            // keeps repeating with the N-sample period of the signal segments.
            const long double angle = (1 - c) * l.phaseTo + c * l.phaseFrom +
                                      twoPi * static_cast<long double>(l.bin) * static_cast<long double>(k % n) / n;
            const long double amp = (1 - c) * l.ampTo + c * l.ampFrom;
            i[k] += amp * std::cos(angle);
            q[k] += amp * std::sin(angle);
        }
    }
}

// The sample is scaled to full-scale 16-bit and rounded to nearest, so the methods are compared at
// the resolution of the stored waveform.
int16_t Quantised(long double x, long double scale) {
    return static_cast<int16_t>(std::lround(static_cast<double>(x * scale * 32767.0L)));
}

class SwitchSegment : public ModelTest {};

// Each case requires zero differing 16-bit samples and an absolute error below 1e-9 of the
// reference peak, for both the direct and the Chebyshev method. Switch blocks are 2 samples, so 50
// blocks give 100 samples against N = 200.
TEST_F(SwitchSegment, BothMethodsGiveTheExactSixteenBitSamples) {
    struct Case {
        const char* name;
        std::function<void(SignalManager&)> setup;
    } cases[] = {
        {"few lines, T below N", [](SignalManager& m) { m.SetSwitchBlocks(50); }},
        {"T equal to N", [](SignalManager& m) { m.SetSwitchBlocks(100); }},
        {"T above N", [](SignalManager& m) { m.SetSwitchBlocks(1000); }},
        {"many lines",
         [](SignalManager& m) {
             m.SetToneSpacing(20e3);
             m.SetToneCount(400);
             m.SetSwitchBlocks(3000);
         }},
        {"phase glides near +-180 and +-360 degrees",
         [](SignalManager& m) {
             m.SetPhaseDistribution(SignalManager::kConstant);
             m.SetSwitchBlocks(700);
             // Set 1's phase for tone t is set 0's phase plus glides[t % 8]. The offsets straddle
             // ±180 and ±360 degrees, where a wrapped phase difference could take the wrong way
             // round.
             const double glides[] = {179.9, -179.9, 180.1, -180.1, 359.9, -359.9, 0.1, 90};
             for (uint32_t t = 0; t < m.ToneCount(); ++t) {
                 m.SetTonePhase(t, 0, 10.0 * t);
                 m.SetTonePhase(t, 1, 10.0 * t + glides[t % 8]);
             }
         }},
        {"canceling tones",
         [](SignalManager& m) {
             m.SetSwitchBlocks(1500);
             m.AddBand(4.5e6, 8.5e6, -60);
             int k = 0;
             for (size_t s = 0; s < 2; ++s)
                 for (CancelingTone* t : m.CollectCancelingTones(s)) {
                     // k runs across both sets, so set 1's canceling tones differ from set 0's.
                     // Powers step from -30 to -42 dB in 3 dB steps, and phases advance by 37
                     // degrees.
                     t->SetBase(-30 - 3 * (k % 5), 37.0 * k);
                     ++k;
                 }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NewFile resets the manager because the setups would otherwise accumulate across cases.
        manager.NewFile();
        manager.SetSetCount(2);
        c.setup(manager);
        const Synthesizer synthesis(manager);
        const auto direct = synthesis.SynthesizeSwitch(0, true, SwitchMethod::kDirect);
        const auto series = synthesis.SynthesizeSwitch(0, true, SwitchMethod::kChebyshev);

        // The same lines the synthesis adds, summed here in long double.
        SwitchLines lines(SegmentGeometry::Of(manager), manager.SwitchLength());
        const orvane::Signal& from = *manager.PhaseSet(0);
        const orvane::Signal& to = *manager.PhaseSet(1);
        for (size_t t = 0; t < from.Size(); ++t)
            if (from.At(t).Enabled()) lines.Add(from.At(t), to.At(t));
        const auto a = manager.CollectCancelingTones(0), b = manager.CollectCancelingTones(1);
        // Canceling tones pair by their position in the two collected lists.
        for (size_t k = 0; k < a.size(); ++k) lines.Add(*a[k], *b[k]);
        std::vector<long double> i, q;
        Reference(lines, manager.FftSize(), i, q);

        long double peak = 0;
        for (size_t k = 0; k < i.size(); ++k) peak = std::max({peak, std::fabs(i[k]), std::fabs(q[k])});
        ASSERT_GT(peak, 0);
        // Scaling the reference peak to 0.8 mirrors the target ComputeScaleFactor uses, so
        // quantisation is tested at realistic levels.
        const long double scale = 0.8L / peak;
        double worst = 0;
        int differing = 0;
        for (size_t k = 0; k < i.size(); ++k) {
            for (const Waveform* w : {direct.get(), series.get()}) {
                worst = std::max({worst, std::fabs(static_cast<double>(w->GetI(k) - i[k])),
                                  std::fabs(static_cast<double>(w->GetQ(k) - q[k]))});
                differing += Quantised(w->GetI(k), scale) != Quantised(i[k], scale) ||
                             Quantised(w->GetQ(k), scale) != Quantised(q[k], scale);
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_LT(worst, 1e-9 * static_cast<double>(peak)) << lines.Degree() << " degrees";
    }
}

TEST_F(SwitchSegment, TheSeriesIsChosenForManyLinesAndLongSegments) {
    manager.SetSetCount(2);
    SwitchLines few(SegmentGeometry::Of(manager), manager.SwitchLength());
    few.Add(manager.PhaseSet(0)->At(0), manager.PhaseSet(1)->At(0));
    // A single line stays on the direct sum.
    EXPECT_EQ(few.Chosen(), SwitchMethod::kDirect);

    manager.SetToneSpacing(1000);
    manager.SetToneCount(1024);
    // 262144 blocks is the longest switch, 524288 samples, as SwitchLengthAndPrepend shows.
    manager.SetSwitchBlocks(262144);
    SwitchLines many(SegmentGeometry::Of(manager), manager.SwitchLength());
    for (size_t t = 0; t < 1024; ++t) many.Add(manager.PhaseSet(0)->At(t), manager.PhaseSet(1)->At(t));
    EXPECT_EQ(many.Chosen(), SwitchMethod::kChebyshev);
    EXPECT_LE(many.Degree(), 24);
}

}  // namespace
}  // namespace orvane::testing
