/*
 * Tests the tone phase rule and CancelingTone. A CancelingTone's effective power and phase are the
 * vector sum of a base line and an adjustment line. Commit folds the adjustment into the base and
 * puts the adjustment back at rest. Two predicates compare the measured level with the required
 * level.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phase.h"
#include "tone.h"

namespace orvane {
namespace {

TEST(TonePhase, IsWrappedAndPutOnTheTenthDegreeGrid) {
    struct Case {
        double in, stored;
    } cases[] = {{-90, 270}, {725, 5}, {359.96, 360.0}, {359.94, 359.9}, {0.05, 0.1},
                 {-0.04, 360.0}, {720, 0}, {NAN, 0}, {INFINITY, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Tone t(0);
        t.SetPhase(c.in);
        EXPECT_NEAR(t.GetPhase(), c.stored, 1e-9);
    }
}

TEST(CancelingTone, StartsAtRestWithNoEffectiveLine) {
    CancelingTone t(7, -60);
    // Two -1000 dB vectors in phase: 6 dB above one of them.
    EXPECT_NEAR(t.GetPower(), -1000 + 20 * std::log10(2.0), 1e-9);
    EXPECT_DOUBLE_EQ(t.GetPhase(), 0.0);
    EXPECT_DOUBLE_EQ(t.MeasuredLevel(), -200.0);
    EXPECT_DOUBLE_EQ(t.RequiredLevel(), -60.0);
}

TEST(CancelingTone, EffectiveLineIsTheVectorSumOfBaseAndAdjustment) {
    CancelingTone t(1, -60);
    t.SetBase(-40, 0);
    t.SetPower(-40);
    t.SetPhase(90);
    // Equal amplitudes at 0 and 90 degrees: +3 dB at 45 degrees.
    EXPECT_NEAR(t.GetPower(), -40 + 10 * std::log10(2.0), 1e-9);
    EXPECT_NEAR(t.GetPhase(), 45.0, 1e-9);

    t.SetPhase(180);  // opposite phases cancel to nothing
    EXPECT_LT(t.GetPower(), -250);

    t.SetPhase(270);
    EXPECT_NEAR(t.GetPhase(), 315.0, 1e-9);  // negative angles move into [0, 360)
}

TEST(CancelingTone, CommitFoldsTheAdjustmentIntoTheBase) {
    CancelingTone t(1, -60);
    t.SetBase(-50, 30);
    t.SetPower(-50);
    t.SetPhase(30);
    const double power = t.GetPower(), phase = t.GetPhase();
    t.Commit();
    EXPECT_NEAR(t.BasePower(), power, 1e-9);
    EXPECT_NEAR(t.BasePhase(), phase, 1e-9);
    // At rest the adjustment is -1000 dB at phase 0, the same values a new tone starts with.
    EXPECT_DOUBLE_EQ(t.AdjustmentPower(), -1000.0);
    EXPECT_DOUBLE_EQ(t.AdjustmentPhase(), 0.0);
    EXPECT_NEAR(t.GetPower(), power, 1e-6);  // the rest adjustment adds nothing visible
}

TEST(CancelingTone, TargetPredicatesSayWhetherWorkIsLeft) {
    // With a required level of -60, NearTarget holds once the measured level is above -70 and
    // AtTarget once it is above -61: -70 is neither, -69.9 is near, and -60.9 is both. NaN counts
    // as both.
    struct Case {
        double measured;
        bool near, at;
    } cases[] = {{-75, false, false}, {-70, false, false}, {-69.9, true, false},
                 {-61, true, false},  {-60.9, true, true}, {-40, true, true},
                 {NAN, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        CancelingTone t(3, -60);
        t.SetMeasuredLevel(c.measured);
        EXPECT_EQ(t.NearTarget(), c.near);
        EXPECT_EQ(t.AtTarget(), c.at);
    }
}

}  // namespace
}  // namespace orvane
