// qarnix-cli: drives the multitone engine from the command line through its flat
// interface, as any client program would.
#include <cstdio>
#include <cstring>

#include "dravix/zef.h"

namespace {

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: qarnix-cli <command>\n"
                 "\n"
                 "commands:\n"
                 "  demo    build a new multitone setup and print its tones and CCDF\n");
}

// ZefOpen must come before any other call and ZefClose at the end. The tone phases shown use the
// second argument 0, while the CCDF is computed for set 1. The CCDF prints every tenth point, with
// x = j × increment in dB.
int Demo() {
    ZefOpen();
    ZefNewFile();
    std::printf("carrier %.6g Hz, power %.6g dBm, spacing %.6g Hz, %u tones, %u phase set(s)\n",
                ZefGetFrequency(), ZefGetPower(), ZefGetSpacing(), ZefGetNTones(), ZefGetNSets());
    std::printf("%6s %14s %9s %10s\n", "tone", "offset Hz", "power dB", "phase deg");
    for (uint32_t t = 0; t < ZefGetNTones(); ++t)
        std::printf("%6u %14.6g %9.2f %10.1f\n", t, ZefGetToneFrequency(t), ZefGetTonePower(t),
                    ZefGetTonePhase(t, 0));
    ZefCalculateCCDF(1);
    std::printf("\nCCDF of phase set 1 (probability of power at least x dB above average)\n");
    for (uint32_t j = 0; j < ZefGetCCDFLength(); j += 10)
        std::printf("%5.1f dB  %.6f\n", j * ZefGetCCDFIncrement(), ZefGetCCDFData(j));
    ZefClose();
    return 0;
}

}  // namespace

// Exit code 2 for a missing or unknown command, 0 for help.
int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintUsage(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "demo")) return Demo();
    std::fprintf(stderr, "qarnix-cli: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
