// The generator driver against the simulated bench: exact command texts, the
// instrument's answers, and what it ends up storing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "bench_fixture.h"
#include "scpi_format.h"
#include "skarrow.h"
#include "waveform.h"

namespace orvane::testing {
namespace {

using Strings = std::vector<std::string>;

// Connect() drops the identity and option queries from the log, so each test sees only its own
// commands.
class GeneratorDriver : public BenchTest {
protected:
    bool Connect() {
        const bool ok = sg.Connect(generatorConfig);
        orvisa_sim_clear_log(kGeneratorResource);
        return ok;
    }
    Skarrow sg;
};

// On the default bench the connect sends exactly two queries. Disconnect clears the options, so
// HasOption turns false, while the model is kept.
TEST_F(GeneratorDriver, ConnectIdentifiesModelOptionsAndRange) {
    ASSERT_TRUE(sg.Connect(generatorConfig));
    EXPECT_EQ(Log(kGeneratorResource), (Strings{"*IDN?", "DIAG:CPU:INFO:OPT?"}));
    EXPECT_EQ(sg.Model(), "VG300C");
    EXPECT_EQ(sg.Options(), "RFD,BBA");
    EXPECT_TRUE(sg.HasArb());
    EXPECT_TRUE(sg.HasOption("RFD"));
    EXPECT_EQ(sg.GetMaxFrequency(), 4e9);
    sg.Disconnect();
    EXPECT_FALSE(sg.IsConnected());
    EXPECT_EQ(sg.Options(), "");
    EXPECT_EQ(sg.Model(), "VG300C");  // kept after Disconnect
    EXPECT_FALSE(sg.HasOption("RFD"));
}

// The model must be the second comma field, in capitals and known to the driver. A leading space
// is allowed and two fields are enough, while "VG300", an empty field or a lowercase model is
// refused.
TEST_F(GeneratorDriver, IdentityParsing) {
    struct Case {
        const char* identity;
        bool connects;
    } cases[] = {
        {"Skarrow, VG300D,1,C.04.00", true},  {"Skarrow,VG300,1,C.04.00", false},
        {"Skarrow,VG300C", true},             {"VG300C", false},
        {"Skarrow,,1,2", false},              {"Skarrow,vg300c,1,2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        ASSERT_EQ(orvisa_sim_configure("generator.fault.identity", c.identity), 0);
        Skarrow fresh;
        EXPECT_EQ(fresh.Connect(generatorConfig), c.connects);
        EXPECT_EQ(fresh.IsConnected(), c.connects);
        // A refused instrument's session is not left open.
        if (!c.connects) {
            // Board 0, address 19, secondary 0 match generatorConfig: a refused connect leaves no
            // holder on that session.
            EXPECT_EQ(IOManager::Instance().Holders("0::19::0"), 0);
        }
        fresh.Disconnect();
    }
}

// The cases show that the option order within the reply does not decide the range. An option
// without a range keeps the 4 GHz maximum, the minimum stays 250 kHz, and BBC gives the ARB just
// as BBA does.
TEST_F(GeneratorDriver, FirstRangeOptionInTableOrderWins) {
    struct Case {
        const char* options;
        double max;
        bool arb;
    } cases[] = {{"RFF,RFB", 2e9, false}, {"BBC,RFK", 31.8e9, true}, {"RFH", 44e9, false}, {"XYZ", 4e9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        UseBench(std::string("generator.options = ") + c.options + "\n");
        Skarrow fresh;
        ASSERT_TRUE(fresh.Connect(generatorConfig));
        EXPECT_EQ(fresh.GetMaxFrequency(), c.max);
        EXPECT_EQ(fresh.GetMinFrequency(), 250e3);
        EXPECT_EQ(fresh.HasArb(), c.arb);
        fresh.Disconnect();
    }
}

// Model and firmware together pick the prefix: C.03.10 on a VG200C uses :MEMory:DATa:UNProtected,
// while C.03.99 on a VG300D uses :MMEMory:DATa. A lowercase revision letter is read like a capital
// one.
TEST_F(GeneratorDriver, FirmwareDecidesTheDataCommand) {
    struct Case {
        const char *model, *firmware, *prefix;
    } cases[] = {
        {"VG200C", "C.03.10", ":MEMory:DATa:UNProtected "}, {"VG200C", "C.02.50", ":MMEMory:DATa "},
        {"VG300C", "c.03.31", ":MEMory:DATa:UNProtected "}, {"VG300D", "C.03.99", ":MMEMory:DATa "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.firmware);
        UseBench(std::string("generator.model = ") + c.model + "\ngenerator.firmware = " + c.firmware + "\n");
        Skarrow fresh;
        ASSERT_TRUE(fresh.Connect(generatorConfig));
        EXPECT_EQ(fresh.DataCommandPrefix(), c.prefix);
        fresh.Disconnect();
    }
}

TEST_F(GeneratorDriver, RevisionFallbackWithFewFields) {
    ASSERT_TRUE(Connect());
    EXPECT_EQ(sg.FirmwareRevision(), "C.03.30");
    ASSERT_EQ(orvisa_sim_configure("generator.fault.identity", "Skarrow,VG300C"), 0);
    EXPECT_EQ(sg.FirmwareRevision(), "C.03.20");
}

// Frequency, power and sample rate are written in %g form, so 99e6 becomes 9.9e+07. Switching the
// ARB appends ;*OPC?, and SelectWaveform names the file under ARBI: and then turns the ARB on.
TEST_F(GeneratorDriver, SettingsAsExactCommands) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(sg.SetFrequency(2e9));
    EXPECT_TRUE(sg.SetPower(-7.25));
    EXPECT_TRUE(sg.SetSampleRate(99e6));
    EXPECT_TRUE(sg.SetRmsScaling(100));
    EXPECT_TRUE(sg.SetOutput(true));
    EXPECT_TRUE(sg.SetArb(false));
    EXPECT_TRUE(sg.SetAlc(true));
    EXPECT_TRUE(sg.SetAlc(false));
    EXPECT_TRUE(sg.AlcSearch());
    EXPECT_TRUE(sg.SelectWaveform("X"));
    EXPECT_EQ(Log(kGeneratorResource),
              (Strings{":SOURce:FREQuency:FIXed 2e+09", ":SOURce:POWer:LEVel:IMMediate:AMPLitude -7.25",
                       ":SOURce:RADio:ARB:CLOCk:SRATe 9.9e+07", ":SOURce:RADio:ARB:RSCaling 100",
                       ":OUTPut:STATe ON", ":SOURce:RADio:ARB:STATe OFF;*OPC?", ":POWer:ALC:STATe ON",
                       ":POWer:ALC:STATe OFF", ":POWer:ALC:SEARch OFF",
                       ":POWer:ALC:SEARch:REFerence MODulated", ":POWer:ALC:SEARch ONCE",
                       ":SOURce:RADio:ARB:WAVeform \"ARBI:X\"", ":SOURce:RADio:ARB:STATe ON;*OPC?"}));
    // The simulator holds the frequency as whole hertz and keeps the last ALC and output states.
    EXPECT_EQ(State("generator.frequency"), "2000000000");
    EXPECT_EQ(State("generator.alc"), "OFF");
    EXPECT_EQ(State("generator.output"), "ON");
}

// Each call fails before sending anything, including WaveformFits, which queries the catalog when
// connected.
TEST_F(GeneratorDriver, DisconnectedDriverSendsNothingAndSaysSo) {
    EXPECT_FALSE(sg.SetFrequency(1e9));
    EXPECT_FALSE(sg.SetArb(true));
    EXPECT_FALSE(sg.SelectWaveform("X"));
    EXPECT_FALSE(sg.PlaySequence("S"));
    EXPECT_FALSE(sg.DownloadWaveform(Waveform(10, "W")));
    EXPECT_FALSE(sg.WaveformFits(Waveform(10, "W")));
    EXPECT_EQ(sg.LastError(), "not connected");
    EXPECT_TRUE(Log(kGeneratorResource).empty());
}

TEST_F(GeneratorDriver, BasebandFilterChoices) {
    struct Case {
        const char* model;
        double bandwidth;
        const char* command;
    } cases[] = {
        {"VG200C", 2e6, ":SOURce:DM:BBFILter 2.1E6"}, {"VG200C", 2.1e6, ":SOURce:DM:BBFILter 2.1E6"},
        {"VG200C", 3e6, ":SOURce:DM:BBFILter 40E6"},  {"VG300C", 2e6, ":SOURce:DM:BBFILter 40E6"},
        {"VG300C", 40e6, ":SOURce:DM:BBFILter 40E6"}, {"VG300C", 50e6, ":SOURce:DM:BBFILter THRough"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.bandwidth));
        UseBench(std::string("generator.model = ") + c.model + "\n");
        Skarrow fresh;
        ASSERT_TRUE(fresh.Connect(generatorConfig));
        orvisa_sim_clear_log(kGeneratorResource);
        EXPECT_TRUE(fresh.SetBasebandFilter(c.bandwidth));
        EXPECT_EQ(Log(kGeneratorResource), Strings{c.command});
        EXPECT_EQ(State("generator.errors"), "");
        fresh.Disconnect();
    }
}

// ToSample scales by 32767 and rounds half away from zero, so -0.8 gives -26213.6, rounded to
// -26214, and 0.5/32767 gives 1. Values past full scale clamp to 32767 and -32768, while exactly
// -1.0 stays -32767, and NaN gives 0.
TEST(GeneratorSamples, ConversionRoundsAndClamps) {
    struct Case {
        double in;
        int16_t out;
    } cases[] = {{-0.8, -26214}, {0.8, 26214}, {1.0, 32767}, {-1.0, -32767}, {1.5, 32767},
                 {-1.5, -32768}, {0.5 / 32767, 1}, {-0.5 / 32767, -1}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(Skarrow::ToSample(c.in), c.out) << c.in;
    // -26214 as 16 bits is 0x999A; the two byte checks pin which half is the high byte.
    const uint16_t bits = static_cast<uint16_t>(Skarrow::ToSample(-0.8));
    EXPECT_EQ(bits >> 8, 0x99);
    EXPECT_EQ(bits & 0xFF, 0x9A);
    // A block header is #, then the number of digits in the count, then the count: 1000 gives #4
    // followed by 1000.
    EXPECT_EQ(Skarrow::BlockHeader(1000), "#41000");
    EXPECT_EQ(Skarrow::BlockHeader(800), "#3800");
    EXPECT_EQ(Skarrow::BlockHeader(7), "#17");
    EXPECT_EQ(Skarrow::BlockHeader(16000000), "#816000000");
}

// A value whose product with 32767 is exactly `target` (a whole number and a
// half), where one exists within a few steps of target / 32767.
double HalfWay(double target) {
    // Moves v one representable step toward the target, at most 8 times. If no exact value turns
    // up, the last try is returned, and the caller's count of exact halves then shows it.
    double v = target / 32767;
    for (int step = 0; step < 8 && v * 32767 != target; ++step) v = std::nextafter(v, v * 32767 < target ? 2.0 : -2.0);
    return v;
}

// The bulk conversion (vectorised blocks, several cores) gives exactly the bytes
// of the one-sample conversion: inside full scale, at the rounding edges, and in
// blocks that hold a sample outside it.
TEST(GeneratorSamples, BulkConversionMatchesOneSampleAtATime) {
    const size_t n = 300000;  // several blocks on several cores, and a short last block
    std::vector<double> i(n), q(n);
    uint64_t state = 12345;
    for (size_t k = 0; k < n; ++k) {
        // A fixed-seed linear congruential step, so every run converts the same samples and a
        // failure at index k repeats.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
        // Every third run of 4096 samples spans ±1.2, so some runs mix in-range and clamped
        // values.
        i[k] = (k / 4096) % 3 != 2 ? 2 * unit - 1 : 2.4 * unit - 1.2;  // most blocks stay in range
        // Each Q value is aimed at a whole number plus or minus one half, in 32767ths, alternating
        // with the parity of k, so it lands exactly on the rounding edge.
        q[k] = HalfWay(std::round((2 * unit - 1) * 32766) + ((k & 1) ? 0.5 : -0.5));
    }
    // Full scale, the smallest values that round to ±1, signed zeros, the last half step below
    // full scale, NaN and infinity go into both channels at fixed places.
    const double edges[] = {1.0, -1.0, 0.5 / 32767, -0.5 / 32767, 1.5 / 32767, 0.0, -0.0, 32766.5 / 32767, NAN, INFINITY};
    for (size_t e = 0; e < std::size(edges); ++e) i[100 + e] = q[9000 + e] = edges[e];
    size_t exact = 0;
    // Counts the Q values whose scaled value has a fraction of exactly one half.
    for (double v : q) exact += std::fabs(v * 32767 - std::trunc(v * 32767)) == 0.5;
    ASSERT_GT(exact, n / 2);  // the rounding edge is really exercised
    std::vector<uint8_t> bulk(4 * n);
    Skarrow::PackSamples(i.data(), q.data(), n, bulk.data());
    for (size_t k = 0; k < n; ++k) {
        const uint16_t a = static_cast<uint16_t>(Skarrow::ToSample(i[k]));
        const uint16_t b = static_cast<uint16_t>(Skarrow::ToSample(q[k]));
        const uint8_t expected[4] = {static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a & 0xFF),
                                     static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b & 0xFF)};
        ASSERT_EQ(std::memcmp(bulk.data() + 4 * k, expected, 4), 0) << k << ": " << i[k] << ", " << q[k];
    }
}

Waveform Ramp(uint32_t n, const std::string& name) {
    Waveform w(n, name);
    for (uint32_t k = 0; k < n; ++k) {
        w.SetI(k, std::sin(k * 0.001) * 0.8);
        w.SetQ(k, -0.8 + 1.6 * (k % 1000) / 999.0);
        w.SetMarker(k, 1, k % 7 == 0);
        w.SetMarker(k, 2, k < 10);
    }
    return w;
}

void ExpectStored(const Waveform& w) {
    std::vector<int16_t> iq(size_t{w.Length()} * 2);
    ASSERT_EQ(orvisa_sim_segment(w.Name().c_str(), iq.data(), static_cast<int>(w.Length())),
              static_cast<int>(w.Length()));
    for (uint32_t k = 0; k < w.Length(); ++k) {
        ASSERT_EQ(iq[2 * k], Skarrow::ToSample(w.GetI(k))) << k;
        ASSERT_EQ(iq[2 * k + 1], Skarrow::ToSample(w.GetQ(k))) << k;
    }
    std::vector<uint8_t> markers(w.Length());
    ASSERT_EQ(orvisa_sim_markers(w.Name().c_str(), markers.data(), static_cast<int>(markers.size())),
              static_cast<int>(w.Length()));
    for (uint32_t k = 0; k < w.Length(); ++k)
        ASSERT_EQ(markers[k], (w.GetMarker(k, 1) ? 1 : 0) | (w.GetMarker(k, 2) ? 2 : 0)) << k;
}

// 250 samples give a 1000-byte I/Q block and a 250-byte marker block, named by WFM1: and MKR1:.
// Each data command follows three identity queries.
TEST_F(GeneratorDriver, DownloadSendsTheIqAndMarkerBlocks) {
    ASSERT_TRUE(Connect());
    const Waveform w = Ramp(250, "Multitone_Signal");
    EXPECT_TRUE(sg.DownloadWaveform(w));
    const Strings idn(3, "*IDN?");  // model test, its match, and the revision
    Strings expected = idn;
    expected.push_back(":MEMory:DATa:UNProtected \"WFM1:Multitone_Signal\", #41000");
    expected.insert(expected.end(), idn.begin(), idn.end());
    expected.push_back(":MEMory:DATa:UNProtected \"MKR1:Multitone_Signal\", #3250");
    EXPECT_EQ(Log(kGeneratorResource), expected);
    EXPECT_EQ(State("generator.errors"), "");
    ExpectStored(w);
}

// Above kStreamAbove the segment is streamed. The log still has three identity queries before each
// data command, which sit at log[3] and log[7], and the stored samples and markers come back
// whole.
TEST_F(GeneratorDriver, LongSegmentsAreStreamedAndArriveWhole) {
    ASSERT_TRUE(Connect());
    const uint32_t n = Skarrow::kStreamAbove + 300001;
    const Waveform w = Ramp(n, "Big");
    EXPECT_TRUE(sg.DownloadWaveform(w));
    const Strings log = Log(kGeneratorResource);
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[3], ":MEMory:DATa:UNProtected \"WFM1:Big\", " + Skarrow::BlockHeader(4ull * n));
    EXPECT_EQ(log[7], ":MEMory:DATa:UNProtected  \"MKR1:Big\", #7" + std::to_string(n));
    EXPECT_EQ(State("generator.errors"), "");
    ExpectStored(w);
}

// The generator drops the link part way through a download: the download fails
// with the cause (never success), the converting helper stops, and the driver is
// left for the next call.
TEST_F(GeneratorDriver, ALinkLostPartWayThroughADownloadFailsIt) {
    // Drop points are byte counts. 4 × longSegment − 1000 lies inside the last I/Q piece, and 4 ×
    // longSegment + 1500000 lies past the whole I/Q block, inside the marker block, which is why
    // only that case finds the I/Q stored.
    const uint32_t longSegment = Skarrow::kStreamAbove + 300001;
    struct Case {
        const char* what;
        uint32_t samples;
        uint64_t dropAfterBytes;
        bool iqStored;  // the I/Q block went through whole before the drop
    } cases[] = {
        {"in the first I/Q piece", 600000, 1000, false},
        {"between pipelined pieces of a built segment", 600000, 1500000, false},
        {"in a streamed I/Q block", longSegment, 3000000, false},
        {"in the last I/Q piece", longSegment, 4ull * longSegment - 1000, false},
        {"in the streamed marker block", longSegment, 4ull * longSegment + 1500000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh bench for each case, so no dropped link or stored segment carries over.
        UseBench("");
        Skarrow fresh;
        ASSERT_TRUE(fresh.Connect(generatorConfig));
        ASSERT_EQ(orvisa_sim_configure("generator.fault.drop_after_bytes", std::to_string(c.dropAfterBytes).c_str()), 0);
        EXPECT_FALSE(fresh.DownloadWaveform(Ramp(c.samples, "Cut")));
        EXPECT_NE(fresh.LastError().find("dropped the connection"), std::string::npos) << fresh.LastError();
        // A block cut short is never stored.
        EXPECT_EQ(orvisa_sim_segment("Cut", nullptr, 0), c.iqStored ? static_cast<int>(c.samples) : -1);
        // The marker block is cut in every case, so it is never stored.
        EXPECT_EQ(orvisa_sim_markers("Cut", nullptr, 0), -1);
        // After the drop the next command fails instead of waiting.
        EXPECT_FALSE(fresh.SetArb(false));  // the link stays down: a failure, not a hang
        fresh.Disconnect();
    }
}

// There are 4000 bytes of memory, 800 of them used by A. A waveform takes 4 bytes per sample and
// fits only below the free count: for B, 799 × 4 = 3196 fits and 800 × 4 = 3200 does not. For a,
// the 800 bytes of A count as free too, since names match regardless of case, so 3996 of 4000 fits
// and 4000 does not.
TEST_F(GeneratorDriver, WaveformFitsCountsAFileOfTheSameNameAsFree) {
    UseBench("generator.memory_bytes = 4000\n");
    ASSERT_TRUE(sg.Connect(generatorConfig));
    EXPECT_TRUE(sg.DownloadWaveform(Waveform(200, "A")));  // 800 bytes used, 3200 free
    struct Case {
        uint32_t samples;
        const char* name;
        bool fits;
    } cases[] = {{799, "B", true}, {800, "B", false}, {999, "a", true}, {1000, "A", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.samples));
        EXPECT_EQ(sg.WaveformFits(Waveform(c.samples, c.name)), c.fits);
    }
    // The catalog query is the last command sent, in short lowercase form.
    EXPECT_EQ(Log(kGeneratorResource).back(), ":mmem:cat? \"WFM1:\"");
}

// When the catalog reply cannot be read, WaveformFits refuses rather than guess and puts the
// reason in LastError.
TEST_F(GeneratorDriver, MalformedCatalogRepliesDoNotBreakTheCheck) {
    ASSERT_TRUE(Connect());
    ASSERT_EQ(orvisa_sim_configure("generator.fault.garbage", ":MMEMory:CATalog?"), 0);
    EXPECT_FALSE(sg.WaveformFits(Waveform(10, "A")));  // no free count to compare with
    EXPECT_NE(sg.LastError().find("unreadable memory catalog"), std::string::npos) << sg.LastError();
    ASSERT_EQ(orvisa_sim_configure("generator.fault.identity", ""), 0);
}

// Each entry appends ,"WFM1:name", its count and the two flags as 1 or 0. PlaySequence sends the
// whole text, selects SEQ:name and waits on *OPC?, then turns the ARB on. The simulator stores
// names in capitals.
TEST_F(GeneratorDriver, SequenceTextAndPlay) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(sg.DownloadWaveform(Waveform(100, "Multitone_Signal000")));
    EXPECT_TRUE(sg.DownloadWaveform(Waveform(300, "Multitone_Switch000")));
    orvisa_sim_clear_log(kGeneratorResource);
    sg.BeginSequence("Multitone_Sequence");
    sg.AddSequenceEntry("Multitone_Signal000", 1, true, true);
    EXPECT_EQ(sg.SequenceText(),
              ":SOURce:RADio:ARB:SEQuence \"Multitone_Sequence\" ,\"WFM1:Multitone_Signal000\", 1,1,1");
    sg.AddSequenceEntry("Multitone_Signal000", 998, false, false);
    sg.AddSequenceEntry("Multitone_Switch000", 1, false, false);
    EXPECT_TRUE(sg.PlaySequence("Multitone_Sequence"));
    EXPECT_EQ(Log(kGeneratorResource),
              (Strings{":SOURce:RADio:ARB:SEQuence \"Multitone_Sequence\" ,\"WFM1:Multitone_Signal000\", 1,1,1"
                       " ,\"WFM1:Multitone_Signal000\", 998,0,0 ,\"WFM1:Multitone_Switch000\", 1,0,0",
                       ":SOURce:RADio:ARB:WAVeform \"SEQ:Multitone_Sequence\";*OPC?",
                       ":SOURce:RADio:ARB:STATe ON;*OPC?"}));
    EXPECT_EQ(State("generator.selected"), "SEQ:MULTITONE_SEQUENCE");
    EXPECT_EQ(State("generator.sequence:Multitone_Sequence"),
              "MULTITONE_SIGNAL000,1,1,1\nMULTITONE_SIGNAL000,998,0,0\nMULTITONE_SWITCH000,1,0,0\n");
    EXPECT_EQ(State("generator.errors"), "");
}

// FormatG and FormatF match snprintf's %g and %f across small, fractional, negative and very large
// values.
TEST(ScpiNumbers, FormatLikeTheCFormats) {
    for (double v : {0.0, 1.0, -7.25, 2e9, 99e6, 1234567.0, 1e-7, 123456.5, -135.0, 1e21}) {
        char g[64], f[512];
        std::snprintf(g, sizeof g, "%g", v);
        std::snprintf(f, sizeof f, "%f", v);
        EXPECT_EQ(FormatG(v), g) << v;
        EXPECT_EQ(FormatF(v), f) << v;
    }
    // IdentityModel takes the second comma field, drops leading blanks and keeps trailing ones;
    // without a comma it is empty.
    EXPECT_EQ(IdentityModel("A,  QA7046 ,x"), "QA7046 ");
    EXPECT_EQ(IdentityModel("nothing"), "");
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

// The cases give the chunk sizes by baud rate: 1024 bytes at 9600, 32 at 300 and 2048 at 115200,
// with the rest in a final write. That final write is zero bytes long when the block divides
// evenly.
TEST_F(BenchTest, SerialBlocksGoOutInChunksOfTheBaudRate) {
    UseBench("generator.serial = ASRL1::INSTR\n");
    struct Case {
        int32_t baud;
        size_t bytes;
        const char* writes;
    } cases[] = {
        {9600, 2500, "1024,1024,452"},
        {9600, 2048, "1024,1024,0"},  // whole chunks, then a zero-length write
        {300, 70, "32,32,6"},
        {115200, 2500, "2048,452"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes);
        std::string why;
        // Opens an RS-232 session on port 1 directly through IOManager; each case releases it
        // before the next.
        HardwareIO* s = IOManager::Instance().OpenSession(IOConfigRS232(1, c.baud, 0), why);
        ASSERT_NE(s, nullptr) << why;
        orvisa_sim_clear_log("ASRL1::INSTR");
        const std::vector<uint8_t> block(c.bytes, 0x55);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(s->WriteBytes(block.data(), block.size()));
        // Each block write takes at least 500 ms in all.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));  // the line settles
        EXPECT_EQ(State("generator.writes"), c.writes);
        IOManager::Instance().Release(s);
    }
}

}  // namespace
}  // namespace orvane::testing
