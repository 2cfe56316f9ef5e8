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

// The first ZefGetSegment call, with null buffers and length 0, only returns the sample count; the
// second fills the vectors. PAPR is the peak power over the mean power, computed as peak × n /
// sum. For example, powers 1, 1, 1, 4 give 4 × 4 / 7 → 3.68 dB.
double CrestFactorDb(uint16_t set) {
    const uint32_t n = ZefGetSegment(set, false, nullptr, nullptr, nullptr, 0);
    if (n == 0) return 0.0;
    std::vector<double> i(n), q(n);
    ZefGetSegment(set, false, i.data(), q.data(), nullptr, n);
    double peak = 0, sum = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const double p = i[k] * i[k] + q[k] * q[k];
        peak = std::max(peak, p);
        sum += p;
    }
    return sum > 0 ? 10.0 * std::log10(peak * n / sum) : 0.0;
}

// --set is 1-based and defaults to 1; "all" passes −1 to ZefCalculateCCDF.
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
    // In CSV mode the extra arguments are ignored by the plain header string.
    std::printf(csv ? "db,probability\n" : "%6s  %s\n", "dB", "probability");
    // Up to the first point where the curve reaches 0: the rest would all be 0.
    const uint32_t length = ZefGetCCDFLength();
    uint32_t last = 0;
    while (last + 1 < length && ZefGetCCDFData(last) > 0) ++last;
    for (uint32_t j = 0; j <= last && j < length; ++j)
        std::printf(csv ? "%.1f,%.8g\n" : "%6.1f  %.6f\n", j * ZefGetCCDFIncrement(), ZefGetCCDFData(j));
    if (!csv) {
        std::printf("\ncrest factor (PAPR):");
        // For one set, the loop runs once over its 0-based index set−1; for all sets, it runs from
        // 0 to NSets−1. Commas go only between entries, and numbers are printed 1-based.
        for (uint16_t s = set < 0 ? 0 : static_cast<uint16_t>(set - 1); s < (set < 0 ? ZefGetNSets() : set); ++s)
            std::printf("%s set %u %.2f dB", s && set < 0 ? "," : "", s + 1u, CrestFactorDb(s));
        std::printf("\n");
    }
    return kOk;
}

namespace {

// A sample as the generator receives it: value x 32767 rounded half away from
// zero, in the 16-bit range.
int16_t ToSample(double v) {
    // Clamps before scaling, so 1.0 gives 32767 and −1.0 gives −32767, and 0.5 rounds away from
    // zero to 16384. −32768 is never produced.
    const double x = std::round(std::clamp(v, -1.0, 1.0) * 32767.0);
    return static_cast<int16_t>(x);
}

}  // namespace

namespace {

struct Formats {
    bool iq = false, csv = false, sigmf = false;
};

// Splits on commas, and each piece must be a known name. An empty piece, from an empty list or a
// stray comma, is refused; repeats are accepted. "iq,csv" gives "iq" (start 3), then "csv" as
// comma clamps to 6, then start 7 ends the loop.
Formats ParseFormats(const std::string& list) {
    Formats f;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string word = list.substr(start, comma - start);
        if (word == "iq") f.iq = true;
        else if (word == "csv") f.csv = true;
        else if (word == "sigmf") f.sigmf = true;
        else throw UsageError{"\"" + word + "\" is not an export format (iq, csv, sigmf)"};
        start = comma + 1;
    }
    return f;
}

// The SigMF description of one segment as the generator receives it: complex
// 16-bit big-endian samples at the ARB sample rate, centred on the carrier.
std::string SigmfMeta(const std::string& name, bool isSwitch, uint16_t set) {
    // The sample rate is the reciprocal of the marker sample time, or 0 when that time is not
    // positive. The set is shown 1-based.
    const double sampleTime = ZefGetMarkerSampleTime();
    return Format("{\n"
                  "  \"global\": {\n"
                  "    \"core:datatype\": \"ci16_be\",\n"
                  "    \"core:sample_rate\": %.17g,\n"
                  "    \"core:version\": \"1.0.0\",\n"
                  "    \"core:num_channels\": 1,\n"
                  "    \"core:recorder\": \"qarnix-cli %s\",\n"
                  "    \"core:description\": %s\n"
                  "  },\n"
                  "  \"captures\": [\n"
                  "    {\"core:sample_start\": 0, \"core:frequency\": %.17g}\n"
                  "  ],\n"
                  "  \"annotations\": []\n"
                  "}\n",
                  sampleTime > 0 ? 1.0 / sampleTime : 0.0, QARNIX_VERSION,
                  JsonString(Format("%s: %s of phase set %u, %u tones %s apart, full scale 32767", name.c_str(),
                                    isSwitch ? "switch segment" : "signal segment", set + 1u, ZefGetNTones(),
                                    Hz(ZefGetSpacing()).c_str()))
                      .c_str(),
                  ZefGetFrequency());
}

// Flushes before checking the stream, so a write error that appears only on flush also becomes a
// Failure.
void WriteOrFail(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) throw Failure{path + ": cannot write"};
}

}  // namespace

// Formats are parsed before the setup loads, so a bad --format is a usage error even with a
// missing file.
int CmdExport(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli export FILE DIR [--format=iq,csv,sigmf]\n\n"
                    "Writes every segment the generator receives for this setup, in each format named (all by\n"
                    "default):\n"
                    "  iq     DIR/NAME.iq: 16-bit big-endian I then Q, as sent\n"
                    "  csv    DIR/NAME.csv: I and Q, full scale 1.0\n"
                    "  sigmf  DIR/NAME.sigmf-data and DIR/NAME.sigmf-meta (ci16_be, sample rate, carrier)\n");
        return kOk;
    }
    const std::string dir = args.Word(1, "output folder");
    const Formats formats = ParseFormats(args.Option("--format", "iq,csv,sigmf"));
    Session session(args.Word(0, "setup file"));
    // An existing folder is accepted; any other mkdir error stops the export.
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) throw Failure{dir + ": cannot create the folder"};
    const uint16_t sets = ZefGetNSets();
    for (uint16_t s = 0; s < sets; ++s) {
        for (bool isSwitch : {false, true}) {
            // Switch segments are exported only when there is more than one phase set.
            if (isSwitch && sets <= 1) continue;
            char name[64];
            ZefGetSegmentName(s, isSwitch, name, sizeof name);
            const uint32_t n = ZefGetSegment(s, isSwitch, nullptr, nullptr, nullptr, 0);
            std::vector<double> i(n), q(n);
            ZefGetSegment(s, isSwitch, i.data(), q.data(), nullptr, n);
            const std::string base = dir + "/" + name;
            std::string raw;
            raw.reserve(size_t(n) * 4);
            for (uint32_t k = 0; k < n; ++k) {
                for (double v : {i[k], q[k]}) {
                    const uint16_t u = static_cast<uint16_t>(ToSample(v));
                    raw += static_cast<char>(u >> 8);
                    raw += static_cast<char>(u & 0xFF);
                }
            }
            if (formats.iq) WriteOrFail(base + ".iq", raw);
            if (formats.sigmf) {
                // The SigMF data file holds the same bytes as the .iq file; only the meta file
                // adds context.
                WriteOrFail(base + ".sigmf-data", raw);
                WriteOrFail(base + ".sigmf-meta", SigmfMeta(name, isSwitch, s));
            }
            if (formats.csv) {
                std::string csv = "I,Q\n";
                // CSV keeps the engine's doubles unclamped and unscaled, at full scale 1.0.
                for (uint32_t k = 0; k < n; ++k) csv += Format("%.8f,%.8f\n", i[k], q[k]);
                WriteOrFail(base + ".csv", csv);
            }
            Confirm(args, Format("%s: %u samples", name, n));
        }
    }
    return kOk;
}

}  // namespace qarnix_cli
