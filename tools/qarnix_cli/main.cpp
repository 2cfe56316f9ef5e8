// qarnix-cli: the multitone engine from the command line, through its flat
// interface, as any client program would use it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "cli.h"

namespace {

using namespace qarnix_cli;

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: qarnix-cli [--simulate] COMMAND [ARGS] [--help]\n"
                 "\n"
                 "commands:\n"
                 "  new FILE                     write a new setup with the defaults\n"
                 "  show FILE [--json]           print a setup\n"
                 "  set FILE NAME=VALUE...       change settings (qarnix-cli set --help lists them)\n"
                 "  band add|add-default|edit|remove FILE ...   suppression bands\n"
                 "  connect FILE generator|analyzer gpib|lan ... [--detect]\n"
                 "  detect FILE                  identify both instruments\n"
                 "  ccdf FILE [--set=N|all] [--csv]\n"
                 "  export FILE DIR              the I/Q segments the generator receives\n"
                 "  play|correct|verify FILE [--save=PATH]   run an operation (Ctrl-C cancels)\n"
                 "  demo                         the main job on the simulated bench\n"
                 "\n"
                 "--simulate (or ORVISA_SIMULATION=1) runs against the simulated bench.\n"
                 "Exit status: 0 done, 1 the operation failed, 2 bad usage.\n");
}

Args Parse(int argc, char** argv, int first) {
    Args args;
    for (int k = first; k < argc; ++k) {
        const std::string a = argv[k];
        if (a.rfind("--", 0) == 0 && a.size() > 2) {
            const size_t eq = a.find('=');
            args.options[a.substr(0, eq)] = eq == std::string::npos ? "" : a.substr(eq + 1);
        } else {
            args.words.push_back(a);
        }
    }
    return args;
}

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
    while (first < argc && (!std::strcmp(argv[first], "--simulate") || !std::strcmp(argv[first], "--help") ||
                            !std::strcmp(argv[first], "-h"))) {
        if (!std::strcmp(argv[first], "--simulate")) {
            ::setenv("ORVISA_SIMULATION", "1", 1);
        } else {
            Usage(stdout);
            return kOk;
        }
        ++first;
    }
    if (first >= argc) {
        Usage(stderr);
        return kUsage;
    }
    const std::string command = argv[first];
    try {
        return Dispatch(command, Parse(argc, argv, first + 1));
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
