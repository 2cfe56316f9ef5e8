// Setup files through the flat interface: what a client saves and loads.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dravix/zef.h"

namespace {

// Splits at '\n'. A last line without a newline is still kept, and a trailing newline adds no
// empty line, so the count matches the file's lines; a '\r' stays in the line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

// Reads the file as raw bytes, so a '\r' survives for the line-end check; a file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test opens an engine holding a new setup and gets a per-process folder for its files; the
// engine is closed afterwards.
class SetupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ZefOpen();
        ZefNewFile();
        // Ends with '/' so that Path can append a name. A mkdir that fails because the folder
        // already exists is ignored, so tests in one process share the folder.
        dir = ::testing::TempDir() + "zef-" + std::to_string(::getpid()) + "/";
        ::mkdir(dir.c_str(), 0755);
    }
    void TearDown() override { ZefClose(); }
    std::string Path(const std::string& name) const { return dir + name; }
    // The whole setup as the file holds it, for comparing engines.
    std::string Snapshot() {
        // Always the same name, so each call overwrites the last snapshot; only the returned text
        // is kept.
        const std::string p = Path("snapshot.zef");
        EXPECT_TRUE(ZefSaveFile(p.c_str()));
        return ReadAll(p);
    }
    std::string dir;
};

TEST_F(SetupFiles, SmallSetupHasTheExpectedLines) {
    ZefSetNTones(5);
    const std::string text = Snapshot();
    // For 5 tones: 2 + 18 + 5 + 1 + 1 + 8 + 6 + 2 = 43 lines, each ended by '\n'.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 18 + 5 + 1 + 1 + 8 + 2 * 3 + 2);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The first 11 bytes are the magic word, the version and the tone count, each on its own line.
    EXPECT_EQ(text.substr(0, 11), "Qarnix\n1\n5\n");
    EXPECT_NE(text.find("\n1e+06\n"), std::string::npos);  // the spacing, 6 digits, two-digit exponent
    EXPECT_NE(text.find("\n0\n19 0\n"), std::string::npos);  // GPIB board, then addresses
}

// Moves many fields away from their defaults, saves, loads the file into a new setup and checks
// each value. It then saves again and compares the result with the first file line by line.
TEST_F(SetupFiles, RoundTripOfARichSetup) {
    ZefSetNSets(3);
    ZefSetSpacing(1234567.89);
    ZefSetHideCarrier(false);
    ZefSetTonePower(2, -3.25);
    ZefSetTonePhase(4, 2, 123.4);
    ZefSetToneEnable(6, 6, false);
    ZefSetMPSSignalRepetitions(17);
    ZefSetMPSSwitchBlocks(321);
    ZefSetMarkerLength(12);
    ZefSetMarkerStart(7);
    ZefSetFrequency(1.23456789e9);
    ZefSetPower(-12.5);
    ZefSetWaveformName("Round-Trip");
    ZefAddBand(5e6, 9e6, -62.5);
    ZefAddBand(-9e6, -5e6, -70);
    ZefSetFlatten(true);
    ZefSetSAAutoMode(false);
    ZefSetSASpan(1500);
    ZefSetSAAtten(33);
    ZefSetSADetector(3);
    ZefSetSATrigger(2);
    ZefSetOffsetFrequency(2.5e3);
    ZefSetOffsetPower(-0.75);
    ZefIOConfig lan{};
    lan.kind = ZefIOLAN;
    std::strcpy(lan.address.host, "analyzer.lab");
    ZefSetSAIO(&lan);
    const std::string path = Path("rich.zef");
    ASSERT_TRUE(ZefSaveFile(path.c_str()));
    const std::string saved = ReadAll(path);

    ZefNewFile();
    ASSERT_TRUE(ZefLoadFile(path.c_str()));
    EXPECT_EQ(ZefGetNSets(), 3);
    EXPECT_EQ(ZefGetSpacing(), 1234570.0);  // 6 significant digits
    EXPECT_FALSE(ZefGetHideCarrier());
    EXPECT_EQ(ZefGetTonePower(2), -3.25);
    EXPECT_NEAR(ZefGetTonePhase(4, 2), 123.4, 1e-9);
    EXPECT_FALSE(ZefGetToneEnable(6));
    EXPECT_EQ(ZefGetMPSSignalRepetitions(), 17u);
    EXPECT_EQ(ZefGetMPSSwitchBlocks(), 321u);
    EXPECT_EQ(ZefGetMarkerLength(), 12u);
    EXPECT_EQ(ZefGetMarkerStart(), 7u);
    // Also kept to 6 significant digits: 1.23456789e9 comes back as 1.23457e9.
    EXPECT_EQ(ZefGetFrequency(), 1.23457e9);
    EXPECT_EQ(ZefGetPower(), -12.5);
    EXPECT_STREQ(ZefGetWaveformName(), "Round-Trip");
    EXPECT_EQ(ZefGetBandCount(), 2);
    double start, stop, level;
    // Only the level is checked here.
    ZefGetBandInfo(0, &start, &stop, &level);
    EXPECT_EQ(level, -62.5);
    EXPECT_TRUE(ZefGetFlatten());
    EXPECT_FALSE(ZefGetSAAutoMode());
    EXPECT_EQ(ZefGetSASpan(), 1500.0);
    EXPECT_EQ(ZefGetSAAtten(), 33);
    EXPECT_EQ(ZefGetSADetector(), 3);
    EXPECT_EQ(ZefGetSATrigger(), 2);
    EXPECT_EQ(ZefGetOffsetFrequency(), 2500.0);
    EXPECT_EQ(ZefGetOffsetPower(), -0.75);
    ZefIOConfig* sa = ZefGetSAIO();
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sa->kind, ZefIOLAN);
    EXPECT_STREQ(sa->address.host, "analyzer.lab");
    ZefFreeIOConfig(sa);
    // Saving again gives the same file: everything came back, but for the
    // segment sizing, which follows from the spacing as the file rounded it.
    auto before = Lines(saved), after = Lines(Snapshot());
    // An equal line count shows that no record was added or lost through the reload.
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(after[15], "9.87656e+07");  // 80 x 1234570 Hz
    EXPECT_EQ(after[16], "160");
    before[15] = after[15];
    before[16] = after[16];
    EXPECT_EQ(after, before);
}

// Replaces every canceling tone record of a saved file with one correction.
std::string WithCorrections(const std::string& text, const std::string& values) {
    // A canceling tone record is recognised as a line with exactly six spaces. Its first word, the
    // product index, is kept, and the rest is replaced by values.
    std::string out;
    for (const std::string& line : Lines(text))
        out += (std::count(line.begin(), line.end(), ' ') == 6 ? line.substr(0, line.find(' ')) + " " + values : line) +
               "\n";
    return out;
}

TEST_F(SetupFiles, CorrectionsComeBackWithTheSetup) {
    ZefAddBand(5e6, 9e6, -60);
    const std::string path = Path("corrected.zef");
    ASSERT_TRUE(ZefSaveFile(path.c_str()));
    // Adjustment at rest, measured -71 dBc against -60, base -35 dB at 20 degrees.
    const std::string corrected = WithCorrections(ReadAll(path), "-1000 0 -71 -60 -35 20");
    // Overwrites the saved file with the edited records before the reload.
    std::ofstream(path) << corrected;
    ZefNewFile();
    ASSERT_TRUE(ZefLoadFile(path.c_str())) << ZefGetLastError();
    const std::string reloaded = Snapshot();
    EXPECT_EQ(reloaded.find(" -200 "), std::string::npos);  // no tone came back unmeasured
    // Both ends of the band's products, 10 and 18, carry the loaded correction.
    EXPECT_NE(reloaded.find("10 -1000 0 -71 -60 -35 20\n"), std::string::npos);
    EXPECT_NE(reloaded.find("18 -1000 0 -71 -60 -35 20\n"), std::string::npos);
    // Saving what was loaded gives the file back.
    EXPECT_EQ(reloaded, ReadAll(path));

    // An edit that moves the products still resets the corrections.
    ZefSetSpacing(2e6);
    // Changing the spacing places the products again, so no record keeps the loaded base.
    EXPECT_EQ(Snapshot().find(" -35 20"), std::string::npos);
}

TEST_F(SetupFiles, PositionsTheFileLacksGetFreshTonesAndStrayOnesAreDropped) {
    ZefAddBand(5e6, 9e6, -60);  // products 10 .. 18
    const std::string path = Path("partial.zef");
    ASSERT_TRUE(ZefSaveFile(path.c_str()));
    std::string text = WithCorrections(ReadAll(path), "-1000 0 -71 -60 -35 20");
    // Product 10 becomes 40, a position the band does not have.
    const size_t at = text.find("\n10 -1000");
    ASSERT_NE(at, std::string::npos);
    // Replaces the 3 characters "\n10" that the search found, so that record's index becomes 40.
    text.replace(at, 3, "\n40");
    std::ofstream(path) << text;
    ASSERT_TRUE(ZefLoadFile(path.c_str()));
    const std::string reloaded = Snapshot();
    // Product 10, absent from the file, comes back fresh: adjustment and base at rest (-1000 0),
    // measured level -200. The other products keep the loaded correction.
    EXPECT_NE(reloaded.find("\n10 -1000 0 -200 -60 -1000 0\n"), std::string::npos);  // fresh, at rest
    EXPECT_EQ(reloaded.find("\n40 "), std::string::npos);
    EXPECT_NE(reloaded.find("\n12 -1000 0 -71 -60 -35 20\n"), std::string::npos);
}

// SETUP_DATA is a string macro naming the folder of hand-made test files.
TEST_F(SetupFiles, HandWrittenFileFromTheLayout) {
    ASSERT_TRUE(ZefLoadFile(SETUP_DATA "/handwritten.zef"));
    EXPECT_EQ(ZefGetNTones(), 3u);
    EXPECT_EQ(ZefGetSpacing(), 2e6);
    EXPECT_EQ(ZefGetPhaseDistribution(), 0);
    EXPECT_EQ(ZefGetPhaseValue(), 45.5);
    EXPECT_EQ(ZefGetFrequency(), 1.5e9);
    EXPECT_EQ(ZefGetPower(), -3.5);
    EXPECT_EQ(ZefGetMarkerMax(), 100u);  // derived values come from the file
    EXPECT_STREQ(ZefGetWaveformName(), "Hand_Made");
    EXPECT_EQ(ZefGetTonePower(1), -3);
    EXPECT_FALSE(ZefGetToneEnable(2));
    EXPECT_EQ(ZefGetToneFrequency(2), 2e6);
    EXPECT_EQ(ZefGetBandCount(), 1);
    EXPECT_EQ(ZefGetSAAverages(), 2);
    EXPECT_EQ(ZefGetOffsetFrequency(), 1000.0);
    ZefIOConfig* sg = ZefGetSGIO();
    EXPECT_STREQ(sg->address.host, "instrument.lab");
    ZefFreeIOConfig(sg);
    ZefIOConfig* sa = ZefGetSAIO();
    EXPECT_EQ(sa->address.gpib.board, 1);
    EXPECT_EQ(sa->address.gpib.primary, 18);
    ZefFreeIOConfig(sa);
}

// Both \r\n line ends and three-digit exponents must parse to the plain values.
TEST_F(SetupFiles, CrLfAndThreeDigitExponents) {
    ASSERT_TRUE(ZefLoadFile(SETUP_DATA "/crlf_three_digit_exponents.zef"));
    EXPECT_EQ(ZefGetNTones(), 2u);
    EXPECT_EQ(ZefGetSpacing(), 1e6);
    EXPECT_EQ(ZefGetFrequency(), 2e9);
    EXPECT_EQ(ZefGetTonePhase(1, 0), 90.0);
}

// Builds each bad file from a good snapshot with one line changed or the text cut short. Every
// failed load must leave the engine's saved setup byte for byte as before.
TEST_F(SetupFiles, MalformedFilesLeaveTheEngineUnchanged) {
    ZefAddBand(5e6, 9e6, -60);
    const std::string good = Snapshot();
    std::vector<std::string> lines;
    {
        std::istringstream in(good);
        std::string l;
        while (std::getline(in, l)) lines.push_back(l);
    }
    auto joined = [&](std::vector<std::string> v) {
        std::string s;
        for (auto& l : v) s += l + "\n";
        return s;
    };
    auto with = [&](size_t line, const std::string& text) {
        auto v = lines;
        v[line] = text;
        return joined(v);
    };
    const size_t kindLine = lines.size() - 8;  // generator connection kind
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"magic word with a suffix", with(0, "QarnixX")},
        {"other magic word", with(0, "Qarnax")},
        {"version 2", with(1, "2")},
        {"empty file", ""},
        {"truncated in the tones", good.substr(0, good.size() / 3)},
        {"truncated before the offsets", joined(std::vector<std::string>(lines.begin(), lines.end() - 1))},
        {"a number that does not parse", with(4, "fast")},
        {"tone count beyond 1024", with(2, "5000")},
        {"phase sets beyond 100", with(3, "101")},
        {"negative tone count", with(2, "-8")},
        {"tone count not matching the table", with(2, "9")},
        {"connection kind 4", with(kindLine, "4")},
        {"connection kind 1 (serial)", with(kindLine, "1")},
        {"waveform name that is a number", with(18, "1234")},
        {"phase sets 0", with(3, "0")},
        {"tone index not on the comb", with(20, "-5 0 0 1 0")},
        {"a LAN host with a control character", [&] {
             // Makes the generator connection kind 3, with a host two lines below the kind that
             // holds a control character.
             auto v = lines;
             v[kindLine] = "3";
             v[kindLine + 2] = "lab\x01gen";
             return joined(v);
         }()},
        {"a word without end", with(4, std::string(100000, '7'))},
        {"not a number", with(4, "nan")},
    };
    // One path serves every case; each write truncates it first.
    const std::string path = Path("bad.zef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::trunc) << c.text;
        EXPECT_FALSE(ZefLoadFile(path.c_str()));
        // Compares the whole saved setup, so any field a failed load had changed would show here.
        EXPECT_EQ(Snapshot(), good);
    }
    // A missing file and a null path both fail as well.
    EXPECT_FALSE(ZefLoadFile(Path("missing.zef").c_str()));
    EXPECT_FALSE(ZefLoadFile(nullptr));
}

// Three saves must fail: a path inside folders that do not exist, a null path, and a path that is
// an existing folder. The folder must survive, and no temporary file may stay.
TEST_F(SetupFiles, FailedSaveKeepsWhatWasThere) {
    EXPECT_FALSE(ZefSaveFile(Path("no/such/folder/x.zef").c_str()));
    EXPECT_FALSE(ZefSaveFile(nullptr));
    const std::string target = Path("keep");
    ::mkdir(target.c_str(), 0755);  // a folder in the way: the rename fails
    EXPECT_FALSE(ZefSaveFile(target.c_str()));
    struct stat st;
    EXPECT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No temporary file is left behind.
    int leftovers = 0;
    // Counts names beginning "keep.", which leaves out the folder named keep itself.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) leftovers += std::strncmp(e->d_name, "keep.", 5) == 0;
        ::closedir(d);
    }
    EXPECT_EQ(leftovers, 0);
}

// An empty name is ignored, so the default stays. Blanks are replaced one for one by '_', so the
// saved name is one word and loads back.
TEST_F(SetupFiles, EmptyWaveformNameKeepsTheOldOne) {
    ZefSetWaveformName("");
    EXPECT_STREQ(ZefGetWaveformName(), "Multitone");
    ZefSetWaveformName("   ");  // blanks become '_', never an empty word
    const std::string path = Path("blanks.zef");
    ASSERT_TRUE(ZefSaveFile(path.c_str()));
    ASSERT_TRUE(ZefLoadFile(path.c_str()));
    EXPECT_STREQ(ZefGetWaveformName(), "___");
}

// Small files that ask for much: every count is bounded by what the file holds
// and what the engine can hold, and sizes follow the engine's own rules.
TEST_F(SetupFiles, HostileFilesCostNoMoreThanTheyHold) {
    // The snapshot taken here is what every refused file below must leave in place.
    ZefSetNTones(16);
    const std::string before = Snapshot();
    struct Case {
        const char* file;
        bool loads;
        const char* because;
    } cases[] = {
        {"hostile_product_count.zef", false, "canceling tone record"},
        {"hostile_endless_word.zef", false, "unreadable"},
        {"hostile_wide_band.zef", true, ""},
        {"hostile_segment_length.zef", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // FUZZ_CORPUS is a string macro naming the folder of these crafted files.
        const std::string path = std::string(FUZZ_CORPUS) + "/" + c.file;
        EXPECT_EQ(ZefLoadFile(path.c_str()), c.loads);
        if (!c.loads) {
            // The error text must say why the file was refused: a canceling tone record for the
            // product count, unreadable for the endless word.
            EXPECT_NE(std::string(ZefGetLastError()).find(c.because), std::string::npos) << ZefGetLastError();
            EXPECT_EQ(Snapshot(), before);
        }
    }
    // The band of a hundred million positions holds none; the segment length
    // follows the 1 MHz spacing, not the file's 2^26.
    ASSERT_TRUE(ZefLoadFile((std::string(FUZZ_CORPUS) + "/hostile_wide_band.zef").c_str()));
    // The file asks for 100 phase sets, the most the engine accepts, and gets them.
    EXPECT_EQ(ZefGetNSets(), 100);
    EXPECT_EQ(ZefGetBandCount(), 1);
    // The whole saved setup stays under 4000 bytes, so none of the band's hundred million
    // positions became a record.
    EXPECT_LT(Snapshot().size(), 4000u);
    ASSERT_TRUE(ZefLoadFile((std::string(FUZZ_CORPUS) + "/hostile_segment_length.zef").c_str()));
    EXPECT_EQ(ZefGetMarkerMax(), 200u);
}

// Whatever the engine takes in, it saves so that it loads again: values a file
// cannot carry are refused where they enter.
TEST_F(SetupFiles, WhatTheEngineHoldsItCanLoadAgain) {
    // Feeds values that a file cannot carry through the setters and checks that they were refused.
    // It then shows that what the engine holds saves and loads back byte for byte.
    ZefSetNTones(4);
    const auto lan = [](const char* host) {
        ZefIOConfig c{};
        c.kind = ZefIOLAN;
        // c was zeroed and strncpy copies at most one byte less than the field, so the host is
        // always terminated.
        std::strncpy(c.address.host, host, sizeof c.address.host - 1);
        return c;
    };
    const ZefIOConfig good = lan("gen.lab");
    ZefSetSGIO(&good);
    // A host with a blank, a newline or a tab, or an empty host, is refused, so the one set before
    // stays.
    for (const char* host : {"lab gen", "gen\nanalyzer", "", "tab\tbed"}) {
        const ZefIOConfig bad = lan(host);
        ZefSetSGIO(&bad);
        ZefIOConfig* held = ZefGetSGIO();
        EXPECT_STREQ(held->address.host, "gen.lab") << host;
        ZefFreeIOConfig(held);
    }
    // None of these may change the setup: NaN, infinity, spacings of 0 and 1e-3 Hz, and set counts
    // outside 1..100.
    ZefSetTonePower(1, std::nan(""));
    ZefSetFrequency(std::nan(""));
    ZefSetFrequency(INFINITY);
    ZefSetSpacing(0);
    ZefSetSpacing(INFINITY);
    ZefSetSpacing(1e-3);
    ZefSetNSets(101);
    ZefSetNSets(0);
    ZefSetOffsetPower(std::nan(""));
    ZefSetOffsetFrequency(INFINITY);
    ZefSetSASpan(std::nan(""));
    ZefAddBand(std::nan(""), 1e6, -60);
    EXPECT_EQ(ZefGetSpacing(), 1e6);
    EXPECT_EQ(ZefGetNSets(), 1);
    EXPECT_EQ(ZefGetBandCount(), 0);
    const std::string saved = Snapshot();
    const std::string path = Path("held.zef");
    ASSERT_TRUE(ZefSaveFile(path.c_str()));
    ZefNewFile();
    ASSERT_TRUE(ZefLoadFile(path.c_str())) << ZefGetLastError();
    // An equal snapshot shows the saved setup loaded back without loss.
    EXPECT_EQ(Snapshot(), saved);
}

// Saving twice over a file with mode 0600 keeps that mode. Saving through a symbolic link writes
// the target's content while the link stays a link.
TEST_F(SetupFiles, SavingKeepsPermissionsAndWritesThroughLinks) {
    const std::string target = Path("private.zef");
    ASSERT_TRUE(ZefSaveFile(target.c_str()));
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ZefSetNTones(12);
    ASSERT_TRUE(ZefSaveFile(target.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string link = Path("link.zef");
    ::unlink(link.c_str());
    // A relative target resolves against the link's own folder, so it points at private.zef beside
    // it.
    ASSERT_EQ(::symlink("private.zef", link.c_str()), 0);
    ZefSetNTones(20);
    ASSERT_TRUE(ZefSaveFile(link.c_str()));
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // still the link
    EXPECT_EQ(Lines(ReadAll(target))[2], "20");  // the target got the setup
}

// Limits the file size only for the save and restores the limit before any check, so a failed
// assertion cannot leave the process limited. The save must then fail with a cannot-write message
// and leave nothing.
TEST_F(SetupFiles, AFileSizeLimitFailsTheSaveAndLeavesNothingBehind) {
    ZefSetNTones(1024);  // far beyond the limit below
    const std::string target = Path("limited.zef");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered, which lets the old value be set again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ZefSaveFile(target.c_str());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_FALSE(saved);
    EXPECT_NE(std::string(ZefGetLastError()).find("cannot write"), std::string::npos) << ZefGetLastError();
    // Counts names beginning "limited.", which covers the target itself and any temporary file
    // beside it.
    int leftovers = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) leftovers += std::strncmp(e->d_name, "limited.", 8) == 0;
        ::closedir(d);
    }
    EXPECT_EQ(leftovers, 0);
}

}  // namespace
