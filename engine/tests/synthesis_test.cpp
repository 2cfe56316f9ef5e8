/*
 * Checks synthesized segments against references built here from first principles. ExpectedLines
 * places each enabled tone, then each canceling tone overwriting its bin, into a spectrum with a
 * sinc-lifted amplitude. ExpectMatchesDirectSum sums those lines as an unnormalised inverse DFT
 * times ScaleFactor and compares each sample, and BinMagnitudes takes a forward DFT to show which
 * bins carry energy. Further tests cover markers, switch continuity between sets, segment lengths
 * and names, the 0.8 peak target and basic Waveform operations.
 */
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "ccdf_curve.h"
#include "model_fixture.h"
#include "phase.h"

namespace orvane::testing {
namespace {

using Synthesis = ModelTest;
using cd = std::complex<double>;

// One line of the reference: bin and complex amplitude.
struct Line {
    int64_t bin;
    cd value;
};

// Amplitude of a line with the sinc lift, computed here from first principles.
double LiftedAmplitude(double db, double offsetHz, double sampleRate) {
    // dB converts to linear amplitude: -6 dB gives about 0.501.
    double a = std::pow(10.0, db / 20.0);
    // Zero offset is skipped because theta / sin(theta) would be 0/0 there.
    if (offsetHz != 0.0) {
        const double theta = kPi * offsetHz / (4.0 * sampleRate);
        // Worked example: 1 MHz at a 100 MHz rate gives theta = π/400 ≈ 0.00785, a lift of about
        // 1.00001.
        a *= theta / std::sin(theta);
    }
    return a;
}

// The lines synthesis must place: enabled signal tones, then canceling tones
// replacing whatever sits on their bin.
std::vector<Line> ExpectedLines(const SignalManager& m, size_t set, bool withCanceling) {
    std::vector<cd> spectrum(m.FftSize());
    auto place = [&](int32_t index, double db, double degrees) {
        // Bins are index × BinStep. A negative bin wraps by adding N, so index -1 with N = 200
        // lands on 199.
        int64_t k = int64_t{index} * m.BinStep();
        if (k < 0) k += m.FftSize();
        // Bins still outside [0, N) after wrapping, as in combs wider than the segment, are
        // dropped.
        if (k < 0 || k >= m.FftSize()) return;
        // Assignment rather than addition makes a canceling tone replace whatever sits on its bin.
        spectrum[k] = std::polar(LiftedAmplitude(db, index * m.ToneSpacing() / 2, m.SampleRate()),
                                 degrees * kPi / 180);
    };
    const Signal& s = *m.PhaseSet(set);
    for (size_t i = 0; i < s.Size(); ++i)
        if (s.At(i).Enabled()) place(s.At(i).Index(), s.At(i).GetPower(), s.At(i).GetPhase());
    if (withCanceling)
        for (const CancelingTone* c : m.CollectCancelingTones(set))
            place(c->Index(), c->GetPower(), c->GetPhase());
    std::vector<Line> lines;
    for (size_t k = 0; k < spectrum.size(); ++k)
        if (spectrum[k] != cd{}) lines.push_back({static_cast<int64_t>(k), spectrum[k]});
    return lines;
}

// Direct sum of the lines, independent of FFTW: x[n] = sum X[k] e^(+j 2 pi k n / N).
void ExpectMatchesDirectSum(const SignalManager& m, size_t set, bool withCanceling) {
    const auto w = Synthesizer(m).SynthesizeSignal(set, withCanceling);
    const auto lines = ExpectedLines(m, set, withCanceling);
    const double n = m.FftSize();
    ASSERT_EQ(w->Length(), m.FftSize());
    for (uint32_t k = 0; k < w->Length(); ++k) {
        cd x{};
        // The positive exponent with no 1/N matches the synthesis, so a line of amplitude a adds a
        // · e^(j…) to every sample.
        for (const Line& l : lines) x += l.value * std::polar(1.0, 2 * kPi * l.bin * k / n);
        x *= m.ScaleFactor();
        ASSERT_NEAR(w->GetI(k), x.real(), 1e-9) << "sample " << k;
        ASSERT_NEAR(w->GetQ(k), x.imag(), 1e-9) << "sample " << k;
    }
}

// Forward DFT bin magnitudes of a segment.
std::vector<double> BinMagnitudes(const Waveform& w) {
    const size_t n = w.Length();
    std::vector<double> mags(n);
    for (size_t k = 0; k < n; ++k) {
        cd sum{};
        for (size_t t = 0; t < n; ++t)
            sum += cd{w.GetI(t), w.GetQ(t)} * std::polar(1.0, -2 * kPi * k * t / n);
        // Dividing by N undoes the unnormalised inverse, so a bin's magnitude equals its line's
        // amplitude.
        mags[k] = std::abs(sum) / n;
    }
    return mags;
}

// While the scale factor is still 1.0, 0 dB tones have magnitude near 1, so 0.5 separates them
// from empty bins. At 10 MHz the bin step is 4, so indices 1, 3, 5 and 7 land on bins 4, 12, 20
// and 28, each mirrored at N − b.
TEST_F(Synthesis, TonesSitOnTheirBins) {
    struct Case {
        double spacing;
        std::vector<int64_t> bins;  // positive and negative offsets
    } cases[] = {
        {1e6, {1, 3, 5, 7}},
        {10e6, {4, 12, 20, 28}},
    };
    manager.SetHideCarrier(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        manager.SetToneSpacing(c.spacing);
        const auto mags = BinMagnitudes(*Signal(0, true));
        const int64_t n = manager.FftSize();
        std::vector<bool> expected(n, false);
        for (int64_t b : c.bins) expected[b] = expected[n - b] = true;
        for (int64_t k = 0; k < n; ++k) EXPECT_EQ(mags[k] > 0.5, expected[k]) << "bin " << k;
    }
}

TEST_F(Synthesis, SignalSegmentEqualsTheDirectSumOfItsTones) {
    struct Case {
        const char* name;
        std::function<void(SignalManager&)> setup;
    };
    const Case cases[] = {
        {"8 tones 1 MHz", [](SignalManager&) {}},
        {"9 tones 10 MHz, one disabled, mixed powers",
         [](SignalManager& m) {
             m.SetToneSpacing(10e6);
             m.SetToneCount(9);
             m.SetToneEnable(3, 3, false);
             m.SetTonePower(0, -6);
             m.SetTonePower(8, -20.5);
         }},
        {"3 MHz parabolic, second set",
         [](SignalManager& m) {
             m.SetToneSpacing(3e6);
             m.SetPhaseDistribution(SignalManager::kParabolic);
             m.SetSetCount(2);
         }},
        {"odd bins near the band edge",
         [](SignalManager& m) {
             m.SetToneSpacing(40e6);
             m.SetToneCount(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.NewFile();
        c.setup(manager);
        // The last set with canceling tones is checked before scaling. After ComputeScaleFactor
        // set 0 is checked without them, covering both the raw and the scaled path.
        ExpectMatchesDirectSum(manager, manager.SetCount() - 1, true);
        ComputeScaleFactor(manager);
        ExpectMatchesDirectSum(manager, 0, false);
    }
}

TEST_F(Synthesis, CancelingToneReplacesTheLineOnItsBin) {
    manager.SetSetCount(2);
    Band& band = AddBareBand(0, 10e6, -60);
    // Index 2 lies at 1 MHz and index 10 at 5 MHz, since an index is half a spacing.
    AddProduct(band, 2, -30, 45);  // on the signal tone at index 2
    AddProduct(band, 10, -40, 90);  // on an empty bin
    ExpectMatchesDirectSum(manager, 1, true);

    const auto with = BinMagnitudes(*Signal(0, true));
    const auto without = BinMagnitudes(*Signal(0, false));
    // With canceling tones, bin 2 carries the -30 dB product. Without them it carries the 0 dB
    // signal tone, and bin 10 stays empty.
    EXPECT_NEAR(with[2], LiftedAmplitude(-30, 1e6, manager.SampleRate()), 1e-9);
    EXPECT_NEAR(without[2], LiftedAmplitude(0, 1e6, manager.SampleRate()), 1e-9);
    EXPECT_NEAR(with[10], LiftedAmplitude(-40, 5e6, manager.SampleRate()), 1e-9);
    EXPECT_NEAR(without[10], 0.0, 1e-12);
}

TEST_F(Synthesis, BinsOutsideTheSegmentAreLeftOut) {
    // A comb wider than the sample rate: validation refuses it, synthesis must not
    // write out of bounds.
    manager.SetToneSpacing(40e6);
    manager.SetToneCount(64);
    const auto w = Signal(0, true);
    EXPECT_EQ(w->Length(), manager.FftSize());
    EXPECT_GT(w->PeakComponent(), 0.0);
    ComputeScaleFactor(manager);
    CCDFCurve curve;
    // CCDF calculation must also cope with the clipped comb.
    EXPECT_TRUE(CalculateCCDF(manager, 1, curve));
}

TEST_F(Synthesis, MarkersCoverTheConfiguredWindow) {
    manager.SetMarkerLength(10);
    manager.SetMarkerStart(0);
    auto w = Signal(0, false);
    for (uint32_t k = 0; k < w->Length(); ++k) {
        EXPECT_EQ(w->GetMarker(k, 1), k < 10) << k;
        EXPECT_EQ(w->GetMarker(k, 2), k < 10) << k;
        // Markers 1 and 2 occupy the low two bits, and no other bit may be set.
        EXPECT_EQ(w->Markers()[k] & ~3, 0);
    }
    manager.SetMarkerLength(1000);  // clamped to N
    w = Signal(0, false);
    EXPECT_TRUE(w->GetMarker(w->Length() - 1, 1));
}

TEST_F(Synthesis, SwitchSegmentGlidesFromOneSetIntoTheNext) {
    manager.SetSetCount(3);
    manager.SetSwitchBlocks(1000);
    for (size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        // Modulo wraps the last set back to set 0.
        const size_t q = (p + 1) % 3;  // the last set leads back to the first
        const auto sp = Signal(p, true);
        const auto sq = Signal(q, true);
        const auto w = Switch(p, true);
        ASSERT_EQ(w->Length(), 2000u);
        const uint32_t n = sp->Length(), t = w->Length();
        // The first switch sample continues set p's periodic segment, and the sample
        // after the last one is where set q's segment starts.
        const cd start{w->GetI(0), w->GetQ(0)}, pNext{sp->GetI(0), sp->GetQ(0)};
        const cd last{w->GetI(t - 1), w->GetQ(t - 1)}, qPrev{sq->GetI(n - 1), sq->GetQ(n - 1)};
        // The signal segment is periodic, so the sample after its last is sp[0]. The switch must
        // start there and end on sq[N − 1], ready for set q's first sample, within 1% plus 10⁻³.
        EXPECT_LT(std::abs(start - pNext), 0.01 * std::abs(pNext) + 1e-3);
        EXPECT_LT(std::abs(last - qPrev), 0.01 * std::abs(qPrev) + 1e-3);
        EXPECT_FALSE(w->HasMarkers() && w->GetMarker(0, 1));
    }
}

TEST_F(Synthesis, SwitchOfOneToneFollowsItsClosedForm) {
    // One enabled tone, equal in both sets: the switch is that line with its phase
    // gliding from set p's to set q's.
    manager.SetToneCount(1);
    manager.SetSetCount(2);
    manager.SetTonePhase(0, 0, 0);
    manager.SetTonePhase(0, 1, 0);
    manager.SetSwitchBlocks(50);
    // A single tone sits at index 0 with equal zero phases in both sets and 0 dB amplitude, so
    // every sample is 1 + 0j.
    const auto w = Switch(0, false);
    ASSERT_EQ(w->Length(), 100u);
    for (uint32_t i = 0; i < w->Length(); ++i) {
        // Index 0 (carrier): g = 0, u = T, pb = -2 pi fmod(T, T) / T = 0.
        EXPECT_NEAR(w->GetI(i), 1.0, 1e-12);
        EXPECT_NEAR(w->GetQ(i), 0.0, 1e-12);
    }
}

TEST_F(Synthesis, SwitchLengthAndPrepend) {
    manager.SetSetCount(2);
    auto w = Switch(0, true);
    EXPECT_EQ(w->Length(), 2000u);
    w->Prepend(*Signal(0, true));
    // 200 signal samples plus 2000 switch samples (1000 blocks of 2).
    EXPECT_EQ(w->Length(), 2200u);
    EXPECT_TRUE(w->GetMarker(0, 1));      // the prepended signal's markers
    EXPECT_FALSE(w->GetMarker(200, 1));   // the transition carries none

    manager.SetSwitchBlocks(UINT32_MAX);  // never more than the generator holds
    // The length clamps to 524288 samples, 262144 blocks.
    EXPECT_EQ(Switch(0, false)->Length(), 524288u);
}

TEST_F(Synthesis, ScaleFactorBringsTheLargestComponentOfAnySegmentToPointEight) {
    for (uint16_t sets : {1, 3}) {
        SCOPED_TRACE(sets);
        manager.SetSetCount(sets);
        ComputeScaleFactor(manager);
        double peak = 0;
        for (size_t p = 0; p < sets; ++p) {
            peak = std::max(peak, Signal(p, true)->PeakComponent());
            if (sets > 1) peak = std::max(peak, Switch(p, true)->PeakComponent());
        }
        EXPECT_NEAR(peak, 0.8, 1e-12);
        const double factor = manager.ScaleFactor();
        // A second call without a change must return exactly the same factor.
        ComputeScaleFactor(manager);  // cached until a change
        EXPECT_EQ(manager.ScaleFactor(), factor);
    }
}

// With no enabled tone the peak is 0, and the factor stays 1.0 instead of dividing by zero.
TEST_F(Synthesis, AllZeroWaveformKeepsTheScaleFactor) {
    manager.SetToneEnable(0, 7, false);
    ComputeScaleFactor(manager);
    EXPECT_EQ(manager.ScaleFactor(), 1.0);
    EXPECT_EQ(Signal(0, true)->PeakComponent(), 0.0);
}

TEST_F(Synthesis, SegmentNames) {
    EXPECT_EQ(manager.SegmentName(0, false), "Multitone_Signal");
    EXPECT_EQ(Signal(0, false)->Name(), "Multitone_Signal");
    manager.SetSetCount(3);
    // With more than one set, names gain the set index as three digits: 12 becomes "012".
    EXPECT_EQ(manager.SegmentName(0, false), "Multitone_Signal000");
    EXPECT_EQ(manager.SegmentName(0, true), "Multitone_Switch000");
    EXPECT_EQ(manager.SegmentName(2, true), "Multitone_Switch002");
    EXPECT_EQ(Switch(2, false)->Name(), "Multitone_Switch002");
    manager.SetWaveformName("Test");
    EXPECT_EQ(manager.SegmentName(12, false), "Test_Signal012");
    EXPECT_EQ(manager.SequenceName(), "Test_Sequence");
}

// Append and Prepend concatenate both samples and markers, so Prepend puts b's 0.25 at index 1.
// AddWaveform sums only the overlap of the two waveforms. PeakComponent is the largest |I| or |Q|:
// here 0.9, from a Q value.
TEST(WaveformOps, AppendPrependAddAndPeak) {
    Waveform a(3, "a"), b(2, "b");
    a.SetI(0, 0.5);
    a.SetQ(2, -0.9);
    b.SetI(1, 0.25);
    b.SetMarker(1, 2, true);
    Waveform c = a;
    c.Append(b);
    EXPECT_EQ(c.Length(), 5u);
    EXPECT_DOUBLE_EQ(c.GetI(4), 0.25);
    EXPECT_TRUE(c.GetMarker(4, 2));
    EXPECT_FALSE(c.GetMarker(4, 1));
    c.Prepend(b);
    EXPECT_EQ(c.Length(), 7u);
    EXPECT_DOUBLE_EQ(c.GetI(1), 0.25);
    EXPECT_DOUBLE_EQ(c.GetI(2), 0.5);
    EXPECT_DOUBLE_EQ(c.PeakComponent(), 0.9);
    a.AddWaveform(b);  // shorter other: only the samples both have
    EXPECT_DOUBLE_EQ(a.GetI(1), 0.25);
    a.ScaleBy(2);
    EXPECT_DOUBLE_EQ(a.GetQ(2), -1.8);
    EXPECT_EQ(Waveform(0, "e").PeakComponent(), 0.0);
    EXPECT_FALSE(Waveform(0, "e").HasMarkers());
}

}  // namespace
}  // namespace orvane::testing
