// "ccdf" and "export".
#include <sys/stat.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli.h"
#include "dravix/zef.h"
#include "orvisa_sim.h"

namespace qarnix_cli {

int CmdCcdf(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli ccdf FILE [--set=N|--set=all] [--csv]\n\n"
                    "Probability that the instantaneous power is at least x dB above the average, for 0 .. 15 dB.\n");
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
    for (uint32_t j = 0; j < ZefGetCCDFLength(); ++j)
        std::printf(csv ? "%.1f,%.8g\n" : "%6.1f  %.6f\n", j * ZefGetCCDFIncrement(), ZefGetCCDFData(j));
    return kOk;
}

int CmdExport(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli export FILE DIR\n\n"
                    "Writes every segment the generator receives for this setup, as DIR/NAME.iq (16-bit big-endian I\n"
                    "then Q, as sent) and DIR/NAME.csv (I and Q, full scale 1.0). The segments are taken from a Play on\n"
                    "the simulated bench.\n");
        return kOk;
    }
    const std::string dir = args.Word(1, "output folder");
    ::setenv("ORVISA_SIMULATION", "1", 1);
    Session session(args.Word(0, "setup file"));
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) throw Failure{dir + ": cannot create the folder"};
    // The bench's own addresses, and every signal segment sent on its own.
    ZefIOConfig bench{};
    bench.address.gpib.primary = 19;
    ZefSetSGIO(&bench);
    if (ZefGetNSets() > 1 && ZefGetMPSSignalRepetitions() < 2) ZefSetMPSSignalRepetitions(2);
    if (orvisa_sim_reset() != 0) throw Failure{std::string("no simulated bench: ") + orvisa_sim_error()};
    {
        std::vector<std::string> names;
        const std::string base = ZefGetWaveformName();
        if (ZefGetNSets() <= 1) {
            names.push_back(base + "_Signal");
        } else {
            for (unsigned s = 0; s < ZefGetNSets(); ++s) {
                names.push_back(base + Format("_Signal%03u", s));
                names.push_back(base + Format("_Switch%03u", s));
            }
        }
        RunQuietly("play");
        for (const std::string& name : names) {
            const int n = orvisa_sim_segment(name.c_str(), nullptr, 0);
            if (n < 0) throw Failure{name + ": the generator did not receive this segment"};
            std::vector<int16_t> iq(static_cast<size_t>(n) * 2);
            orvisa_sim_segment(name.c_str(), iq.data(), n);
            std::ofstream raw(dir + "/" + name + ".iq", std::ios::binary);
            std::ofstream csv(dir + "/" + name + ".csv");
            csv << "I,Q\n";
            for (size_t k = 0; k < iq.size(); k += 2) {
                for (int16_t v : {iq[k], iq[k + 1]}) {
                    const uint16_t u = static_cast<uint16_t>(v);
                    raw.put(static_cast<char>(u >> 8)).put(static_cast<char>(u & 0xFF));
                }
                csv << Format("%.8f,%.8f\n", iq[k] / 32767.0, iq[k + 1] / 32767.0);
            }
            if (!raw || !csv) throw Failure{dir + "/" + name + ": cannot write"};
            std::printf("%s: %d samples\n", name.c_str(), n);
        }
    }
    return kOk;
}

}  // namespace qarnix_cli
