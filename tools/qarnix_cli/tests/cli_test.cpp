// qarnix-cli run as a user runs it: a subprocess, its output and exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ::testing::TempDir() + "cli-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        ::mkdir(dir.c_str(), 0755);
    }

    // Runs qarnix-cli with the simulated bench; `interruptAfter` sends Ctrl-C.
    Result Run(std::vector<std::string> args, int interruptAfterMs = -1) {
        const std::string out = dir + "stdout", err = dir + "stderr";
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (simulate) ::setenv("ORVISA_SIMULATION", "1", 1);
            else ::unsetenv("ORVISA_SIMULATION");
            ::chdir(dir.c_str());
            ::freopen(out.c_str(), "w", stdout);
            ::freopen(err.c_str(), "w", stderr);
            std::vector<char*> argv{const_cast<char*>(QARNIX_CLI)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(QARNIX_CLI, argv.data());
            ::_exit(127);
        }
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

TEST_F(Cli, MainJobBringsEveryProductToItsLevel) {
    const Result r = Run({"demo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("every product at or below its required level"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ABOVE"), std::string::npos);
    EXPECT_NE(r.out.find("== verify (after correction)"), std::string::npos);
}

TEST_F(Cli, BadValuesAreRefusedWithTheirMessage) {
    ASSERT_EQ(Run({"new", "s.zef"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"set", "s.zef", "tones=5000"},
         "5000 is an invalid value for property ToneCount.\nValid range is from 2 through 1024."},
        {{"set", "s.zef", "spacing=10"},
         "10 is an invalid value for property ToneSpacing.\nValid range is from 1000 through 50000000."},
        {{"set", "s.zef", "tone-power:3=-60"},
         "-60.000000 is an invalid value for power in the property TonePower. \nValid range is from -50 through 0."},
        {{"set", "s.zef", "tone-enable:8=on"},
         "8 is an invalid value for property ToneEnable.\nValid range is from 0 through (number of tones - 1). \n"
         "There is/are currently 8 tone(s)."},
        {{"set", "s.zef", "phase-distribution=4"},
         "4 is an invalid value for property PhaseDistribution.\nValid range is Constant, Random, or Parabolic (1, 2, or 3)."},
        {{"set", "s.zef", "sa-averages=17"},
         "17 is an invalid value the property SAAverages.\nValid range is from 0 through 16."},
        {{"set", "s.zef", "power=abc"}, "\"abc\" is not a number for power"},
        {{"set", "s.zef", "colour=red"}, "unknown setting \"colour\""},
        {{"band", "add", "s.zef", "6e6", "5e6", "-60"}, "Start frequency must be less than the stop frequency in BandAdd."},
        {{"band", "add", "s.zef", "1e6", "2e6", "-40"},
         "-40.000000 is an invalid value for product level in the method BandAdd. \nValid range is from -90 through -50."},
        {{"band", "remove", "s.zef", "0"}, "There are no bands to remove"},
        {{"connect", "s.zef", "generator", "gpib", "9", "19"},
         "9 is an invalid value for board in the method SGGPIBPropertiesSet.\nValid range is from 0 through 8."},
        {{"ccdf", "s.zef", "--set=3"}, "3 is an invalid phase set."},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"show"}, "missing setup file"},
    };
    const std::string before = ReadFile(dir + "s.zef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(ReadFile(dir + "s.zef"), before);  // nothing refused was saved
}

TEST_F(Cli, MissingOrBadFilesFailTheOperation) {
    Result r = Run({"show", "missing.zef"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.zef: cannot read this setup file"), std::string::npos) << r.err;
    std::ofstream(dir + "junk.zef") << "not a setup\n";
    r = Run({"play", "junk.zef"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("junk.zef"), std::string::npos);
}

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
    EXPECT_NE(text.out.find("analyzer     LAN sa.lab"), std::string::npos) << text.out;
}

TEST_F(Cli, CcdfAndExport) {
    ASSERT_EQ(Run({"new", "s.zef"}).status, 0);
    const Result csv = Run({"ccdf", "s.zef", "--csv"});
    ASSERT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out.substr(0, 15), "db,probability\n");
    // The rows end at the first zero probability: one zero row, none after it.
    std::vector<std::string> lines;
    std::istringstream text(csv.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_LT(lines.size(), 152u);
    EXPECT_EQ(lines.back().substr(lines.back().find(',')), ",0");
    EXPECT_NE(lines[lines.size() - 2].substr(lines[lines.size() - 2].find(',')), ",0");
    ASSERT_EQ(Run({"set", "s.zef", "sets=2"}).status, 0);
    const Result exported = Run({"export", "s.zef", "segments"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    struct stat st {};
    ASSERT_EQ(::stat((dir + "segments/Multitone_Signal001.iq").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 800);  // 200 samples, 4 bytes each
    ASSERT_EQ(::stat((dir + "segments/Multitone_Switch000.iq").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4 * (200 + 2000));  // the signal joined to its 2000-sample transition
    const std::string table = ReadFile(dir + "segments/Multitone_Signal000.csv");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 201);
}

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

TEST_F(Cli, FrequenciesReadInEngineeringUnits) {
    ASSERT_EQ(Run({"new", "u.zef", "-q"}).status, 0);
    ASSERT_EQ(Run({"set", "u.zef", "spacing=100e3", "frequency=2.14e9"}).status, 0);
    const Result shown = Run({"show", "u.zef"});
    for (const char* text : {"carrier      2.14 GHz", "at 100 kHz spacing", "sample rate", "-300 kHz"})
        EXPECT_NE(shown.out.find(text), std::string::npos) << text << "\n" << shown.out;
    EXPECT_EQ(shown.out.find("e+0"), std::string::npos) << shown.out;  // no raw exponents
}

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
    EXPECT_NE(Run({"play", "a.zef"}).status, 0);
    const Result late = Run({"play", "a.zef", "--simulate"});
    EXPECT_EQ(late.status, 0) << late.err;
    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("qarnix-cli ", 0), 0u);
}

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

TEST_F(Cli, DetectFindsTheBench) {
    ASSERT_EQ(Run({"new", "s.zef"}).status, 0);
    const Result r = Run({"detect", "s.zef"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "generator: VG300C\nanalyzer:  QA7040\n");
    ASSERT_EQ(Run({"connect", "s.zef", "generator", "gpib", "0", "7"}).status, 0);
    EXPECT_EQ(Run({"detect", "s.zef"}).status, 1);
    const Result refused = Run({"connect", "s.zef", "generator", "gpib", "0", "5", "--detect"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Unable to establish a connection"), std::string::npos);
}

}  // namespace
