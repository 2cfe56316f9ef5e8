// qarnix-cli: the multitone engine from the command line, through its flat
// interface, as any client program would use it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <exception>
#include <string>

#include "cli.h"

namespace {

using namespace qarnix_cli;

// Writes the whole help text to the given stream: stdout when help is asked for, stderr alongside
// a usage error.
void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: qarnix-cli [--simulate] [-q] COMMAND [ARGS] [--help]\n"
                 "\n"
                 "commands:\n"
                 "  new FILE [--force]           write a new setup with the defaults (--force replaces a file)\n"
                 "  show FILE [--json]           print a setup\n"
                 "  set FILE NAME=VALUE...       change settings (qarnix-cli set --help lists them)\n"
                 "  band add|add-default|edit|remove FILE ...   suppression bands\n"
                 "  connect FILE generator|analyzer gpib|lan ... [--detect]\n"
                 "  detect FILE                  identify both instruments\n"
                 "  ccdf FILE [--set=N|all] [--csv]\n"
                 "  export FILE DIR [--format=]  the I/Q segments the generator receives (iq, csv, SigMF)\n"
                 "  play|correct|verify FILE [--save=PATH]   run an operation (Ctrl-C cancels)\n"
                 "  demo                         the main job on the simulated bench\n"
                 "\n"
                 "FILE \"-\" reads the setup from stdin (and writes it to stdout where it is saved).\n"
                 "--simulate (or ORVISA_SIMULATION=1) runs against the simulated bench; -q keeps\n"
                 "successful commands quiet; --version prints the version. Options may stand anywhere.\n"
                 "Exit status: 0 done, 1 the operation failed, 2 bad usage, 3 a product above its level.\n");
}

// The options each command takes besides --help and -q/--quiet.
const std::map<std::string, std::set<std::string>> kCommandOptions = {
    {"new", {"--force"}},   {"show", {"--json"}},          {"set", {}},           {"band", {}},
    {"connect", {"--detect"}}, {"detect", {}},             {"ccdf", {"--set", "--csv"}}, {"export", {"--format"}},
    {"play", {"--save"}},   {"correct", {"--save", "--json"}}, {"verify", {"--save", "--json"}}, {"demo", {}},
};

// The words and options after the command. Global options may stand anywhere;
// an option the command does not take is refused rather than ignored.
Args Parse(const std::string& command, int argc, char** argv, int first) {
    Args args;
    // A command with no entry in the table has its options accepted unchecked here; Dispatch then
    // refuses the command itself.
    const auto known = kCommandOptions.find(command);
    for (int k = first; k < argc; ++k) {
        std::string a = argv[k];
        // --simulate counts after the command too: it sets the variable for the whole process and
        // never reaches the command's options.
        if (a == "--simulate") {
            ::setenv("ORVISA_SIMULATION", "1", 1);
            continue;
        }
        // Short forms become their long names before the check, so -q and --quiet end up on the
        // same key.
        if (a == "-q") a = "--quiet";
        if (a == "-h") a = "--help";
        // Only text that starts with two dashes and has more after them is an option; "-", "--"
        // and other single-dash words stay words, which keeps "-" usable as FILE.
        if (a.rfind("--", 0) == 0 && a.size() > 2) {
            const size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            if (name != "--help" && name != "--quiet" && known != kCommandOptions.end() &&
                !known->second.count(name))
                throw UsageError{"unknown option \"" + name + "\" (qarnix-cli " + command +
                                 " --help lists what it takes)"};
            // The text after the first '=' is the value: "--save=out.zef" stores "--save" with
            // "out.zef", and a bare "--json" stores an empty value. A repeated option keeps its
            // last value.
            args.options[name] = eq == std::string::npos ? "" : a.substr(eq + 1);
        } else {
            args.words.push_back(a);
        }
    }
    return args;
}

// Matches the command by its exact name; play, correct and verify share one handler that is passed
// the command name.
int Dispatch(const std::string& command, const Args& args) {
    if (command == "new") return CmdNew(args);
    if (command == "show") return CmdShow(args);
    if (command == "set") return CmdSet(args);
    if (command == "band") return CmdBand(args);
    if (command == "connect") return CmdConnect(args);
    if (command == "detect") return CmdDetect(args);
    if (command == "ccdf") return CmdCcdf(args);
    if (command == "export") return CmdExport(args);
    if (command == "play" || command == "correct" || command == "verify") return CmdRun(command, args);
    if (command == "demo") return CmdDemo(args);
    throw UsageError{"unknown command \"" + command + "\""};
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    // Options before the command: --version and --help print and end at once, -q and --quiet pass,
    // and anything else is a usage error. The first word not starting with '-' is the command.
    while (first < argc && argv[first][0] == '-') {
        if (!std::strcmp(argv[first], "--simulate")) {
            ::setenv("ORVISA_SIMULATION", "1", 1);
        } else if (!std::strcmp(argv[first], "--version")) {
            std::printf("qarnix-cli %s\n", QARNIX_VERSION);
            return kOk;
        } else if (!std::strcmp(argv[first], "--help") || !std::strcmp(argv[first], "-h")) {
            Usage(stdout);
            return kOk;
        } else if (std::strcmp(argv[first], "-q") && std::strcmp(argv[first], "--quiet")) {
            std::fprintf(stderr, "qarnix-cli: unknown option \"%s\"\n", argv[first]);
            Usage(stderr);
            return kUsage;
        }
        ++first;
    }
    // A -q before the command counts as the command's own.
    bool quiet = false;
    for (int k = 1; k < first; ++k) quiet |= !std::strcmp(argv[k], "-q") || !std::strcmp(argv[k], "--quiet");
    // Options with no command after them are bad usage.
    if (first >= argc) {
        Usage(stderr);
        return kUsage;
    }
    const std::string command = argv[first];
    // The exception type sets the exit status: UsageError gives kUsage, while Failure and any
    // other std::exception give kFailed. Each message is printed with the command name in front.
    try {
        Args args = Parse(command, argc, argv, first + 1);
        if (quiet) args.options["--quiet"] = "";
        return Dispatch(command, args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "qarnix-cli %s: %s\n", command.c_str(), e.message.c_str());
        return kUsage;
    } catch (const Failure& e) {
        std::fprintf(stderr, "qarnix-cli %s: %s\n", command.c_str(), e.message.c_str());
        return kFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qarnix-cli %s: %s\n", command.c_str(), e.what());
        return kFailed;
    }
}
