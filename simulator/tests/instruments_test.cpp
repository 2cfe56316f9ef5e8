/*
 * Exercises the simulated generator and analyzer by sending SCPI text through Talk, then checking
 * the replies, the error queue, the command log and the settings each instrument exposes. Each
 * test builds its own Bench, so no instrument state carries from one test to the next. The refusal
 * cases go further and build a fresh Bench per case, so each error queue holds only that case's
 * error. Fault injection is covered here too, along with the bench description's key parser and
 * how that description decides what Find returns.
 */
#include <gtest/gtest.h>

#include <limits>

#include "bench.h"
#include "sim_talk.h"

namespace orvane::sim::testing {
namespace {

TEST(SimGenerator, IdentityOptionsAndSettings) {
    Bench bench;
    SimGenerator& g = bench.Generator();
    EXPECT_EQ(Talk(g, "*IDN?\n"), "Skarrow, VG300C, SIM00019, C.03.30\n");
    EXPECT_EQ(Talk(g, "DIAG:CPU:INFO:OPT?\n"), "RFD,BBA\n");
    Talk(g, ":SOURce:FREQuency:FIXed 2.5e+09\n");
    Talk(g, ":SOURce:POWer:LEVel:IMMediate:AMPLitude -7.5\n");
    Talk(g, ":SOURce:RADio:ARB:CLOCk:SRATe 1e+08\n");
    Talk(g, ":POWer:ALC:STATe OFF\n");
    Talk(g, ":SOURce:DM:BBFILter 40E6\n");
    // *OPC? rides in the same message as the last setting, and its reply "1" is what this test
    // waits on before reading the settings back.
    EXPECT_EQ(Talk(g, ":SOURce:RADio:ARB:STATe OFF;*OPC?\n"), "1\n");
    const auto s = g.GetSettings();
    EXPECT_EQ(s.frequency, 2.5e9);
    EXPECT_EQ(s.power, -7.5);
    EXPECT_EQ(s.sampleRate, 1e8);
    EXPECT_FALSE(s.alc);
    // The filter is kept as the text that was sent, not as a number, so "40E6" comes back
    // unchanged.
    EXPECT_EQ(s.filter, "40E6");
    EXPECT_TRUE(g.Errors().empty());
    // The log keeps each message as received, without its newline, with both units of a compound
    // message in one entry.
    EXPECT_EQ(g.Log().back(), ":SOURce:RADio:ARB:STATe OFF;*OPC?");
}

TEST(SimGenerator, StoresSegmentsUnderBothDataCommandsAndListsThem) {
    Bench bench;
    SimGenerator& g = bench.Generator();
    const std::string iq = IqBytes({-26214, 1, 32767}, {26214, -1, -32768});
    Talk(g, ":MMEMory:DATa \"WFM1:Multitone_Signal\", " + Block(iq) + "\n");
    Talk(g, ":MEMory:DATa:UNProtected \"WFM1:Other\", " + Block(iq.substr(0, 4)) + "\n");
    Talk(g, ":MEMory:DATa:UNProtected \"MKR1:Other\", " + Block(std::string("\x03", 1)) + "\n");
    SimGenerator::Segment s;
    // Names are looked up regardless of case: the segment stored as "Multitone_Signal" is found as
    // "MULTITONE_SIGNAL", and the markers stored under "MKR1:Other" are found as "other".
    ASSERT_TRUE(g.GetSegment("MULTITONE_SIGNAL", s));
    EXPECT_EQ(s.i, (std::vector<int16_t>{-26214, 1, 32767}));
    EXPECT_EQ(s.q, (std::vector<int16_t>{26214, -1, -32768}));
    EXPECT_EQ(g.GetMarkers("other"), std::vector<uint8_t>{3});
    const std::string catalog = Talk(g, ":mmem:cat? \"WFM1:\"\n");
    // The expected leading field, 16, matches the 12 bytes of MULTITONE_SIGNAL plus the 4 of
    // OTHER.
    EXPECT_EQ(catalog.substr(0, catalog.find(',')), "16");
    EXPECT_NE(catalog.find("\"MULTITONE_SIGNAL,ARB,12\""), std::string::npos) << catalog;
    EXPECT_NE(catalog.find("\"OTHER,ARB,4\""), std::string::npos);
    EXPECT_TRUE(g.Errors().empty());
}

TEST(SimGenerator, RefusesWhatARealGeneratorRefuses) {
    struct Case {
        const char* name;
        std::string message;
        std::string error;
    } cases[] = {
        {"unknown command", ":SOURce:FOO 1\n", "-113,\"Undefined header\""},
        {"odd block length", ":MMEMory:DATa \"WFM1:x\", " + Block("abc") + "\n", "-161,\"Invalid block data\""},
        {"unknown segment", ":SOURce:RADio:ARB:WAVeform \"ARBI:NOPE\"\n", "-256,\"File name not found\""},
        {"sequence of unknown segment", ":SOURce:RADio:ARB:SEQuence \"S\" ,\"WFM1:NOPE\", 1,1,1\n",
         "-256,\"File name not found\""},
        {"bad number", ":SOURce:FREQuency:FIXed abc\n", "-104,\"Data type error\""},
    };
    // Each case gets its own Bench, so its single message leaves exactly one entry in the error
    // queue and nothing from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        Talk(bench.Generator(), c.message);
        ASSERT_EQ(bench.Generator().Errors().size(), 1u);
        EXPECT_EQ(bench.Generator().Errors()[0], c.error);
        // SYST:ERR? hands out the queued entry and removes it, which is why the second query reads
        // the empty-queue reply.
        EXPECT_EQ(Talk(bench.Generator(), "SYST:ERR?\n"), c.error + "\n");
        EXPECT_EQ(Talk(bench.Generator(), "SYST:ERR?\n"), "+0,\"No error\"\n");
    }
}

// The model and firmware in the description decide which commands exist: with this older firmware
// the UNProtected form is an undefined header, not a data command.
TEST(SimGenerator, OldFirmwareHasNoUnprotectedDataCommand) {
    BenchDescription d;
    d.generator.model = "VG200C";
    d.generator.firmware = "C.02.50";
    Bench bench(d);
    Talk(bench.Generator(), ":MEMory:DATa:UNProtected \"WFM1:x\", " + Block(IqBytes({1}, {1})) + "\n");
    EXPECT_EQ(bench.Generator().Errors(), std::vector<std::string>{"-113,\"Undefined header\""});
}

TEST(SimGenerator, MemoryLimitAndReplacement) {
    BenchDescription d;
    // 16 bytes is room for four I/Q pairs at 4 bytes each.
    d.generator.memoryBytes = 16;
    Bench bench(d);
    SimGenerator& g = bench.Generator();
    const std::string three = IqBytes({1, 2, 3}, {1, 2, 3});
    Talk(g, ":MMEMory:DATa \"WFM1:a\", " + Block(three) + "\n");
    // a already holds 12 bytes, and b's 12 more would need 24 of the 16 available, so b is refused
    // with -225.
    Talk(g, ":MMEMory:DATa \"WFM1:b\", " + Block(three) + "\n");  // 24 > 16
    EXPECT_EQ(g.Errors(), std::vector<std::string>{"-225,\"Out of memory\""});
    // Four pairs need 16 bytes, which fits only because the old a's 12 bytes are not counted
    // against its replacement; a read-back size of 4 confirms the new data took its place.
    Talk(g, ":MMEMory:DATa \"WFM1:a\", " + Block(IqBytes({1, 2, 3, 4}, {1, 2, 3, 4})) + "\n");  // replaces a
    SimGenerator::Segment s;
    ASSERT_TRUE(g.GetSegment("a", s));
    EXPECT_EQ(s.i.size(), 4u);
}

TEST(SimGenerator, SequencesAndSelection) {
    Bench bench;
    SimGenerator& g = bench.Generator();
    Talk(g, ":MMEMory:DATa \"WFM1:S0\", " + Block(IqBytes({100, 100}, {0, 0})) + "\n");
    Talk(g, ":MMEMory:DATa \"WFM1:W0\", " + Block(IqBytes({100, 100, 100, 100}, {0, 0, 0, 0})) + "\n");
    // Each entry is a segment, a repetition count and two marker flags: S0 plays 998 times with
    // both markers on, and W0 plays once with both off.
    Talk(g, ":SOURce:RADio:ARB:SEQuence \"Seq\" ,\"WFM1:S0\", 998,1,1 ,\"WFM1:W0\", 1,0,0\n");
    EXPECT_EQ(Talk(g, ":SOURce:RADio:ARB:WAVeform \"SEQ:Seq\";*OPC?\n"), "1\n");
    // The sequence was stored as "Seq" and is fetched as "SEQ", the same case-insensitive lookup
    // as for segments.
    const auto seq = g.GetSequence("SEQ");
    ASSERT_EQ(seq.size(), 2u);
    EXPECT_EQ(seq[0].repetitions, 998);
    EXPECT_TRUE(seq[0].marker1);
    EXPECT_FALSE(seq[1].marker2);
    Talk(g, ":SOURce:RADio:ARB:STATe ON\n");
    Talk(g, ":OUTPut:STATe ON\n");
    const auto out = g.CurrentOutput();
    ASSERT_TRUE(out.modulated);
    ASSERT_EQ(out.segments.size(), 2u);
    // The expected share follows from sample counts: S0 gives 998 × 2 = 1996 samples against W0's
    // 4, so 1996 / 2000 = 0.998.
    EXPECT_NEAR(out.segments[0].second, 998.0 * 2 / (998 * 2 + 4), 1e-12);
}

TEST(SimAnalyzer, StateFilesStoreLoadDeleteAndCatalog) {
    Bench bench;
    SimAnalyzer& a = bench.Analyzer();
    EXPECT_EQ(Talk(a, "*IDN?\n"), "Orvane, QA7040, SIM00018, A.10.01\n");
    Talk(a, ":SENSe:FREQuency:CENTer 1000000000.000000\n");
    Talk(a, ":SENSe:FREQuency:SPAN 2000.000000\n");
    Talk(a, ":SENSe:POWer:RF:ATTenuation 12\n");
    // The catalog is read both before and after storing, which shows that the file's presence
    // comes from the STORe command.
    EXPECT_EQ(Talk(a, ":MMEMory:CATalog? \"C:\\\"\n").find("QARNIX.STA"), std::string::npos);
    Talk(a, ":MMEMory:STORe:STATe 1,\"C:\\QARNIX.STA\"\n");
    EXPECT_NE(Talk(a, ":MMEMory:CATalog? \"C:\\\"\n").find("QARNIX.STA"), std::string::npos);
    Talk(a, "*RST\n");
    Talk(a, "*IDN?\n");
    // *RST has to move the center away from 1 GHz, otherwise the LOAD below would prove nothing.
    EXPECT_NE(a.GetSettings().center, 1e9);
    Talk(a, ":MMEMory:LOAD:STATe 1,\"C:\\QARNIX.STA\"\n");
    EXPECT_EQ(a.GetSettings().center, 1e9);
    EXPECT_EQ(a.GetSettings().span, 2000);
    EXPECT_EQ(a.GetSettings().attenuation, 12);
    Talk(a, ":MMEMory:DELete \"C:\\QARNIX.STA\"\n");
    // Deleting the only stored file leaves StateFiles empty, so loading it again adds the single
    // error checked below.
    EXPECT_TRUE(a.StateFiles().empty());
    Talk(a, ":MMEMory:LOAD:STATe 1,\"C:\\QARNIX.STA\"\n");
    EXPECT_EQ(a.Errors(), std::vector<std::string>{"-256,\"File name not found\""});
}

TEST(SimAnalyzer, SettingsCommandsAsTheDriverSendsThem) {
    Bench bench;
    SimAnalyzer& a = bench.Analyzer();
    // These are the long-form headers and fixed-point numbers the driver sends.
    for (const char* m : {":SENSe:BANDwidth:RESolution 100.000000", ":SENSe:BANDwidth:VIDeo 30.000000",
                          ":SENSe:AVERage:STATe ON", ":SENSe:AVERage:COUNt 16", ":INITiate:CONTinuous OFF",
                          ":SENSe:DETector:FUNCtion AVERage", ":TRIGger:SOURce EXT2",
                          ":SENSe:SWEep:TYPE FFT", ":SENSe:SWEep:FFT:SPAN:RATio 1", ":CALibration:AUTO OFF",
                          ":DISPlay:ENABle OFF", ":DISPlay:WINDow:TRACe:Y:SCALe:RLEVel -3.500000"})
        Talk(a, std::string(m) + "\n");
    EXPECT_TRUE(a.Errors().empty());
    const auto s = a.GetSettings();
    EXPECT_EQ(s.rbw, 100);
    EXPECT_EQ(s.vbw, 30);
    EXPECT_TRUE(s.averaging);
    EXPECT_EQ(s.averages, 16);
    EXPECT_FALSE(s.continuous);
    // The detector is stored in its short form, so "AVERage" reads back as "AVER".
    EXPECT_EQ(s.detector, "AVER");
    EXPECT_EQ(s.trigger, "EXT2");
    EXPECT_EQ(s.sweepType, "FFT");
    EXPECT_FALSE(s.autoAlign);
    EXPECT_FALSE(s.display);
    EXPECT_EQ(s.refLevel, -3.5);
    Talk(a, ":SENSe:DETector:FUNCtion \n");  // the driver's text for an unknown detector
    EXPECT_EQ(a.Errors(), std::vector<std::string>{"-224,\"Illegal parameter value\""});
}

// Each step starts from a fresh Faults{}, so only the one fault set in that step is active.
TEST(SimFaults, NoAnswerGarbageIdentityAndDrop) {
    Bench bench;
    SimGenerator& g = bench.Generator();
    Faults f;
    f.noAnswer = "*IDN?";
    g.SetFaults(f);
    // noAnswer names a header: that query gets no reply, while other queries are still answered.
    EXPECT_EQ(Talk(g, "*IDN?\n"), "");
    EXPECT_EQ(Talk(g, "*OPC?\n"), "1\n");
    f = Faults{};
    f.garbage = "DIAGnostic:CPU:INFOrmation:OPTions?";
    g.SetFaults(f);
    // garbage names the query's long form, yet the short form sent here is still affected, so
    // fault headers match the way command headers do.
    EXPECT_NE(Talk(g, "DIAG:CPU:INFO:OPT?\n"), "RFD,BBA\n");
    f = Faults{};
    f.identity = "Skarrow,VG300,X,C.01.00";
    g.SetFaults(f);
    EXPECT_EQ(Talk(g, "*IDN?\n"), "Skarrow,VG300,X,C.01.00\n");
    f = Faults{};
    // With dropAfter = 2 the first message leaves the link up and the second drops it; after that,
    // queries get no reply until Reconnect.
    f.dropAfter = 2;
    g.SetFaults(f);
    Talk(g, "*OPC?\n");
    EXPECT_FALSE(g.Disconnected());
    Talk(g, "*OPC?\n");
    EXPECT_TRUE(g.Disconnected());
    EXPECT_EQ(Talk(g, "*IDN?\n"), "");
    g.Reconnect();
    EXPECT_EQ(Talk(g, "*OPC?\n"), "1\n");

    // A drop in the middle of a write: the message it carried is never executed.
    f = Faults{};
    f.dropAfterBytes = 10;
    g.SetFaults(f);
    // "*OPC?\n" is 6 bytes, under the 10-byte limit, but the next 17-byte message crosses it, so
    // the link drops part-way and the output never turns on.
    EXPECT_EQ(Talk(g, "*OPC?\n"), "1\n");  // 6 bytes
    EXPECT_EQ(Talk(g, ":OUTPut:STATe ON\n"), "");
    EXPECT_TRUE(g.Disconnected());
    EXPECT_FALSE(g.GetSettings().output);
}

TEST(BenchDescriptionFile, KeysAreCheckedByName) {
    BenchDescription d;
    std::string error;
    // Keys use the file's snake_case names, which map onto the description's fields.
    EXPECT_TRUE(d.Set("dut.iip3_dbm", "12.5", error));
    EXPECT_EQ(d.dut.iip3Dbm, 12.5);
    EXPECT_TRUE(d.Set("generator.serial", "ASRL1::INSTR", error));
    // An unknown key and a non-numeric value both return false and leave a message in error.
    EXPECT_FALSE(d.Set("dut.iip3", "12", error));
    EXPECT_EQ(error, "unknown bench setting \"dut.iip3\"");
    EXPECT_FALSE(d.Set("dut.gain_db", "loud", error));
    EXPECT_EQ(error, "dut.gain_db: \"loud\" is not a number");
    // Counts past the range of the fields they land in saturate.
    EXPECT_TRUE(d.Set("generator.fault.drop_after", "1e12", error));
    // 1e12 does not fit an int, so drop_after saturates at INT_MAX, while drop_after_bytes holds
    // 1e12 exactly in its wider field.
    EXPECT_EQ(d.generatorFaults.dropAfter, std::numeric_limits<int>::max());
    EXPECT_TRUE(d.Set("analyzer.fault.drop_after_bytes", "1e12", error));
    EXPECT_EQ(d.analyzerFaults.dropAfterBytes, 1000000000000);
    // A fractional byte count is refused rather than rounded.
    EXPECT_FALSE(d.Set("generator.fault.drop_after_bytes", "2.5", error));
    Bench bench(d);
    // Find matches resource names regardless of case, so the serial set above in upper case is
    // found in lower case; a resource no instrument owns gives nullptr.
    EXPECT_EQ(bench.Find("asrl1::instr"), &bench.Generator());
    EXPECT_EQ(bench.Find("GPIB0::18::INSTR"), &bench.Analyzer());
    EXPECT_EQ(bench.Find("GPIB0::7::INSTR"), nullptr);
}

}  // namespace
}  // namespace orvane::sim::testing
