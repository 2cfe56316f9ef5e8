// The analyzer driver against the simulated bench.
#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "scpi_format.h"
#include "scpi_sa.h"

namespace orvane::testing {
namespace {

using Strings = std::vector<std::string>;

// Gives each test a driver for the analyzer at address 18. Connect() clears the simulator's
// command log after connecting, so later log checks hold only the commands under test and not the
// connect's identity query.
class AnalyzerDriver : public BenchTest {
protected:
    bool Connect() {
        const bool ok = sa.Connect(analyzerConfig);
        orvisa_sim_clear_log(kAnalyzerResource);
        return ok;
    }
    ScpiSA sa;
};

// Each model string is put on a fresh bench and a fresh driver connects to it. QA7041 is refused,
// yet after the failed connect its limits still read 50 GHz and 1 kHz. The holder count for board
// 0, address 18, secondary 0 drops back to zero.
TEST_F(AnalyzerDriver, ModelsAndTheirRange) {
    struct Case {
        const char* model;
        bool connects;
        double max;
    } cases[] = {{"QA7040", true, 26.5e9}, {"QA7043", true, 6.7e9}, {"QA7045", true, 13.2e9},
                 {"QA7046", true, 44e9},   {"QA7048", true, 50e9},  {"QA7041", false, 50e9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        UseBench(std::string("analyzer.model = ") + c.model + "\n");
        ScpiSA fresh;
        EXPECT_EQ(fresh.Connect(analyzerConfig), c.connects);
        EXPECT_EQ(fresh.GetMaxFrequency(), c.max);
        EXPECT_EQ(fresh.GetMinFrequency(), 1000.0);
        if (!c.connects) {
            EXPECT_EQ(IOManager::Instance().Holders("0::18::0"), 0);
        }
        fresh.Disconnect();
    }
    // With a forced identity reply whose model field starts with a space, the fixture's driver
    // still connects and reports the model without that space.
    ASSERT_EQ(orvisa_sim_configure("analyzer.fault.identity", "Orvane, QA7046,1,A"), 0);
    EXPECT_TRUE(sa.Connect(analyzerConfig));
    EXPECT_EQ(sa.Model(), "QA7046");
}

// Compares the whole log text by text. Reset(false) sends *RST then *IDN?, and numbers carry six
// decimals except the attenuation and the average count. SetAverages(0) sends only STATe OFF,
// while 16 sends STATe ON and then the count. Trigger kind 0 falls to IMMediate.
TEST_F(AnalyzerDriver, SetUpCommandsAsExactTexts) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(sa.Reset(false));
    EXPECT_TRUE(sa.SetAttenuation(7));
    EXPECT_TRUE(sa.SetReferenceLevel(-3));
    EXPECT_TRUE(sa.SetSingleSweep(true));
    EXPECT_TRUE(sa.SetDetector(1));
    EXPECT_TRUE(sa.SetTrigger(0));
    EXPECT_TRUE(sa.SetAutoAlign(false));
    EXPECT_TRUE(sa.SetSpan(100));
    EXPECT_TRUE(sa.SetRBW(100));
    EXPECT_TRUE(sa.SetVBW(30));
    EXPECT_TRUE(sa.SetAverages(0));
    EXPECT_TRUE(sa.SetAverages(16));
    EXPECT_TRUE(sa.SetSweepType(0));
    EXPECT_TRUE(sa.SetSweepType(2));
    EXPECT_TRUE(sa.SetSweepType(5));
    EXPECT_TRUE(sa.SetSweepTime(0.25));
    // The half hertz survives: 2000500000.5 is written as 2000500000.500000.
    EXPECT_TRUE(sa.SetCenter(2000500000.5));
    EXPECT_EQ(Log(kAnalyzerResource),
              (Strings{"*RST", "*IDN?", ":SENSe:POWer:RF:ATTenuation 7",
                       ":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel -3.000000", ":INITiate:CONTinuous OFF",
                       ":SENSe:DETector:FUNCtion AVERage", ":TRIGger:SOURce IMMediate", ":CALibration:AUTO OFF",
                       ":SENSe:FREQuency:SPAN 100.000000", ":SENSe:BANDwidth:RESolution 100.000000",
                       ":SENSe:BANDwidth:VIDeo 30.000000", ":SENSe:AVERage:STATe OFF", ":SENSe:AVERage:STATe ON",
                       ":SENSe:AVERage:COUNt 16", ":SENSe:SWEep:TYPE AUTO", ":SENSe:SWEep:TYPE FFT",
                       ":SENSe:SWEep:FFT:SPAN:RATio 1", ":SENSe:SWEep:TIME 0.250000",
                       ":SENSe:FREQuency:CENTer 2000500000.500000"}));
    // The simulator records no command errors and keeps the last attenuation, average count and
    // sweep mode it was sent.
    EXPECT_EQ(State("analyzer.errors"), "");
    EXPECT_EQ(State("analyzer.attenuation"), "7");
    EXPECT_EQ(State("analyzer.averages"), "16");
    EXPECT_EQ(State("analyzer.continuous"), "OFF");
}

// One kind number drives both the detector and the trigger. Kinds 7 and 9 give an empty detector
// word, and only 1 and 2 pick an external trigger.
TEST_F(AnalyzerDriver, DetectorTriggerAndMarkerChoices) {
    ASSERT_TRUE(Connect());
    struct Case {
        int kind;
        const char* detector;
        const char* trigger;
    } cases[] = {{0, "NORMal", "IMMediate"}, {1, "AVERage", "EXT1"}, {2, "SAMPle", "EXT2"},
                 {3, "POSitive", "IMMediate"}, {4, "NEGative", "IMMediate"}, {7, "", "IMMediate"},
                 {9, "", "IMMediate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Cleared for each case so the log holds just that case's two commands.
        orvisa_sim_clear_log(kAnalyzerResource);
        EXPECT_TRUE(sa.SetDetector(c.kind));
        EXPECT_TRUE(sa.SetTrigger(c.kind));
        EXPECT_EQ(Log(kAnalyzerResource), (Strings{std::string(":SENSe:DETector:FUNCtion ") + c.detector,
                                                   std::string(":TRIGger:SOURce ") + c.trigger}));
    }
    orvisa_sim_clear_log(kAnalyzerResource);
    // Enabling the marker sets marker 1 to POSition mode. Disabling turns all markers off with a
    // command that has no leading colon.
    EXPECT_TRUE(sa.SetMarkerEnabled(true));
    EXPECT_TRUE(sa.SetMarkerEnabled(false));
    EXPECT_TRUE(sa.SetMarkerDelta());
    EXPECT_TRUE(sa.SetMarkerNormal());
    EXPECT_TRUE(sa.SetDisplay(false));
    EXPECT_TRUE(sa.SetDisplay(true));
    EXPECT_TRUE(sa.SetSingleSweep(false));
    EXPECT_EQ(Log(kAnalyzerResource),
              (Strings{":CALCulate:MARKer1:MODE POSition", "CALCulate:MARKer:AOFF",
                       ":CALCulate:MARKer1:MODE DELTa", ":CALCulate:MARKer1:MODE POSition",
                       ":DISPlay:ENABle OFF", ":DISPlay:ENABle ON", ":INITiate:CONTinuous ON"}));
}

// SaveState first lists drive C:. On the second call the state file is already listed, so it is
// deleted before storing again. Reset(true) sends display OFF after the identity query.
// RestoreState turns the display on, loads the file and deletes it, which leaves the simulator's
// center at 1.5 GHz and no state file.
TEST_F(AnalyzerDriver, SaveAndRestoreTheUsersState) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(sa.SetCenter(1.5e9));
    EXPECT_TRUE(sa.SaveState());
    EXPECT_TRUE(sa.SaveState());  // the file exists now: deleted before storing again
    EXPECT_TRUE(sa.Reset(true));
    EXPECT_EQ(State("analyzer.display"), "OFF");
    EXPECT_TRUE(sa.RestoreState());
    EXPECT_EQ(Log(kAnalyzerResource),
              (Strings{":SENSe:FREQuency:CENTer 1500000000.000000", ":MMEMory:CATalog? \"C:\\\"",
                       ":MMEMory:STORe:STATe 1,\"C:\\QARNIX.STA\"", ":MMEMory:CATalog? \"C:\\\"",
                       ":MMEMory:DELete \"C:\\QARNIX.STA\"", ":MMEMory:STORe:STATe 1,\"C:\\QARNIX.STA\"",
                       "*RST", "*IDN?", ":DISPlay:ENABle OFF", ":DISPlay:ENABle ON",
                       ":MMEMory:LOAD:STATe 1,\"C:\\QARNIX.STA\"", ":MMEMory:DELete \"C:\\QARNIX.STA\""}));
    EXPECT_EQ(State("analyzer.center"), "1500000000");
    EXPECT_EQ(State("analyzer.display"), "ON");
    EXPECT_EQ(State("analyzer.state_files"), "");
    EXPECT_EQ(State("analyzer.errors"), "");
}

// After one sweep at 1 GHz with 100 Hz resolution, the noise is -155 + 10·log10(100) = -135 dBm.
// Adding the 10 dB gives the -125 dBm expected within 0.5 dB.
TEST_F(AnalyzerDriver, SweepAndReadTheMarker) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(sa.SetSpan(1000));
    EXPECT_TRUE(sa.SetRBW(100));
    EXPECT_TRUE(sa.SetCenter(1e9));
    EXPECT_TRUE(sa.SweepAndWait());
    EXPECT_TRUE(sa.SetMarkerX(1e9));
    // Nothing plays: the noise in 100 Hz, -155 dBm/Hz + 10 dB attenuation.
    double level = 0;
    ASSERT_TRUE(sa.GetMarkerY(level)) << sa.LastError();
    EXPECT_NEAR(level, -125.0, 0.5);
    EXPECT_EQ(State("analyzer.sweeps"), "1");
    // The marker query is the last command sent, written without a leading colon.
    EXPECT_EQ(Log(kAnalyzerResource).back(), "CALCulate:MARKer1:Y?");

    // The simulator now answers that query with text that is not a number, so GetMarkerY fails and
    // LastError says why.
    ASSERT_EQ(orvisa_sim_configure("analyzer.fault.garbage", "CALCulate:MARKer1:Y?"), 0);
    EXPECT_FALSE(sa.GetMarkerY(level));  // not a number
    EXPECT_NE(sa.LastError().find("is not a number"), std::string::npos) << sa.LastError();
}

// ParseScpiNumber accepts a reply only when all of it, apart from surrounding blanks such as a
// space or a carriage return, is one finite number with optional sign and exponent. A unit suffix,
// a list, nan, inf, or a bare or doubled sign is refused.
TEST(MarkerReplies, OnlyAWholeNumberIsALevel) {
    struct Case {
        const char* reply;
        bool number;
        double value;
    } cases[] = {
        {"-62.35", true, -62.35},    {"+1.2E+01", true, 12.0}, {" -7.5\r", true, -7.5}, {"0", true, 0.0},
        {"", false, 0},             {"garbage", false, 0},    {"-62.35dB", false, 0},  {"1,2", false, 0},
        {"nan", false, 0},          {"inf", false, 0},        {"+", false, 0},         {"--1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Starts at 99, and the value is checked only for accepted replies.
        double v = 99;
        EXPECT_EQ(ParseScpiNumber(c.reply, v), c.number);
        if (c.number) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

// Without Connect every call fails, LastError reads not connected, and the analyzer's log stays
// empty.
TEST_F(AnalyzerDriver, DisconnectedDriverSendsNothingAndSaysSo) {
    EXPECT_FALSE(sa.SweepAndWait());
    EXPECT_FALSE(sa.SaveState());
    double level = 0;
    EXPECT_FALSE(sa.GetMarkerY(level));
    EXPECT_EQ(sa.LastError(), "not connected");
    EXPECT_TRUE(Log(kAnalyzerResource).empty());
}

}  // namespace
}  // namespace orvane::testing
