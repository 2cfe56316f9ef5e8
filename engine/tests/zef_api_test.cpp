// The flat interface as a client sees it: only the public header and the library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "dravix/zef.h"

namespace {

// Fixture for tests that need a working engine: each test starts with one opened and reset to
// new-file settings, and closes it afterwards so the next test starts from nothing.
class ZefApi : public ::testing::Test {
protected:
    // Open alone gives construction defaults (5 tones, 1 GHz); only the following ZefNewFile gives
    // the 8-tone, 2 GHz state that the fixture tests expect.
    void SetUp() override {
        ZefOpen();
        ZefNewFile();
    }
    void TearDown() override { ZefClose(); }
};

// Every call here meets no engine, so getters answer 0, 0.0, "" or false and setters do nothing;
// ZefGetCCDFLength still reads 151 because it returns a constant without consulting the engine.
TEST(ZefLifecycle, CallsWithoutAnOpenEngineAreHarmless) {
    ZefClose();  // nothing open: nothing to do
    EXPECT_EQ(ZefGetNTones(), 0u);
    EXPECT_EQ(ZefGetSpacing(), 0.0);
    EXPECT_STREQ(ZefGetWaveformName(), "");
    EXPECT_FALSE(ZefCanCorrect());
    ZefSetNTones(4);
    ZefSetWaveformName("x");
    ZefCalculateCCDF(1);
    ZefCancel();
    ZefNewFile();
    EXPECT_EQ(ZefGetCCDFLength(), 151u);
}

// Before any ZefNewFile there are no phase sets, so tone enable reads false, phase reads 0 and a
// CCDF of set 1 leaves point 0 at zero.
TEST(ZefLifecycle, OpenGivesConstructionDefaultsUntilANewFile) {
    ZefOpen();
    ZefOpen();  // a second open keeps the one engine
    EXPECT_EQ(ZefGetNTones(), 5u);
    EXPECT_EQ(ZefGetFrequency(), 1e9);
    EXPECT_EQ(ZefGetMarkerLength(), 0u);
    EXPECT_FALSE(ZefGetToneEnable(0));  // no phase sets yet
    EXPECT_EQ(ZefGetTonePhase(0, 0), 0.0);
    ZefCalculateCCDF(1);
    EXPECT_EQ(ZefGetCCDFData(0), 0.0);
    ZefClose();
    EXPECT_EQ(ZefGetNTones(), 0u);
}

// With no generator or analyzer detected, these are the limits the engine falls back to.
TEST_F(ZefApi, LimitsOfUnidentifiedInstruments) {
    EXPECT_EQ(ZefGetFrequencyMax(), 4e9);
    EXPECT_EQ(ZefGetFrequencyMin(), 250e3);
    EXPECT_EQ(ZefGetBandwidthMax(), 100e6);
    EXPECT_EQ(ZefGetPowerMax(), 20.0);
    EXPECT_EQ(ZefGetPowerMin(), -135.0);
    EXPECT_EQ(ZefGetSpacingMax(), 50e6);
    EXPECT_EQ(ZefGetSpacingMin(), 1000.0);
    EXPECT_EQ(ZefGetNTonesMax(), 1024u);
    EXPECT_EQ(ZefGetNSetsMax(), 100);
    EXPECT_EQ(ZefGetMPSSwitchBlocksMax(), 262144.0);
    EXPECT_EQ(ZefGetMPSSwitchBlocksMin(), 0.0);
    EXPECT_EQ(ZefGetMPSSignalRepetitionsMax(), 65535.0);
    EXPECT_EQ(ZefGetMPSSignalRepetitionsMin(), 1.0);
    EXPECT_EQ(ZefGetMarkerMax(), 200u);
    EXPECT_EQ(ZefGetSASpanMin(), 100.0);
    EXPECT_EQ(ZefGetSASpanMax(), 250e3);
    EXPECT_EQ(ZefGetSAAttenMax(), 70);
    EXPECT_EQ(ZefGetSAAttenMin(), 10);
    EXPECT_EQ(ZefGetSAAveragesMax(), 16);
    EXPECT_EQ(ZefGetSAAveragesMin(), 0);
}

// With hidden carrier and 1 MHz spacing, tone 3 sits on the carrier at 0 Hz and tone 7, four
// spacings higher, reads 4 MHz.
TEST_F(ZefApi, NewFileDefaults) {
    EXPECT_EQ(ZefGetNTones(), 8u);
    EXPECT_EQ(ZefGetNSets(), 1);
    EXPECT_EQ(ZefGetSpacing(), 1e6);
    EXPECT_TRUE(ZefGetHideCarrier());
    EXPECT_EQ(ZefGetPhaseDistribution(), 1);
    EXPECT_EQ(ZefGetPhaseSeed(), 0);
    EXPECT_EQ(ZefGetMPSSignalRepetitions(), 1000u);
    EXPECT_EQ(ZefGetMPSSwitchBlocks(), 1000u);
    EXPECT_EQ(ZefGetMarkerLength(), 10u);
    EXPECT_EQ(ZefGetMarkerStart(), 0u);
    EXPECT_EQ(ZefGetFrequency(), 2e9);
    EXPECT_EQ(ZefGetPower(), 0.0);
    EXPECT_EQ(ZefGetOffsetFrequency(), 0.0);
    EXPECT_EQ(ZefGetOffsetPower(), 0.0);
    EXPECT_STREQ(ZefGetWaveformName(), "Multitone");
    EXPECT_TRUE(ZefGetSAAutoMode());
    EXPECT_EQ(ZefGetToneFrequency(3), 0.0);  // the carrier tone
    EXPECT_EQ(ZefGetToneFrequency(7), 4e6);
    EXPECT_TRUE(ZefCanPlay());
    EXPECT_FALSE(ZefCanCorrect());
    EXPECT_FALSE(ZefCanVerify());
}

// Setters normalise or clamp rather than reject. -10 degrees reads back 350 and 725 reads back 5,
// so phases wrap into 0..360. A tone power of +5 dB reads back 0. 25 dBm clamps to the 20 dBm
// maximum. 3000 tones clamp to 1024. "Wave 2" becomes "Wave__", and null or empty names leave the
// old name. A marker of length 20 asked to start at 190 is pulled back to 179, so start plus
// length stays under the marker maximum of 200.
TEST_F(ZefApi, SettersAndGettersRoundTrip) {
    ZefSetPhaseDistribution(0);
    ZefSetPhaseValue(-10);
    EXPECT_EQ(ZefGetPhaseValue(), 350.0);
    EXPECT_EQ(ZefGetTonePhase(5, 0), 350.0);
    ZefSetTonePhase(5, 0, 725);
    EXPECT_NEAR(ZefGetTonePhase(5, 0), 5.0, 1e-9);
    ZefSetPhaseSeed(-7);
    EXPECT_EQ(ZefGetPhaseSeed(), -7);
    ZefSetTonePower(2, 5);
    EXPECT_EQ(ZefGetTonePower(2), 0.0);
    // The range is inclusive: tones 0 and 1 go off, and tone 2 stays on.
    ZefSetToneEnable(0, 1, false);
    EXPECT_FALSE(ZefGetToneEnable(1));
    EXPECT_TRUE(ZefGetToneEnable(2));
    ZefSetNSets(4);
    EXPECT_EQ(ZefGetNSets(), 4);
    ZefSetMPSSignalRepetitions(7);
    EXPECT_EQ(ZefGetMPSSignalRepetitions(), 7u);
    EXPECT_NEAR(ZefGetMPSSignalRepetitionTime(), 2e-6, 1e-18);
    ZefSetMPSSwitchBlocks(300);
    EXPECT_EQ(ZefGetMPSSwitchBlocks(), 300u);
    EXPECT_NEAR(ZefGetMPSSwitchBlockTime(), 2e-8, 1e-20);
    ZefSetMarkerLength(20);
    ZefSetMarkerStart(190);
    EXPECT_EQ(ZefGetMarkerStart(), 179u);
    EXPECT_NEAR(ZefGetMarkerSampleTime(), 1e-8, 1e-20);
    ZefSetFrequency(1.5e9);
    EXPECT_EQ(ZefGetFrequency(), 1.5e9);
    ZefSetPower(25);
    EXPECT_EQ(ZefGetPower(), 20.0);
    ZefSetOffsetFrequency(1e3);
    EXPECT_EQ(ZefGetOffsetFrequency(), 1e3);
    ZefSetOffsetPower(-3);
    EXPECT_EQ(ZefGetOffsetPower(), -3.0);
    ZefSetWaveformName("Wave 2");
    EXPECT_STREQ(ZefGetWaveformName(), "Wave__");
    ZefSetWaveformName(nullptr);
    ZefSetWaveformName("");
    EXPECT_STREQ(ZefGetWaveformName(), "Wave__");
    ZefSetHideCarrier(false);
    EXPECT_FALSE(ZefGetHideCarrier());
    // With the carrier shown, the 8 tones no longer include one at 0 Hz; tone 0 moves to -3.5 MHz.
    EXPECT_EQ(ZefGetToneFrequency(0), -3.5e6);
    ZefSetSpacing(2e6);
    EXPECT_EQ(ZefGetSpacing(), 2e6);
    ZefSetNTones(3000);
    EXPECT_EQ(ZefGetNTones(), 1024u);
}

// Span, RBW, VBW, attenuation and averages are stored as given. Detector and trigger pass through
// a validity check, so 7 and 9 become 0. Switching auto mode on rewrites span, averages, detector
// and attenuation at once.
TEST_F(ZefApi, AnalyzerSettingsAreStoredAsGiven) {
    ZefSetSAAutoMode(false);
    EXPECT_FALSE(ZefGetSAAutoMode());
    ZefSetSASpan(1e9);  // stored unchecked; callers check against the limits
    ZefSetSARBW(300);
    ZefSetSAVBW(30);
    ZefSetSAAtten(-5);
    ZefSetSAAverages(99);
    ZefSetSADetector(3);
    ZefSetSATrigger(2);
    EXPECT_EQ(ZefGetSASpan(), 1e9);
    EXPECT_EQ(ZefGetSARBW(), 300.0);
    EXPECT_EQ(ZefGetSAVBW(), 30.0);
    EXPECT_EQ(ZefGetSAAtten(), -5);
    EXPECT_EQ(ZefGetSAAverages(), 99);
    EXPECT_EQ(ZefGetSADetector(), 3);
    EXPECT_EQ(ZefGetSATrigger(), 2);
    ZefSetSADetector(7);
    ZefSetSATrigger(9);
    EXPECT_EQ(ZefGetSADetector(), 0);
    EXPECT_EQ(ZefGetSATrigger(), 0);
    ZefSetSAAutoMode(true);  // applied at once
    EXPECT_EQ(ZefGetSASpan(), 100.0);
    EXPECT_EQ(ZefGetSAAverages(), 0);
    EXPECT_EQ(ZefGetSADetector(), 1);
    EXPECT_EQ(ZefGetSAAtten(), 10);
}

// With 8 tones and one phase set, tone 8, set 1 and CCDF point 151 are all past the end. Reads of
// them give 0, writes to them are dropped, and CCDF requests for sets 0, 2 and -5 leave the curve
// at zero.
TEST_F(ZefApi, OutOfRangeIndicesReadZeroAndWriteNothing) {
    EXPECT_FALSE(ZefGetToneEnable(8));
    EXPECT_EQ(ZefGetTonePower(1000), 0.0);
    EXPECT_EQ(ZefGetToneFrequency(UINT32_MAX), 0.0);
    EXPECT_EQ(ZefGetTonePhase(0, 1), 0.0);
    EXPECT_EQ(ZefGetTonePhase(0, 65535), 0.0);
    ZefSetTonePhase(0, 3, 10);
    ZefSetTonePower(8, -3);
    ZefSetToneEnable(100, 200, false);
    EXPECT_EQ(ZefGetCCDFData(151), 0.0);
    EXPECT_EQ(ZefGetCCDFData(UINT32_MAX), 0.0);
    ZefCalculateCCDF(0);
    ZefCalculateCCDF(2);
    ZefCalculateCCDF(-5);
    EXPECT_EQ(ZefGetCCDFData(0), 0.0);
}

// A single enabled tone has a constant envelope, so every sample sits at the first CCDF point:
// point 0 reads 1 and point 1 reads 0. Eight tones over three sets spread the curve, so point 0
// falls strictly between the bounds.
TEST_F(ZefApi, CCDFOfOneToneIsConstantPower) {
    EXPECT_EQ(ZefGetCCDFLength(), 151u);
    EXPECT_EQ(ZefGetCCDFIncrement(), 0.1);
    // Turning off 0..7 and then back on 3..3 leaves only the carrier tone enabled.
    ZefSetToneEnable(0, 7, false);
    ZefSetToneEnable(3, 3, true);
    ZefCalculateCCDF(1);
    EXPECT_NEAR(ZefGetCCDFData(0), 1.0, 1e-12);
    EXPECT_EQ(ZefGetCCDFData(1), 0.0);

    ZefSetToneEnable(0, 7, true);
    ZefSetNSets(3);
    ZefCalculateCCDF(-1);
    EXPECT_GT(ZefGetCCDFData(0), 0.2);
    EXPECT_LT(ZefGetCCDFData(0), 0.8);
}

// Phase distribution 2 with zero or one tone must still give a real phase, and CCDF over one or
// all sets must not fail on so few tones.
TEST_F(ZefApi, TinyToneCountsAreSafe) {
    for (uint32_t n : {0u, 1u}) {
        ZefSetPhaseDistribution(2);
        ZefSetNTones(n);
        EXPECT_EQ(ZefGetNTones(), n);
        EXPECT_FALSE(std::isnan(ZefGetTonePhase(0, 0)));
        ZefSetNSets(3);
        ZefCalculateCCDF(-1);
        ZefCalculateCCDF(1);
        ZefSetNSets(1);
    }
}

}  // namespace

namespace {

// An opened engine holds no instrument configuration until ZefNewFile, which sets GPIB addresses
// 19 and 18. Each getter hands back a new record that the caller releases with ZefFreeIOConfig.
TEST(ZefInstruments, ConfigurationsAreCopiedInAndOut) {
    ZefOpen();
    EXPECT_EQ(ZefGetSGIO(), nullptr);  // nothing set yet
    EXPECT_EQ(ZefGetSAIO(), nullptr);
    ZefNewFile();
    ZefIOConfig* sg = ZefGetSGIO();
    ZefIOConfig* sa = ZefGetSAIO();
    ASSERT_NE(sg, nullptr);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sg->kind, ZefIOGPIB);
    EXPECT_EQ(sg->address.gpib.primary, 19);
    EXPECT_EQ(sa->address.gpib.primary, 18);
    EXPECT_EQ(sa->address.gpib.secondary, 0);
    ZefFreeIOConfig(sg);
    ZefFreeIOConfig(sa);

    ZefIOConfig lan{};
    lan.kind = ZefIOLAN;
    std::strcpy(lan.address.host, "10.0.0.5");
    ZefSetSAIO(&lan);
    std::strcpy(lan.address.host, "changed");  // the engine holds its own copy
    sa = ZefGetSAIO();
    EXPECT_EQ(sa->kind, ZefIOLAN);
    EXPECT_STREQ(sa->address.host, "10.0.0.5");
    ZefFreeIOConfig(sa);

    ZefIOConfig odd{};
    // Any kind value other than LAN is stored and read back as GPIB.
    odd.kind = 7;  // read as GPIB
    odd.address.gpib.primary = 5;
    ZefSetSGIO(&odd);
    sg = ZefGetSGIO();
    EXPECT_EQ(sg->kind, ZefIOGPIB);
    EXPECT_EQ(sg->address.gpib.primary, 5);
    ZefFreeIOConfig(sg);

    // The host field is filled to its full size with no terminator, so the record cannot be
    // converted.
    ZefIOConfig unterminated;
    unterminated.kind = ZefIOLAN;
    std::memset(unterminated.address.host, 'h', sizeof unterminated.address.host);
    ZefSetSAIO(&unterminated);  // refused: the LAN setting stays
    ZefSetSGIO(nullptr);
    sa = ZefGetSAIO();
    EXPECT_STREQ(sa->address.host, "10.0.0.5");
    ZefFreeIOConfig(sa);
    // Freeing a null record is accepted.
    ZefFreeIOConfig(nullptr);
    ZefClose();
}

}  // namespace

namespace {

// Bands enable correction and verification. Edits go through remove-then-append, so band order
// changes. Bad indices and null out pointers are ignored. Flattening alone also makes correction
// possible.
TEST(ZefBands, AddEditRemoveAndInvalidIndices) {
    ZefOpen();
    ZefNewFile();
    EXPECT_FALSE(ZefCanCorrect());
    ZefAddBand(5e6, 8e6, -60);
    ZefAddBand(-8e6, -5e6, -70);
    EXPECT_TRUE(ZefCanCorrect());
    EXPECT_TRUE(ZefCanVerify());
    EXPECT_EQ(ZefGetBandCount(), 2);
    double start = 1, stop = 2, level = 3;
    ZefGetBandInfo(1, &start, &stop, &level);
    EXPECT_EQ(start, -8e6);
    EXPECT_EQ(stop, -5e6);
    EXPECT_EQ(level, -70);
    ZefEditBand(0, 1e6, 2e6, -65);
    ZefGetBandInfo(1, &start, &stop, &level);
    EXPECT_EQ(level, -65);  // edited bands move to the end
    start = stop = level = 42;
    ZefGetBandInfo(2, &start, &stop, &level);  // invalid: nothing written
    EXPECT_EQ(start, 42);
    ZefGetBandInfo(0, nullptr, nullptr, nullptr);
    ZefEditBand(9, 0, 1, -60);
    ZefRemoveBand(9);
    EXPECT_EQ(ZefGetBandCount(), 2);
    ZefRemoveBand(0);
    ZefRemoveBand(0);
    EXPECT_EQ(ZefGetBandCount(), 0);
    EXPECT_FALSE(ZefCanCorrect());
    ZefSetFlatten(true);
    EXPECT_TRUE(ZefGetFlatten());
    EXPECT_TRUE(ZefCanCorrect());
    ZefClose();
}

}  // namespace
