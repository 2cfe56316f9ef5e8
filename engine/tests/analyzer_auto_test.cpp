/*
 * Checks the analyzer settings the model derives on its own from tone spacing, power, offset and
 * bands: span, resolution and video bandwidth, attenuation, and their limits. It also checks that
 * manual mode holds the user's values until auto mode is switched back on, and that out-of-range
 * detector and trigger codes become 0. Every test drives the fixture's manager.
 */
#include <cmath>

#include "model_fixture.h"

namespace orvane::testing {
namespace {

using AutoAnalyzer = ModelTest;

TEST_F(AutoAnalyzer, BandwidthsFollowTheSpacing) {
    struct Case {
        double spacing, span;
    } cases[] = {{100e3, 100}, {1e6, 100}, {200, 50}, {1000, 100}, {400, 100}};
    // In every case resolution and video bandwidth equal the span, and averages, detector and
    // trigger stay at 0, 1 and 0 whatever the spacing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        manager.SetToneSpacing(c.spacing);
        const AnalyzerSettings& a = manager.Analyzer();
        EXPECT_DOUBLE_EQ(a.span, c.span);
        EXPECT_DOUBLE_EQ(a.rbw, c.span);
        EXPECT_DOUBLE_EQ(a.vbw, c.span);
        EXPECT_EQ(a.averages, 0);
        EXPECT_EQ(a.detector, 1);
        EXPECT_EQ(a.trigger, 0);
    }
}

TEST_F(AutoAnalyzer, AttenuationWithoutBandsFollowsThePower) {
    struct Case {
        double power, offset;
        int16_t attenuation;
    } cases[] = {{-10, 0, 0}, {0, 0, 10}, {5.7, 0, 15}, {-10, 2.5, 3}, {-0.5, 0, 10}};
    // The -0.5 and 5.7 dBm cases check how fractional powers land on whole-dB attenuation; the 2.5
    // dB offset case shows the offset moving the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.power << " dBm + " << c.offset);
        manager.SetOffsetPower(c.offset);
        manager.SetPower(c.power);
        EXPECT_EQ(manager.Analyzer().attenuation, c.attenuation);
    }
}

TEST_F(AutoAnalyzer, AttenuationWithABandAddsLevelAndCrestFactor) {
    manager.SetPower(-10);
    AddBareBand(5e6, 6e6, -60);
    manager.ApplyAutoAnalyzerSettings();
    // Crest factor of the one set, computed here from its samples.
    const auto w = Signal(0, false);
    double sum = 0, peak = 0;
    for (uint32_t k = 0; k < w->Length(); ++k) {
        const double p = w->GetI(k) * w->GetI(k) + w->GetQ(k) * w->GetQ(k);
        sum += p;
        peak = std::max(peak, p);
    }
    const double cf = 10 * std::log10(peak / (sum / w->Length()));
    // At -10 dBm the fixed terms give 4 + cf, truncated toward zero: a crest factor of 9.6 dB
    // expects 13.
    EXPECT_EQ(manager.Analyzer().attenuation, static_cast<int16_t>(std::trunc(11 - 10 + cf + 3)));
}

TEST_F(AutoAnalyzer, ManualModeKeepsTheUsersValuesUntilSwitchedBack) {
    manager.SetAnalyzerAutoMode(false);
    AnalyzerSettings own = manager.Analyzer();
    own.span = 5000;
    own.attenuation = 42;
    manager.SetAnalyzerSettings(own);
    manager.SetToneSpacing(2e6);
    manager.SetPower(-20);
    EXPECT_DOUBLE_EQ(manager.Analyzer().span, 5000);
    EXPECT_EQ(manager.Analyzer().attenuation, 42);
    // Turning auto mode back on recomputes from the current 2 MHz spacing and -20 dBm, dropping
    // the user's 5000 span and 42 dB attenuation.
    manager.SetAnalyzerAutoMode(true);
    EXPECT_DOUBLE_EQ(manager.Analyzer().span, 100);
    EXPECT_EQ(manager.Analyzer().attenuation, -10);
}

TEST_F(AutoAnalyzer, LimitsFollowSpacingAndPower) {
    manager.SetToneSpacing(2e3);
    EXPECT_DOUBLE_EQ(manager.AnalyzerBandwidthMax(), 500);
    manager.SetPower(-7.5);
    EXPECT_EQ(manager.AnalyzerAttenuationMin(), 2);
    manager.SetPower(-135);
    // The minimum attenuation follows the power down and may go negative.
    EXPECT_EQ(manager.AnalyzerAttenuationMin(), -125);
}

TEST(AnalyzerSettingsValues, UnknownDetectorAndTriggerBecomeZero) {
    for (int32_t d = -1; d <= 5; ++d)
        EXPECT_EQ(AnalyzerSettings::ValidDetector(d), d >= 0 && d <= 4 ? d : 0);
    for (int32_t t : {-3, 0, 1, 2, 3, 9})
        EXPECT_EQ(AnalyzerSettings::ValidTrigger(t), t >= 0 && t <= 2 ? t : 0);
}

}  // namespace
}  // namespace orvane::testing
