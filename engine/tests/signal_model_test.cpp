/*
 * Exercises the tone-comb model through the fixture's manager, which starts each test with the
 * defaults that NewFileDefaults checks: 8 tones, 1 MHz spacing, carrier hidden and one phase set.
 * Each test drives setters and reads back what the manager derives from them, such as tone indices
 * and frequencies, sample rate, segment length and bin step, phases per set, marker windows,
 * clamped powers and CheckSetup results. Many cases feed bad or out-of-range input and expect a
 * clamp, a coercion or a silent no-op rather than a failure. The last test shows that the listed
 * setters reset the cached scale factor to 1.0, so ComputeScaleFactor must run again after them.
 */
#include <cmath>
#include <functional>
#include <vector>

#include "model_fixture.h"

namespace orvane::testing {
namespace {

using SignalModel = ModelTest;

// Returns the Index() of each tone in the given phase set, in table order. A null set from
// PhaseSet gives an empty vector and is never dereferenced.
std::vector<int32_t> Indices(const SignalManager& m, size_t set = 0) {
    std::vector<int32_t> out;
    const Signal* s = m.PhaseSet(set);
    for (size_t i = 0; s && i < s->Size(); ++i) out.push_back(s->At(i).Index());
    return out;
}

// Indices count half spacings. With the carrier shown, an even count sits on odd indices symmetric
// about zero. Hiding it shifts an even comb up by one onto even indices, 0 included. Odd counts
// already sit on even indices and do not move.
TEST_F(SignalModel, TonePositionsFollowCountAndCarrierRule) {
    struct Case {
        uint32_t count;
        bool hideCarrier;
        std::vector<int32_t> indices;
    } cases[] = {
        {8, false, {-7, -5, -3, -1, 1, 3, 5, 7}},
        {8, true, {-6, -4, -2, 0, 2, 4, 6, 8}},
        {5, false, {-4, -2, 0, 2, 4}},
        {5, true, {-4, -2, 0, 2, 4}},
        {2, false, {-1, 1}},
        {2, true, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " tones, hide " << c.hideCarrier);
        manager.SetHideCarrier(c.hideCarrier);
        manager.SetToneCount(c.count);
        EXPECT_EQ(Indices(manager), c.indices);
        // Frequency is index × spacing / 2. With the fixture's 1 MHz spacing, index -7 gives -3.5
        // MHz.
        for (uint32_t i = 0; i < c.count; ++i)
            EXPECT_DOUBLE_EQ(manager.GetToneFrequency(i), c.indices[i] * 1e6 / 2);
    }
}

// The default comb is hidden, so tone 2 sits at index -2. Showing the carrier renumbers the same
// tones in place, which moves tone 2 to -3, so its power edit and phase survive.
TEST_F(SignalModel, HideCarrierReindexesButKeepsTonesAndTheirEdits) {
    manager.SetTonePower(2, -3);
    const double phase = manager.GetTonePhase(2, 0);
    manager.SetHideCarrier(false);
    EXPECT_EQ(Indices(manager), (std::vector<int32_t>{-7, -5, -3, -1, 1, 3, 5, 7}));
    EXPECT_DOUBLE_EQ(manager.GetTonePower(2), -3);
    EXPECT_DOUBLE_EQ(manager.GetTonePhase(2, 0), phase);
    EXPECT_NE(manager.PhaseSet(0)->Find(-3), nullptr);
    EXPECT_EQ(manager.PhaseSet(0)->Find(-2), nullptr);
}

// Each case fits FftSize = 2 × BinStep × SampleRate / spacing, with the rate a whole multiple of
// the spacing near 100 MHz. For 3 MHz the rate is 33 × 3 = 99 MHz and the size is 2 × 1 × 33 = 66.
// For 30 MHz it is 2 × 16 × 3 = 96.
TEST_F(SignalModel, SampleRateAndSegmentLengthFollowTheSpacing) {
    struct Case {
        double spacing, sampleRate;
        uint32_t fftSize;
        uint16_t binStep;
    } cases[] = {
        {1e6, 100e6, 200, 1},      {50e6, 100e6, 64, 16},  {3e6, 99e6, 66, 1},
        {10e6, 100e6, 80, 4},      {1000, 100e6, 200000, 1}, {30e6, 90e6, 6 * 16, 16},
        {1234567.89, 81 * 1234567.89, 162, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        manager.SetToneSpacing(c.spacing);
        EXPECT_DOUBLE_EQ(manager.SampleRate(), c.sampleRate);
        EXPECT_EQ(manager.FftSize(), c.fftSize);
        EXPECT_EQ(manager.BinStep(), c.binStep);
        // Every index lands on a whole bin: bin width = spacing / (2 * step).
        EXPECT_NEAR(manager.SampleRate() / manager.FftSize(), c.spacing / (2.0 * c.binStep),
                    1e-6);
    }
}

TEST_F(SignalModel, UnusableSpacingNeverHangsOrExhaustsMemory) {
    for (double spacing : {0.0, -5.0, double{NAN}, double{INFINITY}, 1e-3, 1e12}) {
        SCOPED_TRACE(spacing);
        // Resetting to 1 MHz first means each bad value starts from the same valid state, so no
        // case depends on the previous one.
        manager.SetToneSpacing(1e6);
        manager.SetToneSpacing(spacing);
        // The bounds are at least 60 samples, an even length, at most 2^26 samples and a positive
        // rate.
        EXPECT_GE(manager.FftSize(), 60u);
        EXPECT_EQ(manager.FftSize() % 2, 0u);
        EXPECT_LE(manager.FftSize(), 1u << 26);
        EXPECT_GT(manager.SampleRate(), 0.0);
    }
    // Wider than the sample rate: sized on one spacing (validation refuses it later).
    manager.SetToneSpacing(150e6);
    EXPECT_DOUBLE_EQ(manager.SampleRate(), 150e6);
    EXPECT_EQ(manager.FftSize(), 64u);
}

// The random generator is keyed by seed plus set index. Set 1 with seed 0 therefore matches set 0
// with seed 1, and returning to seed 0 reproduces the first draw.
TEST_F(SignalModel, RandomPhasesAreReproducibleFromSeedPlusSet) {
    manager.SetSetCount(3);
    manager.SetPhaseSeed(0);
    const double set1seed0 = manager.GetTonePhase(0, 1);
    std::vector<double> set0seed0;
    for (uint32_t t = 0; t < 8; ++t) set0seed0.push_back(manager.GetTonePhase(t, 0));

    manager.SetPhaseSeed(1);
    // Seeding with 1 gives 41, 18467, ...: the first value is discarded.
    EXPECT_NEAR(manager.GetTonePhase(0, 0), std::round(18467 * 360.0 / 32767 * 10) / 10, 1e-9);
    EXPECT_NEAR(manager.GetTonePhase(1, 0), std::round(6334 * 360.0 / 32767 * 10) / 10, 1e-9);
    EXPECT_DOUBLE_EQ(manager.GetTonePhase(0, 0), set1seed0);

    manager.SetPhaseSeed(0);
    for (uint32_t t = 0; t < 8; ++t) EXPECT_DOUBLE_EQ(manager.GetTonePhase(t, 0), set0seed0[t]);
}

// Expected phases are wrapped into [0, 360) and start at 0 in each case. For example, -120 + 360 =
// 240 and -480 + 720 = 240.
TEST_F(SignalModel, ParabolicPhases) {
    manager.SetPhaseDistribution(SignalManager::kParabolic);
    struct Case {
        uint32_t count;
        std::vector<double> phases;
    } cases[] = {
        {2, {0, 90}},        // -270 wrapped
        {3, {0, 240, 240}},  // b = -480: -120 and -480 wrapped
        {1, {0}},            // one tone has no spread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        manager.SetToneCount(c.count);
        for (uint32_t t = 0; t < c.count; ++t)
            EXPECT_DOUBLE_EQ(manager.GetTonePhase(t, 0), c.phases[t]);
    }
}

// Wrapping happens before rounding to 0.1 degree. 725.06 − 720 = 5.06, which is stored as 5.1, and
// -10 becomes 350.
TEST_F(SignalModel, ConstantPhaseIsWrappedAndRounded) {
    manager.SetPhaseDistribution(SignalManager::kConstant);
    struct Case {
        double in, stored;
    } cases[] = {{-10, 350.0}, {725.06, 5.1}, {45, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        manager.SetPhaseValue(c.in);
        EXPECT_NEAR(manager.PhaseValue(), c.stored, 1e-9);
        for (uint32_t t = 0; t < manager.ToneCount(); ++t)
            EXPECT_NEAR(manager.GetTonePhase(t, 0), c.stored, 1e-9);
    }
}

// Each listed code reads back as kRandom, so the setter coerces the value instead of storing it
// raw.
TEST_F(SignalModel, UnknownDistributionBecomesRandom) {
    for (int32_t d : {1, 3, -1, 99}) {
        manager.SetPhaseDistribution(d);
        EXPECT_EQ(manager.PhaseDistribution(), SignalManager::kRandom);
    }
}

// 2000 tones clamp to 1024 and both sets are rebuilt at that size. The rebuild resets tone 1's -6
// dB edit to 0.
TEST_F(SignalModel, ToneCountIsClampedAndRebuildsEverySet) {
    manager.SetSetCount(2);
    manager.SetTonePower(1, -6);
    manager.SetToneCount(2000);
    EXPECT_EQ(manager.ToneCount(), 1024u);
    EXPECT_EQ(manager.PhaseSet(1)->Size(), 1024u);
    EXPECT_DOUBLE_EQ(manager.GetTonePower(1), 0.0);  // per-tone edits are lost
}

// Each distribution code is tried with 0 and 1 tones. Disabling tones 0 to 5 must clip to the tiny
// table, and the bandwidth of a comb with nothing enabled must stay non-negative.
TEST_F(SignalModel, TinyToneCountsNeverProduceNaN) {
    for (uint32_t n : {0u, 1u}) {
        SCOPED_TRACE(n);
        for (int32_t d : {0, 1, 2}) {
            manager.SetPhaseDistribution(d);
            manager.SetToneCount(n);
            EXPECT_EQ(manager.ToneCount(), n);
            for (uint32_t t = 0; t < n; ++t) EXPECT_FALSE(std::isnan(manager.GetTonePhase(t, 0)));
            manager.SetToneEnable(0, 5, false);
            EXPECT_GE(manager.OccupiedBandwidth(), 0.0);
        }
    }
}

// The nominal value clamps to [-100, 0] dB, while the tone in set 0 keeps the raw input. For
// example, 5 dB reads back as 0 nominally but still as 5 on the tone.
TEST_F(SignalModel, TonePowerKeepsTheNominalValueInRange) {
    struct Case {
        double in, nominal;
    } cases[] = {{5, 0}, {-3.5, -3.5}, {-150, -100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        manager.SetTonePower(4, c.in);
        EXPECT_DOUBLE_EQ(manager.GetTonePower(4), c.nominal);
        EXPECT_DOUBLE_EQ(manager.PhaseSet(0)->At(4).GetPower(), c.in);
    }
}

// The range is inclusive at both ends. It is clipped to the 8-tone table, so 5 to 100 disables
// tones 5, 6 and 7 in every set, set 1 included.
TEST_F(SignalModel, EnableRangeIsClippedToTheTable) {
    manager.SetSetCount(2);
    manager.SetToneEnable(5, 100, false);
    for (uint32_t t = 0; t < 8; ++t) {
        EXPECT_EQ(manager.GetToneEnable(t), t < 5);
        EXPECT_EQ(manager.PhaseSet(1)->At(t).Enabled(), t < 5);
    }
    manager.SetToneEnable(7, 3, true);  // first after last: nothing
    EXPECT_FALSE(manager.GetToneEnable(7));
}

// Index 8 is one past the 8-tone table, and set 1 does not exist with one set. The setters ignore
// these, and the getters report false or 0.
TEST_F(SignalModel, OutOfRangeArgumentsAreHarmless) {
    manager.SetTonePower(8, -5);
    manager.SetTonePower(UINT32_MAX, -5);
    manager.SetTonePhase(8, 0, 10);
    manager.SetTonePhase(0, 1, 10);  // one set only
    manager.SetToneEnable(9, 20, false);
    EXPECT_FALSE(manager.GetToneEnable(8));
    EXPECT_DOUBLE_EQ(manager.GetTonePower(8), 0.0);
    EXPECT_DOUBLE_EQ(manager.GetToneFrequency(8), 0.0);
    EXPECT_DOUBLE_EQ(manager.GetTonePhase(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(manager.GetTonePhase(UINT32_MAX, 0), 0.0);
    for (uint32_t t = 0; t < 8; ++t) EXPECT_TRUE(manager.GetToneEnable(t));
}

// Growing the set count copies set 0's enables into the new sets but resets their powers to 0 dB.
// Shrinking back removes set 1 entirely.
TEST_F(SignalModel, NewSetsCopyEnablesButNotPowers) {
    manager.SetToneEnable(2, 2, false);
    manager.SetTonePower(3, -10);
    manager.SetSetCount(3);
    ASSERT_EQ(manager.SetCount(), 3);
    for (size_t s = 1; s < 3; ++s) {
        EXPECT_FALSE(manager.PhaseSet(s)->At(2).Enabled());
        EXPECT_DOUBLE_EQ(manager.PhaseSet(s)->At(3).GetPower(), 0.0);
    }
    manager.SetSetCount(1);
    EXPECT_EQ(manager.PhaseSet(1), nullptr);
    EXPECT_EQ(manager.SetCount(), 1);
}

// Spaces and digits become '_' and names cut off at 14 characters, while '_', '#', '+' and '-'
// survive. The two-byte UTF-8 é becomes two underscores, one per byte.
TEST_F(SignalModel, WaveformNameIsCleaned) {
    struct Case {
        const char* in;
        const char* stored;
    } cases[] = {
        {"My Wave1", "My_Wave_"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMN"},
        {"a_#+-b", "a_#+-b"},
        {"caf\xc3\xa9", "caf__"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        manager.SetWaveformName(c.in);
        EXPECT_EQ(manager.WaveformName(), c.stored);
    }
    manager.SetWaveformName("");
    EXPECT_EQ(manager.WaveformName(), "caf__");  // an empty name keeps the old one
}

TEST_F(SignalModel, MarkersStayInsideTheSegment) {
    // The fixture's 1 MHz spacing gives N = 200 samples.
    ASSERT_EQ(manager.FftSize(), 200u);
    manager.SetMarkerLength(500);
    EXPECT_EQ(manager.MarkerLength(), 200u);
    manager.SetMarkerStart(50);
    EXPECT_EQ(manager.MarkerStart(), 0u);  // a full-length window cannot start later

    manager.SetMarkerLength(10);
    manager.SetMarkerStart(195);
    // Worked example: 200 − 10 − 1 = 189. A full-length window would give a negative start, so it
    // clamps to 0.
    EXPECT_EQ(manager.MarkerStart(), 189u);  // N - length - 1
    manager.SetMarkerStart(20);
    EXPECT_EQ(manager.MarkerStart(), 20u);

    manager.SetMarkerLength(100);
    manager.SetMarkerStart(99);
    // The new spacing shrinks the segment to N = 80. The window length clamps to 80, which forces
    // the start back to 0.
    manager.SetToneSpacing(10e6);  // N = 80: the window shrinks with the segment
    EXPECT_EQ(manager.MarkerLength(), 80u);
    EXPECT_EQ(manager.MarkerStart(), 0u);
}

// Power clamps to [-135, 20] dB, and NaN lands on the lower bound.
TEST_F(SignalModel, PowerIsClampedToTheGeneratorRange) {
    struct Case {
        double in, stored;
    } cases[] = {{30, 20}, {-200, -135}, {-20, -20}, {NAN, -135}};
    for (const Case& c : cases) {
        manager.SetPower(c.in);
        EXPECT_DOUBLE_EQ(manager.Power(), c.stored);
    }
}

TEST_F(SignalModel, CheckSetupReportsFrequencyBandwidthAndReferenceTone) {
    EXPECT_EQ(manager.CheckSetup(), kValid);
    manager.SetFrequency(5e9);
    EXPECT_EQ(manager.CheckSetup(), kFrequencyOutOfRange);
    manager.SetFrequency(100e3);
    EXPECT_EQ(manager.CheckSetup(), kFrequencyOutOfRange);
    manager.SetFrequency(1e9);

    // This band raises the occupied bandwidth to 120 MHz, which CheckSetup rejects.
    AddBareBand(-60e6, 10e6, -60);
    EXPECT_DOUBLE_EQ(manager.OccupiedBandwidth(), 120e6);
    EXPECT_EQ(manager.CheckSetup(), kBandwidthExceeded);
    manager.Bands().clear();

    // With the band gone, hidden-carrier indices -6 to 8 at 0.5 MHz each put the tones from -3 to
    // +4 MHz.
    EXPECT_DOUBLE_EQ(manager.OccupiedBandwidth(), 8e6);  // tones -3 .. +4 MHz
    manager.SetTonePower(0, -1);
    // Once tone 0 drops to -1 dB, tone 1 becomes the reference, the first tone still at 0 dB.
    EXPECT_EQ(manager.ReferenceTone(), &manager.PhaseSet(0)->At(1));
    manager.SetToneEnable(1, 7, false);
    // Disabling tones 1 to 7 leaves only tone 0 at -1 dB, so no enabled tone has 0 dB.
    EXPECT_EQ(manager.CheckSetup(), kNoZeroPowerTone);
}

// Spacing clamps from 80 MHz to 50 MHz, and the segment is resized as in the 50 MHz sizing case:
// 64 samples.
TEST_F(SignalModel, ClampToLimitsBringsPowerAndSpacingIntoRange) {
    manager.SetToneSpacing(80e6);
    manager.ClampToLimits();
    EXPECT_DOUBLE_EQ(manager.ToneSpacing(), 50e6);
    EXPECT_EQ(manager.FftSize(), 64u);
}

// A SignalManager built directly has 5 tones but no phase sets, a 10 MHz rate and 100 samples.
// Getters return false or null, SetTonePower does nothing, and ComputeScaleFactor leaves 1.0.
TEST_F(SignalModel, EngineConstructionDefaultsBeforeANewFile) {
    SignalManager fresh;
    EXPECT_EQ(fresh.ToneCount(), 5u);
    EXPECT_EQ(fresh.PhaseSet(0), nullptr);
    EXPECT_DOUBLE_EQ(fresh.Frequency(), 1e9);
    EXPECT_DOUBLE_EQ(fresh.SampleRate(), 10e6);
    EXPECT_EQ(fresh.FftSize(), 100u);
    EXPECT_EQ(fresh.MarkerLength(), 0u);
    // Nothing to read yet, and nothing breaks.
    EXPECT_FALSE(fresh.GetToneEnable(0));
    EXPECT_EQ(fresh.ReferenceTone(), nullptr);
    fresh.SetTonePower(0, -3);
    ComputeScaleFactor(fresh);
    EXPECT_DOUBLE_EQ(fresh.ScaleFactor(), 1.0);
}

TEST_F(SignalModel, NewFileDefaults) {
    EXPECT_EQ(manager.ToneCount(), 8u);
    EXPECT_EQ(manager.SetCount(), 1);
    EXPECT_DOUBLE_EQ(manager.ToneSpacing(), 1e6);
    EXPECT_TRUE(manager.HideCarrier());
    EXPECT_EQ(manager.PhaseDistribution(), SignalManager::kRandom);
    EXPECT_DOUBLE_EQ(manager.Frequency(), 2e9);  // half of 4 GHz
    EXPECT_DOUBLE_EQ(manager.Power(), 0.0);
    EXPECT_EQ(manager.MarkerLength(), 10u);
    EXPECT_EQ(manager.SignalRepetitions(), 1000u);
    EXPECT_EQ(manager.SwitchBlocks(), 1000u);
    EXPECT_EQ(manager.WaveformName(), "Multitone");
    EXPECT_TRUE(manager.Analyzer().automatic);
    // These times are sample counts divided by the 100 MHz rate: 200 samples take 2 µs, a 2-sample
    // switch block takes 20 ns and one sample takes 10 ns.
    EXPECT_DOUBLE_EQ(manager.SignalRepetitionTime(), 2e-6);
    EXPECT_DOUBLE_EQ(manager.SwitchBlockTime(), 2e-8);
    EXPECT_DOUBLE_EQ(manager.MarkerSampleTime(), 1e-8);
}

// The steps run in sequence on one manager. Before each step the scale factor is recomputed and
// must differ from 1.0, so the reset to 1.0 afterwards is due to that step alone.
TEST_F(SignalModel, SettersThatChangeSamplesMarkTheScaleStale) {
    struct Step {
        const char* name;
        std::function<void(SignalManager&)> apply;
    };
    const Step steps[] = {
        {"spacing", [](SignalManager& m) { m.SetToneSpacing(2e6); }},
        {"count", [](SignalManager& m) { m.SetToneCount(9); }},
        {"enable", [](SignalManager& m) { m.SetToneEnable(0, 0, false); }},
        {"power", [](SignalManager& m) { m.SetTonePower(1, -2); }},
        {"phase", [](SignalManager& m) { m.SetTonePhase(1, 0, 33); }},
        {"seed", [](SignalManager& m) { m.SetPhaseSeed(5); }},
        {"sets", [](SignalManager& m) { m.SetSetCount(2); }},
        {"switch", [](SignalManager& m) { m.SetSwitchBlocks(10); }},
        {"hide carrier", [](SignalManager& m) { m.SetHideCarrier(false); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ComputeScaleFactor(manager);
        ASSERT_NE(manager.ScaleFactor(), 1.0);
        s.apply(manager);
        EXPECT_EQ(manager.ScaleFactor(), 1.0);
    }
}

}  // namespace
}  // namespace orvane::testing
