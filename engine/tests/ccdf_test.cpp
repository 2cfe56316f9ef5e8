/*
 * Tests CCDFCurve and CalculateCCDF. A CCDFCurve holds 151 points, and point j is the fraction of
 * samples whose power is at or above j times 0.1 dB over the mean power. CalculateCCDF fills a
 * curve from the fixture's signal manager for one phase set, or for -1. The cases check closed
 * forms for two tones and for many random tones, and that every point is a whole count of samples
 * out of the working length. They also check that canceling tones leave the curve unchanged and
 * that an invalid set leaves the curve as it was.
 */
#include <cmath>

#include "model_fixture.h"
#include "ccdf_curve.h"
#include "phase.h"

namespace orvane::testing {
namespace {

class CCDF : public ModelTest {
protected:
    CCDFCurve curve;
};

// Puts sqrt(p) into I, so each sample's power |I|^2 is p.
Waveform FromPowers(std::initializer_list<double> powers) {
    Waveform w(static_cast<uint32_t>(powers.size()), "w");
    uint32_t k = 0;
    for (double p : powers) w.SetI(k++, std::sqrt(p));
    return w;
}

TEST(CCDFCurveCompute, ConstantPowerIsAllAtTheMean) {
    Waveform w(1000, "c");
    for (uint32_t k = 0; k < 1000; ++k) {
        // Every sample has unit magnitude, so every power equals the mean and sits at 0 dB.
        w.SetI(k, std::cos(0.1 * k));
        w.SetQ(k, std::sin(0.1 * k));
    }
    CCDFCurve curve;
    curve.Compute(w);
    EXPECT_NEAR(curve.Point(0), 1.0, 1e-12);
    for (uint32_t j = 1; j < 151; ++j) EXPECT_EQ(curve.Point(j), 0.0) << j;
}

TEST(CCDFCurveCompute, CountsSamplesAtOrAboveEachLevel) {
    // Mean 2: one sample 3.98 dB above it, three below.
    CCDFCurve curve;
    curve.Compute(FromPowers({1, 1, 1, 5}));
    EXPECT_DOUBLE_EQ(curve.Point(0), 0.25);
    // The mean power is 2 and 5/2 is 3.98 dB above it, so the sample still counts at 3.9 dB but
    // not at 4.0 dB.
    EXPECT_DOUBLE_EQ(curve.Point(39), 0.25);
    EXPECT_DOUBLE_EQ(curve.Point(40), 0.0);
    // A sample exactly at the mean counts at 0 dB.
    curve.Compute(FromPowers({2, 2, 1, 3}));
    // The mean is 2. Three samples (2, 2, 3) are at or above 0 dB; at 0.1 dB, or 2.047, only the 3
    // is left.
    EXPECT_DOUBLE_EQ(curve.Point(0), 0.75);
    EXPECT_DOUBLE_EQ(curve.Point(1), 0.25);
}

TEST(CCDFCurveCompute, NoPowerGivesAnEmptyCurve) {
    CCDFCurve curve;
    curve.Compute(Waveform(100, "zero"));
    for (uint32_t j = 0; j < 151; ++j) EXPECT_EQ(curve.Point(j), 0.0);
    curve.Compute(Waveform(0, "empty"));
    EXPECT_EQ(curve.Length(), 151u);
    EXPECT_EQ(curve.Point(151), 0.0);  // out of range reads nothing
}

TEST_F(CCDF, TwoEqualTonesFollowTheirClosedForm) {
    // Two equal tones: p(t) = 2A^2 (1 + cos wt), so P(p >= x dB above mean) =
    // acos(10^(x/10) - 1) / pi.
    manager.SetToneCount(2);
    ASSERT_TRUE(CalculateCCDF(manager, 1, curve));
    // The check stops at 2.9 dB, where 10^0.29 - 1 is still inside acos's domain.
    for (uint32_t j : {0u, 10u, 20u, 29u}) {
        const double x = j * 0.1;
        const double expected = std::acos(std::pow(10.0, x / 10) - 1) / kPi;
        EXPECT_NEAR(curve.Point(j), expected, 2e-3) << x << " dB";
    }
    EXPECT_EQ(curve.Point(31), 0.0);  // the peak is 3.01 dB
}

TEST_F(CCDF, ManyRandomTonesLookGaussian) {
    // Power of a complex Gaussian is exponential: P(p >= x dB) = exp(-10^(x/10)).
    manager.SetToneSpacing(10e3);
    manager.SetToneCount(1024);
    ASSERT_TRUE(CalculateCCDF(manager, 1, curve));
    for (uint32_t j : {0u, 30u, 60u}) {
        // j * 0.01 is x/10 for x = j * 0.1 dB. At j = 30 the expected value is exp(-1.995), about
        // 0.136.
        const double expected = std::exp(-std::pow(10.0, j * 0.01));
        EXPECT_NEAR(curve.Point(j), expected, 0.03) << j * 0.1 << " dB";
    }
    EXPECT_LT(curve.Point(120), 1e-3);
}

TEST_F(CCDF, WorkingWaveformHoldsAbout16384Samples) {
    struct Case {
        uint16_t sets;
        int16_t set;
        uint32_t length;
    } cases[] = {{1, 1, 16384}, {3, -1, 16383}, {3, 2, 16384}, {1, -1, 16384}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sets << " sets, set " << c.set);
        manager.SetSetCount(c.sets);
        ASSERT_TRUE(CalculateCCDF(manager, c.set, curve));
        // Every point is a whole number of samples out of the working length.
        for (uint32_t j = 0; j < 151; j += 5) {
            const double count = curve.Point(j) * c.length;
            EXPECT_NEAR(count, std::round(count), 1e-6) << j;
        }
        EXPECT_EQ(manager.FftSize(), 200u);  // restored afterwards
        EXPECT_DOUBLE_EQ(manager.SampleRate(), 100e6);
    }
}

TEST_F(CCDF, CancelingTonesDoNotChangeTheCurve) {
    ASSERT_TRUE(CalculateCCDF(manager, 1, curve));
    std::vector<double> before;
    for (uint32_t j = 0; j < 151; ++j) before.push_back(curve.Point(j));
    Band& band = AddBareBand(0, 10e6, -60);
    // Two canceling-tone products; the curve must then match the earlier one exactly.
    AddProduct(band, 10, 0, 0);
    AddProduct(band, 12, 0, 0);
    ASSERT_TRUE(CalculateCCDF(manager, 1, curve));
    for (uint32_t j = 0; j < 151; ++j) EXPECT_EQ(curve.Point(j), before[j]) << j;
}

TEST_F(CCDF, InvalidSetLeavesTheCurve) {
    ASSERT_TRUE(CalculateCCDF(manager, 1, curve));
    const double p0 = curve.Point(0);
    // With one set configured, sets 0, 2, -2 and 32767 are refused and Point(0) keeps its earlier
    // value.
    for (int16_t set : {0, 2, -2, 32767}) {
        EXPECT_FALSE(CalculateCCDF(manager, set, curve));
        EXPECT_EQ(curve.Point(0), p0);
    }
}

}  // namespace
}  // namespace orvane::testing
