// "ccdf" and "export".
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {

int CmdCcdf(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli ccdf FILE [--set=N|--set=all] [--csv]\n\n"
                    "Probability that the instantaneous power is at least x dB above the average, from 0 dB up to\n"
                    "the first point where it reaches 0 (at most 15 dB).\n");
        return kOk;
    }
    Session session(args.Word(0, "setup file"));
    const std::string which = args.Option("--set", "1");
    int16_t set = -1;
    if (which != "all") {
        const long n = ParseLong(which, "--set");
        if (n < 1 || n > ZefGetNSets())
            throw UsageError{Format("%ld is an invalid phase set.\nValid range is from 1 through %u, or all.", n, ZefGetNSets())};
        set = static_cast<int16_t>(n);
    }
    ZefCalculateCCDF(set);
    const bool csv = args.Has("--csv");
    std::printf(csv ? "db,probability\n" : "%6s  %s\n", "dB", "probability");
    // Up to the first point where the curve reaches 0: the rest would all be 0.
    const uint32_t length = ZefGetCCDFLength();
    uint32_t last = 0;
    while (last + 1 < length && ZefGetCCDFData(last) > 0) ++last;
    for (uint32_t j = 0; j <= last && j < length; ++j)
        std::printf(csv ? "%.1f,%.8g\n" : "%6.1f  %.6f\n", j * ZefGetCCDFIncrement(), ZefGetCCDFData(j));
    return kOk;
}

namespace {

// A sample as the generator receives it: value x 32767 rounded half away from
// zero, in the 16-bit range.
int16_t ToSample(double v) {
    const double x = std::round(std::clamp(v, -1.0, 1.0) * 32767.0);
    return static_cast<int16_t>(x);
}

}  // namespace

int CmdExport(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli export FILE DIR\n\n"
                    "Writes every segment the generator receives for this setup, as DIR/NAME.iq (16-bit big-endian I\n"
                    "then Q, as sent) and DIR/NAME.csv (I and Q, full scale 1.0).\n");
        return kOk;
    }
    const std::string dir = args.Word(1, "output folder");
    Session session(args.Word(0, "setup file"));
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) throw Failure{dir + ": cannot create the folder"};
    const uint16_t sets = ZefGetNSets();
    for (uint16_t s = 0; s < sets; ++s) {
        for (bool isSwitch : {false, true}) {
            if (isSwitch && sets <= 1) continue;
            char name[64];
            ZefGetSegmentName(s, isSwitch, name, sizeof name);
            const uint32_t n = ZefGetSegment(s, isSwitch, nullptr, nullptr, nullptr, 0);
            std::vector<double> i(n), q(n);
            ZefGetSegment(s, isSwitch, i.data(), q.data(), nullptr, n);
            std::ofstream raw(dir + "/" + name + ".iq", std::ios::binary);
            std::ofstream csv(dir + "/" + name + ".csv");
            csv << "I,Q\n";
            for (uint32_t k = 0; k < n; ++k) {
                for (double v : {i[k], q[k]}) {
                    const uint16_t u = static_cast<uint16_t>(ToSample(v));
                    raw.put(static_cast<char>(u >> 8)).put(static_cast<char>(u & 0xFF));
                }
                csv << Format("%.8f,%.8f\n", i[k], q[k]);
            }
            raw.flush();
            csv.flush();
            if (!raw || !csv) throw Failure{dir + "/" + name + ": cannot write"};
            std::printf("%s: %u samples\n", name, n);
        }
    }
    return kOk;
}

}  // namespace qarnix_cli
