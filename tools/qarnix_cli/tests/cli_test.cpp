// qarnix-cli run as a user runs it: a subprocess, its output and exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Outcome of one run. status is the exit code, or -1 when the process ended some other way, such
// as by a signal. out and err hold everything the run wrote.
struct Result {
    int status = -1;
    std::string out, err;
};

// Formats into a 256-byte buffer, so a longer result is cut short. Used to build an expected ccdf
// line from two parsed numbers.
std::string Format2(const char* format, double a, double b) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Reads the whole file into a string. A path that cannot be opened yields an empty string, which
// lets tests compare a file's content before and after a command.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fixture that runs the real binary at QARNIX_CLI in a forked child. The child gets its own
// working directory, stdin file and output files, and the parent collects exit status and output.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is unique per process and per test name, so neither tests nor concurrent
        // runs share setup files. mkdir failing because the directory already exists is ignored.
        dir = ::testing::TempDir() + "cli-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        ::mkdir(dir.c_str(), 0755);
    }

    // Runs qarnix-cli with `input` on its stdin.
    Result RunWithInput(std::vector<std::string> args, const std::string& input) {
        // The temporary stream is flushed and closed at the end of this statement, before the
        // fork, so the child reads all of input.
        std::ofstream(dir + "stdin", std::ios::binary) << input;
        return Run(std::move(args), -1, dir + "stdin");
    }

    // Runs qarnix-cli with the simulated bench; `interruptAfter` sends Ctrl-C.
    Result Run(std::vector<std::string> args, int interruptAfterMs = -1, const std::string& input = "/dev/null") {
        const std::string out = dir + "stdout", err = dir + "stderr";
        const pid_t pid = ::fork();
        // The child sets stdin, environment and working directory before execv so the binary
        // inherits them, and relative names such as "s.zef" land in dir. freopen with "w"
        // truncates, so each Result holds only its own run's output. _exit(127) stops the child if
        // execv returns.
        if (pid == 0) {
            ::freopen(input.c_str(), "r", stdin);
            // The variable is removed when simulate is false, so a value left in the test runner's
            // environment cannot select the simulated bench.
            if (simulate) ::setenv("ORVISA_SIMULATION", "1", 1);
            else ::unsetenv("ORVISA_SIMULATION");
            ::chdir(dir.c_str());
            ::freopen(out.c_str(), "w", stdout);
            ::freopen(err.c_str(), "w", stderr);
            // argv[0] is the binary path. The other entries point into the child's own copy of
            // args.
            std::vector<char*> argv{const_cast<char*>(QARNIX_CLI)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(QARNIX_CLI, argv.data());
            ::_exit(127);
        }
        // Ctrl-C is reproduced by sending SIGINT after the delay. The parent then waits in every
        // case, so the output files are complete before they are read.
        if (interruptAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(interruptAfterMs));
            ::kill(pid, SIGINT);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    }
    std::string dir;
    bool simulate = true;  // the bench by the environment, as --simulate would
};

// demo must exit 0, print its after-correction verification, and report no product ABOVE its
// level.
TEST_F(Cli, MainJobBringsEveryProductToItsLevel) {
    const Result r = Run({"demo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("every product at or below its required level"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ABOVE"), std::string::npos);
    EXPECT_NE(r.out.find("== verify (after correction)"), std::string::npos);
}

// Each refused input must exit with status 2, print its message on stderr and write nothing to
// stdout.
TEST_F(Cli, BadValuesAreRefusedWithTheirMessage) {
    ASSERT_EQ(Run({"new", "s.zef"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"set", "s.zef", "tones=5000"}, "tones 5000 is outside the valid range 2 to 1024"},
        {{"set", "s.zef", "spacing=10"}, "spacing 10 Hz is outside the valid range 1 kHz to 50 MHz"},
        {{"set", "s.zef", "frequency=10e9"}, "frequency 10 GHz is outside the valid range"},
        {{"set", "s.zef", "power=30dBm"}, "power 30 dBm is outside the valid range"},
        {{"set", "s.zef", "tone-power:3=-60"}, "tone-power:3 -60 dB is outside the valid range -50 dB to 0 dB"},
        {{"set", "s.zef", "tone-enable:8=on"}, "tone-enable:8: there is no tone 8; the setup has 8 tones, numbered 0 to 7"},
        {{"set", "s.zef", "phase-distribution=4"},
         "phase-distribution \"4\" is not one of constant, random, parabolic (or 1 to 3)"},
        {{"set", "s.zef", "sa-averages=17"}, "sa-averages 17 is outside the valid range 0 to 16"},
        {{"set", "s.zef", "power=abc"}, "\"abc\" is not a power in dBm for power"},
        {{"set", "s.zef", "spacing=5 furlongs"}, "\"5 furlongs\" is not a frequency for spacing (a number, optionally with Hz, kHz, MHz or GHz)"},
        {{"set", "s.zef", "colour=red"}, "unknown setting \"colour\""},
        {{"band", "add", "s.zef", "6MHz", "5MHz", "-60"}, "band START 6 MHz must not be above STOP 5 MHz"},
        {{"band", "add", "s.zef", "1e6", "2e6", "-40"}, "band LEVEL -40 dBc is outside the valid range -90 dBc to -50 dBc"},
        {{"band", "remove", "s.zef", "0"}, "the setup has no bands to remove"},
        {{"connect", "s.zef", "generator", "gpib", "9", "19"}, "GPIB board 9 is outside the valid range 0 to 8"},
        {{"ccdf", "s.zef", "--set=3"}, "3 is an invalid phase set."},
        {{"export", "s.zef", "out", "--format=wav"}, "\"wav\" is not an export format (iq, csv, sigmf)"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"show"}, "missing setup file"},
    };
    // Snapshot of the setup made by new, used to prove that none of the refusals changed it.
    const std::string before = ReadFile(dir + "s.zef");
    for (const Case& c : cases) {
        // Labels a failing case by the command and its third argument, for example "set
        // tones=5000".
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(ReadFile(dir + "s.zef"), before);  // nothing refused was saved
}

// A missing or unparsable file exits with 1, not the 2 used for refused values, and the error
// names the file.
TEST_F(Cli, MissingOrBadFilesFailTheOperation) {
    Result r = Run({"show", "missing.zef"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.zef: cannot read this setup file"), std::string::npos) << r.err;
    std::ofstream(dir + "junk.zef") << "not a setup\n";
    r = Run({"play", "junk.zef"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("junk.zef"), std::string::npos);
}

// Changes made by four separate commands must all appear in one JSON show. spacing=2e6 appears as
// 2000000, and tone-power:1=-6 as "power": -6.
TEST_F(Cli, EditsAreSavedAndShown) {
    ASSERT_EQ(Run({"new", "s.zef"}).status, 0);
    ASSERT_EQ(Run({"set", "s.zef", "tones=9", "spacing=2e6", "tone-power:1=-6", "phase-distribution=constant",
                   "phase-value=30", "sets=2"}).status, 0);
    ASSERT_EQ(Run({"band", "add-default", "s.zef", "-70"}).status, 0);
    ASSERT_EQ(Run({"connect", "s.zef", "analyzer", "lan", "sa.lab"}).status, 0);
    const Result shown = Run({"show", "s.zef", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* text : {"\"tone_count\": 9", "\"spacing\": 2000000", "\"phase_sets\": 2", "\"distribution\": \"constant\"",
                             "\"level\": -70", "{\"kind\": \"lan\", \"host\": \"sa.lab\"}", "\"power\": -6"})
        EXPECT_NE(shown.out.find(text), std::string::npos) << text;
    const Result text = Run({"show", "s.zef"});
    // Text labels are padded to 13 characters, hence the five spaces after "analyzer".
    EXPECT_NE(text.out.find("analyzer     LAN sa.lab"), std::string::npos) << text.out;
}

TEST_F(Cli, CcdfAndExport) {
    ASSERT_EQ(Run({"new", "s.zef"}).status, 0);
    const Result csv = Run({"ccdf", "s.zef", "--csv"});
    ASSERT_EQ(csv.status, 0);
    // The header "db,probability" plus its newline is exactly 15 characters.
    EXPECT_EQ(csv.out.substr(0, 15), "db,probability\n");
    // The rows end at the first zero probability: one zero row, none after it.
    std::vector<std::string> lines;
    std::istringstream text(csv.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // The CSV needs more than three lines and at most 151. Each check looks at a row's text from
    // its first comma, so ",0" must appear only in the last row.
    ASSERT_GT(lines.size(), 3u);
    EXPECT_LT(lines.size(), 152u);
    EXPECT_EQ(lines.back().substr(lines.back().find(',')), ",0");
    EXPECT_NE(lines[lines.size() - 2].substr(lines[lines.size() - 2].find(',')), ",0");
    ASSERT_EQ(Run({"set", "s.zef", "sets=2"}).status, 0);
    const Result exported = Run({"export", "s.zef", "segments"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    struct stat st {};
    // With sets=2, export writes numbered signal files 000 and 001, each holding 200 samples of 4
    // bytes.
    ASSERT_EQ(::stat((dir + "segments/Multitone_Signal001.iq").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 800);  // 200 samples, 4 bytes each
    ASSERT_EQ(::stat((dir + "segments/Multitone_Switch000.iq").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4 * (200 + 2000));  // the signal joined to its 2000-sample transition
    const std::string table = ReadFile(dir + "segments/Multitone_Signal000.csv");
    // The CSV has 201 newlines for 200 samples, one line more than samples.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 201);
}

// The interrupted correct must exit 1 with both cancel messages, and --save must leave the setup
// uncorrected, so the later verify exits 3.
TEST_F(Cli, CtrlCCancelsTheRunningOperationCleanly) {
    ASSERT_EQ(Run({"new", "s.zef"}).status, 0);
    ASSERT_EQ(Run({"band", "add-default", "s.zef", "-65"}).status, 0);
    // Correct spends its first second letting the analyzer's attenuator settle.
    const Result r = Run({"correct", "s.zef", "--save"}, 300);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cancelling correct"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("correct cancelled"), std::string::npos) << r.err;
    // Uncorrected, the products stand above their level: the verdict says so.
    const Result again = Run({"verify", "s.zef"});
    EXPECT_EQ(again.status, 3) << again.err;
    EXPECT_NE(again.out.find("products above their required level"), std::string::npos) << again.out;
}

// Values with units are parsed and echoed in engineering form, while JSON carries plain numbers:
// 2.14 GHz becomes 2140000000.
TEST_F(Cli, FrequenciesReadInEngineeringUnits) {
    ASSERT_EQ(Run({"new", "u.zef", "-q"}).status, 0);
    const Result set = Run({"set", "u.zef", "spacing=100kHz", "frequency=2.14 GHz", "power=-10dBm", "offset-power=1.5dB",
                            "tone-phase:2=45deg"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "u.zef: spacing 100 kHz, frequency 2.14 GHz, power -10 dBm, offset-power 1.5 dB, "
                       "tone-phase:2 45 deg\n");
    const Result json = Run({"show", "u.zef", "--json"});
    for (const char* text : {"\"spacing\": 100000,", "\"frequency\": 2140000000,", "\"power\": -10,"})
        EXPECT_NE(json.out.find(text), std::string::npos) << text << "\n" << json.out;
    const Result shown = Run({"show", "u.zef"});
    for (const char* text : {"carrier      2.14 GHz", "at 100 kHz spacing", "sample rate", "-300 kHz"})
        EXPECT_NE(shown.out.find(text), std::string::npos) << text << "\n" << shown.out;
    EXPECT_EQ(shown.out.find("e+0"), std::string::npos) << shown.out;  // no raw exponents
}

// After --save, the corrected setup must verify with exit 0 and zero products above their level.
// The JSON form must carry no step lines.
TEST_F(Cli, CorrectAndVerifyEndWithAVerdict) {
    ASSERT_EQ(Run({"new", "v.zef", "-q"}).status, 0);
    ASSERT_EQ(Run({"band", "add-default", "v.zef", "-65"}).status, 0);
    const Result corrected = Run({"correct", "v.zef", "--save"});
    EXPECT_EQ(corrected.status, 0) << corrected.err;
    EXPECT_NE(corrected.out.find("every one at or below its required level"), std::string::npos) << corrected.out;
    EXPECT_NE(corrected.out.find("measured"), std::string::npos);
    const Result verified = Run({"verify", "v.zef", "--json"});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_NE(verified.out.find("\"above\": 0"), std::string::npos) << verified.out;
    EXPECT_EQ(verified.out.find("step:"), std::string::npos);  // data only
}

// Options are accepted before or after the command. An unknown one, including the shortened --sav,
// exits 2 and stderr points to the command's help.
TEST_F(Cli, OptionsAreTakenAnywhereAndUnknownOnesRefused) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;  // in stderr
    } cases[] = {
        {{"show", "a.zef", "--bogus"}, 2, "unknown option \"--bogus\" (qarnix-cli show --help"},
        {{"correct", "a.zef", "--sav=out.zef"}, 2, "unknown option \"--sav\""},
        {{"--bogus", "show", "a.zef"}, 2, "unknown option \"--bogus\""},
    };
    ASSERT_EQ(Run({"new", "a.zef", "-q"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // --simulate after the command counts: Play finds the simulated generator.
    simulate = false;
    // With simulate cleared, the environment no longer selects the simulated bench. Play therefore
    // fails until --simulate is given after the command.
    EXPECT_NE(Run({"play", "a.zef"}).status, 0);
    const Result late = Run({"play", "a.zef", "--simulate"});
    EXPECT_EQ(late.status, 0) << late.err;
    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind from position 0 checks that the version output starts with the program name.
    EXPECT_EQ(version.out.rfind("qarnix-cli ", 0), 0u);
}

// new refuses an existing file with exit 1 and leaves it unchanged, while --force replaces it and
// -q silences the confirmation. tones=64 makes the kept file differ from the defaults, so the
// final check proves it was rewritten.
TEST_F(Cli, NewDoesNotOverwriteWithoutForce) {
    const Result made = Run({"new", "keep.zef"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("wrote keep.zef"), std::string::npos) << made.out;
    ASSERT_EQ(Run({"set", "keep.zef", "tones=64"}).status, 0);
    const std::string before = ReadFile(dir + "keep.zef");
    const Result refused = Run({"new", "keep.zef"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(dir + "keep.zef"), before);
    const Result forced = Run({"new", "keep.zef", "--force", "-q"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_TRUE(forced.out.empty()) << forced.out;
    EXPECT_NE(ReadFile(dir + "keep.zef"), before);
}

// Every listed command must answer --help with exit 0 and a usage line. Running with no arguments
// at all exits 2.
TEST_F(Cli, EveryCommandHasHelp) {
    for (const char* command : {"new", "show", "set", "band", "connect", "detect", "ccdf", "export", "play", "correct",
                                "verify", "demo"}) {
        SCOPED_TRACE(command);
        const Result r = Run({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: qarnix-cli"), std::string::npos);
    }
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_EQ(Run({}).status, 2);
}

// On the simulated bench, the default addresses GPIB 0::19 and 0::18 answer, and moving the
// generator to 0::7 makes detect exit 1. connect --detect refuses an address that does not answer
// and names the model when one does.
TEST_F(Cli, DetectFindsTheBench) {
    ASSERT_EQ(Run({"new", "s.zef"}).status, 0);
    const Result r = Run({"detect", "s.zef"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "generator: VG300C at GPIB 0::19\nanalyzer:  QA7040 at GPIB 0::18\n");
    const Result moved = Run({"connect", "s.zef", "generator", "gpib", "0", "7"});
    ASSERT_EQ(moved.status, 0);
    EXPECT_EQ(moved.out, "s.zef: generator at GPIB 0::7\n");
    const Result lost = Run({"detect", "s.zef"});
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.out.find("generator: not found at GPIB 0::7: "), std::string::npos) << lost.out;
    const Result refused = Run({"connect", "s.zef", "generator", "gpib", "0", "5", "--detect"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the generator at GPIB 0::5 does not answer: "), std::string::npos) << refused.err;
    const Result found = Run({"connect", "s.zef", "generator", "gpib", "0", "19", "--detect"});
    EXPECT_EQ(found.out, "s.zef: generator at GPIB 0::19 (VG300C)\n");
}

// Without the simulated bench this machine has no instruments: every command that
// needs one says why it failed and where to go from here.
TEST_F(Cli, InstrumentFailuresShowTheirCauseAndAHint) {
    ASSERT_EQ(Run({"new", "s.zef", "-q"}).status, 0);
    // Cleared after new, so only the commands under test run without the simulated bench.
    simulate = false;
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"play", "s.zef"}, "play refused: the signal generator cannot be reached: GPIB0::19::INSTR: no GPIB interface"},
        {{"verify", "s.zef"}, "no GPIB interface"},
        {{"detect", "s.zef"}, "not every instrument answered"},
        {{"connect", "s.zef", "analyzer", "gpib", "1", "5", "--detect"},
         "the analyzer at GPIB 1::5 does not answer: GPIB1::5::INSTR: no GPIB interface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Every instrument failure must end with the same hint on stderr.
        EXPECT_NE(r.err.find("hint: --simulate runs on the simulated bench; orvane-bench-server"), std::string::npos)
            << r.err;
    }
    // detect still writes its per-instrument report to stdout when it fails, with the cause after
    // the address.
    EXPECT_NE(Run({"detect", "s.zef"}).out.find("generator: not found at GPIB 0::19: GPIB0::19::INSTR: no GPIB interface"),
              std::string::npos);
}

// Each successful change must print one confirmation line naming the file and the new values. -q
// must leave stdout empty.
TEST_F(Cli, SuccessfulCommandsSayWhatChangedUnlessQuiet) {
    ASSERT_EQ(Run({"new", "s.zef", "-q"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"set", "s.zef", "tones=4", "sa-detector=sample", "flatten=on"}, "s.zef: tones 4, sa-detector sample, flatten on\n"},
        {{"band", "add", "s.zef", "-3MHz", "3 MHz", "-65dBc"}, "s.zef: band 0: -3 MHz to 3 MHz at -65 dBc added\n"},
        {{"band", "edit", "s.zef", "0", "-2MHz", "3MHz", "-70"}, "s.zef: band 0: -2 MHz to 3 MHz at -70 dBc\n"},
        {{"band", "remove", "s.zef", "0"}, "s.zef: band 0: -2 MHz to 3 MHz at -70 dBc removed\n"},
        {{"connect", "s.zef", "analyzer", "lan", "sa.lab"}, "s.zef: analyzer at LAN sa.lab\n"},
        {{"play", "s.zef"}, "loaded \"Multitone\": 1 segment of 200 samples at 100 MHz sample rate; carrier 2 GHz at 0 dBm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
    const Result quiet = Run({"set", "s.zef", "tones=6", "-q"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    // Several phase sets play as a sequence; the confirmation says how it is built.
    ASSERT_EQ(Run({"set", "s.zef", "sets=3", "-q"}).status, 0);
    const Result sequence = Run({"play", "s.zef"});
    // Three phase sets must make play describe a sequence of three signal segments.
    EXPECT_NE(sequence.out.find("a sequence of 3 phase sets: 3 signal segments of"), std::string::npos) << sequence.out;
}

TEST_F(Cli, CarrierToneIsNamedAsItReads) {
    ASSERT_EQ(Run({"new", "s.zef", "-q"}).status, 0);
    // 8 tones: with the carrier tone the comb moves up half a spacing to put tone 3 on it.
    ASSERT_EQ(Run({"set", "s.zef", "carrier-tone=on", "-q"}).status, 0);
    // Tone 3 fills 6 columns and "0 Hz" is right-aligned in 14, so the line shows 11 spaces
    // between them. With the carrier tone off, no tone sits at 0 Hz and that spacing must not
    // appear.
    EXPECT_NE(Run({"show", "s.zef"}).out.find("     3           0 Hz"), std::string::npos);
    ASSERT_EQ(Run({"set", "s.zef", "carrier-tone=off", "-q"}).status, 0);
    const Result off = Run({"show", "s.zef", "--json"});
    EXPECT_NE(off.out.find("\"carrier_tone\": false"), std::string::npos) << off.out;
    EXPECT_EQ(Run({"show", "s.zef"}).out.find("           0 Hz"), std::string::npos);
    // The file's own name is still taken, meaning the same.
    const Result old = Run({"set", "s.zef", "hide-carrier=on"});
    // The old key is accepted and echoed under the current name carrier-tone.
    EXPECT_EQ(old.out, "s.zef: carrier-tone on\n");
}

TEST_F(Cli, SetupsPassThroughStdinAndStdout) {
    ASSERT_EQ(Run({"new", "s.zef", "-q"}).status, 0);
    // set - reads the setup from stdin and writes it to stdout; the confirmation goes to stderr.
    const Result piped = RunWithInput({"set", "-", "tones=12"}, ReadFile(dir + "s.zef"));
    ASSERT_EQ(piped.status, 0) << piped.err;
    // With "-", the confirmation is labelled "setup" and goes to stderr, which keeps stdout for
    // the setup itself.
    EXPECT_EQ(piped.err, "setup: tones 12\n");
    std::ofstream(dir + "piped.zef") << piped.out;
    EXPECT_NE(Run({"show", "piped.zef"}).out.find("tones        12 at"), std::string::npos);
    const Result shown = RunWithInput({"show", "-", "--json"}, piped.out);
    EXPECT_NE(shown.out.find("\"tone_count\": 12"), std::string::npos) << shown.err;
    const Result made = Run({"new", "-"});
    EXPECT_EQ(made.status, 0);
    // new - must print the same bytes that new s.zef wrote, so the default setup does not depend
    // on its destination.
    EXPECT_EQ(made.out, ReadFile(dir + "s.zef"));
    const Result junk = RunWithInput({"show", "-"}, "not a setup\n");
    EXPECT_EQ(junk.status, 1);
    // A setup read from stdin is named "stdin" in the error.
    EXPECT_NE(junk.err.find("stdin: cannot read this setup file"), std::string::npos) << junk.err;
}

TEST_F(Cli, CrestFactorIsShown) {
    ASSERT_EQ(Run({"new", "s.zef", "-q"}).status, 0);
    ASSERT_EQ(Run({"set", "s.zef", "sets=2", "-q"}).status, 0);
    const Result text = Run({"show", "s.zef"});
    EXPECT_NE(text.out.find("crest factor (PAPR) "), std::string::npos) << text.out;
    const Result json = Run({"show", "s.zef", "--json"});
    const size_t at = json.out.find("\"crest_factor_db\": [");
    ASSERT_NE(at, std::string::npos) << json.out;
    // Two sets, each a PAPR between 0 dB and 10 log10(8 tones) = 9.03 dB.
    double first = 0, second = 0;
    // sscanf returns the count of numbers parsed; 2 confirms the array opens with two values.
    ASSERT_EQ(std::sscanf(json.out.c_str() + at, "\"crest_factor_db\": [%lf, %lf]", &first, &second), 2);
    for (double papr : {first, second}) {
        EXPECT_GT(papr, 0.0);
        // The limit 9.04 leaves room above 9.03 dB for rounding.
        EXPECT_LE(papr, 9.04);
    }
    const Result ccdf = Run({"ccdf", "s.zef", "--set=all"});
    // The ccdf text must show the same values as the JSON, rounded to two decimals.
    EXPECT_NE(ccdf.out.find(Format2("crest factor (PAPR): set 1 %.2f dB, set 2 %.2f dB", first, second)),
              std::string::npos) << ccdf.out;
}

// --format takes a comma list, so sigmf and iq are written but csv is not. The sigmf data file
// must match the .iq file byte for byte: 800 bytes for 200 samples.
TEST_F(Cli, ExportWritesSigmf) {
    ASSERT_EQ(Run({"new", "s.zef", "-q"}).status, 0);
    ASSERT_EQ(Run({"set", "s.zef", "frequency=2.14GHz", "-q"}).status, 0);
    const Result r = Run({"export", "s.zef", "out", "--format=sigmf,iq"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string meta = ReadFile(dir + "out/Multitone_Signal.sigmf-meta");
    for (const char* text : {"\"core:datatype\": \"ci16_be\"", "\"core:sample_rate\": 100000000,",
                             "\"core:frequency\": 2140000000", "\"core:version\": \"1.0.0\""})
        EXPECT_NE(meta.find(text), std::string::npos) << text << "\n" << meta;
    EXPECT_EQ(ReadFile(dir + "out/Multitone_Signal.sigmf-data"), ReadFile(dir + "out/Multitone_Signal.iq"));
    EXPECT_EQ(ReadFile(dir + "out/Multitone_Signal.sigmf-data").size(), 200u * 4);
    struct stat st {};
    EXPECT_NE(::stat((dir + "out/Multitone_Signal.csv").c_str(), &st), 0);  // not asked for
}

}  // namespace
