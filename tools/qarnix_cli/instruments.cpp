// "band", "connect" and "detect".
#include <cstring>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {
namespace {

// The order check comes first, so reversed ends get their own message. The offsets are then
// limited to ± half the engine's maximum bandwidth, and the level to −90 to −50 dBc.
void CheckBand(double start, double stop, double level) {
    if (start > stop)
        throw UsageError{"band START " + Hz(start) + " must not be above STOP " + Hz(stop)};
    const double half = ZefGetBandwidthMax() / 2;
    CheckRange("band START", start, -half, half, Unit::kHz);
    CheckRange("band STOP", stop, -half, half, Unit::kHz);
    CheckRange("band LEVEL", level, -90, -50, Unit::kDbc);
}

// Indices are 0-based. With 2 bands, "2" gives "there is no band 2; the setup has 2 bands,
// numbered 0 to 1". An empty setup gets a message naming the action instead.
uint16_t BandIndex(const std::string& text, const char* action) {
    const long i = ParseLong(text, "the band INDEX");
    const long n = ZefGetBandCount();
    if (n == 0) throw UsageError{Format("the setup has no bands to %s", action)};
    if (i < 0 || i >= n)
        throw UsageError{Format("there is no band %ld; the setup has %ld band%s, numbered 0 to %ld", i, n, n == 1 ? "" : "s",
                                n - 1)};
    return static_cast<uint16_t>(i);
}

std::string BandText(uint16_t b) {
    double start = 0, stop = 0, level = 0;
    ZefGetBandInfo(b, &start, &stop, &level);
    return Format("band %u: %s to %s at %s", b, Hz(start).c_str(), Hz(stop).c_str(), Quantity(level, Unit::kDbc).c_str());
}

// Reads the board and primary address at words first and first+1; a secondary address at first+2
// is optional and defaults to 0. The board must be 0–8 and each address 0–31.
ZefIOConfig GpibRecord(const Args& args, size_t first) {
    const long board = ParseLong(args.Word(first, "GPIB board"), "the GPIB board");
    const long primary = ParseLong(args.Word(first + 1, "GPIB address"), "the GPIB address");
    const long secondary = args.words.size() > first + 2 ? ParseLong(args.words[first + 2], "the secondary address") : 0;
    CheckCount("GPIB board", board, 0, 8);
    CheckCount("GPIB address", primary, 0, 31);
    CheckCount("GPIB secondary address", secondary, 0, 31);
    ZefIOConfig c{};
    c.kind = ZefIOGPIB;
    c.address.gpib.board = static_cast<int16_t>(board);
    c.address.gpib.primary = static_cast<int16_t>(primary);
    c.address.gpib.secondary = static_cast<int16_t>(secondary);
    return c;
}

// A secondary address appears only when it is nonzero, as in "GPIB 0::19::2".
std::string Where(const ZefIOConfig& c) {
    if (c.kind == ZefIOLAN) return "LAN " + std::string(c.address.host);
    return Format("GPIB %d::%d%s", c.address.gpib.board, c.address.gpib.primary,
                  c.address.gpib.secondary ? Format("::%d", c.address.gpib.secondary).c_str() : "");
}

// Detects one instrument; "" when it answered, else why not.
std::string Detect(bool generator, const ZefIOConfig& c) {
    // When detection fails, the engine's own reason is used if it has one.
    if (generator ? ZefDetectSG(&c) : ZefDetectSA(&c)) return "";
    const std::string cause = EngineCause();
    return cause.empty() ? "no instrument answered" : cause;
}

}  // namespace

int CmdBand(const Args& args) {
    // With no words at all, usage is printed but the exit is kUsage, so scripts see an error.
    if (args.Has("--help") || args.words.empty()) {
        std::printf("usage: qarnix-cli band add FILE START STOP LEVEL\n"
                    "       qarnix-cli band add-default FILE LEVEL   (round the third-order products)\n"
                    "       qarnix-cli band edit FILE INDEX START STOP LEVEL\n"
                    "       qarnix-cli band remove FILE INDEX\n\n"
                    "START and STOP are offsets from the carrier (Hz, or with kHz, MHz, GHz: -3MHz), LEVEL the\n"
                    "required product level in dBc, -90 to -50.\n");
        return args.Has("--help") ? kOk : kUsage;
    }
    const std::string& action = args.words[0];
    const std::string path = args.Word(1, "setup file");
    Session session(path);
    std::string done;
    auto band = [&](size_t n, const char* what) { return ParseQuantity(args.Word(n, what), Unit::kHz, std::string("band ") + what); };
    auto level = [&](size_t n) { return ParseQuantity(args.Word(n, "LEVEL"), Unit::kDbc, "band LEVEL"); };
    if (action == "add") {
        const double start = band(2, "START"), stop = band(3, "STOP"), dbc = level(4);
        CheckBand(start, stop, dbc);
        ZefAddBand(start, stop, dbc);
        // Reports the band at the last index, count − 1, as the one just added.
        done = BandText(static_cast<uint16_t>(ZefGetBandCount() - 1)) + " added";
    } else if (action == "add-default") {
        const double dbc = level(2);
        CheckRange("band LEVEL", dbc, -90, -50, Unit::kDbc);
        // Spans from 2f0−f1 to 2f1−f0 around the outermost tones. Tones from −5 MHz to +5 MHz give
        // a band from −15 MHz to +15 MHz.
        const double f0 = ZefGetToneFrequency(0), f1 = ZefGetToneFrequency(ZefGetNTones() - 1);
        ZefAddBand(2 * f0 - f1, 2 * f1 - f0, dbc);
        done = BandText(static_cast<uint16_t>(ZefGetBandCount() - 1)) + " added";
    } else if (action == "edit") {
        const uint16_t i = BandIndex(args.Word(2, "INDEX"), "edit");
        const double start = band(3, "START"), stop = band(4, "STOP"), dbc = level(5);
        CheckBand(start, stop, dbc);
        ZefEditBand(i, start, stop, dbc);
        done = BandText(i);
    } else if (action == "remove") {
        const uint16_t i = BandIndex(args.Word(2, "INDEX"), "remove");
        // The text is built before removal, because the index no longer names that band
        // afterwards.
        done = BandText(i) + " removed";
        ZefRemoveBand(i);
    } else {
        throw UsageError{"unknown band action \"" + action + "\" (add, add-default, edit, remove)"};
    }
    // The setup is saved only after the action succeeded; "-" sends it to stdout, and Confirm then
    // moves to stderr.
    session.Save(path);
    Confirm(args, (path == "-" ? std::string("setup") : path) + ": " + done);
    return kOk;
}

int CmdConnect(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli connect FILE generator|analyzer gpib BOARD ADDRESS [SECONDARY] [--detect]\n"
                    "       qarnix-cli connect FILE generator|analyzer lan HOST [--detect]\n\n"
                    "Sets an instrument's connection; with --detect only when the instrument answers.\n");
        return kOk;
    }
    // All words are checked before the setup loads, so command line mistakes are reported as usage
    // errors first.
    const std::string path = args.Word(0, "setup file");
    const std::string& which = args.Word(1, "generator or analyzer");
    const std::string& kind = args.Word(2, "gpib or lan");
    if (which != "generator" && which != "analyzer") throw UsageError{"\"" + which + "\" is neither generator nor analyzer"};
    const bool generator = which == "generator";
    ZefIOConfig c{};
    if (kind == "gpib") {
        c = GpibRecord(args, 3);
    } else if (kind == "lan") {
        const std::string& host = args.Word(3, "HOST");
        // The host must leave room for the terminating zero in the buffer. Because c was
        // zero-initialised and strncpy copies at most size−1 bytes, the last byte stays zero.
        if (host.empty() || host.size() >= sizeof c.address.host)
            throw UsageError{"the host name must be 1 to 1023 characters"};
        c.kind = ZefIOLAN;
        std::strncpy(c.address.host, host.c_str(), sizeof c.address.host - 1);
    } else {
        throw UsageError{"\"" + kind + "\" is neither gpib nor lan"};
    }
    Session session(path);
    std::string model;
    // With --detect, the instrument is probed before anything changes. If it does not answer, the
    // Failure is thrown before Set and Save, so the file is left as it was.
    if (args.Has("--detect")) {
        const std::string why = Detect(generator, c);
        if (!why.empty())
            throw Failure{"the " + which + " at " + Where(c) + " does not answer: " + why + "\n" + InstrumentHint()};
        model = Format(" (%s)", generator ? ZefGetSGModel() : ZefGetSAModel());
    }
    if (generator)
        ZefSetSGIO(&c);
    else
        ZefSetSAIO(&c);
    session.Save(path);
    Confirm(args, (path == "-" ? std::string("setup") : path) + ": " + which + " at " + Where(c) + model);
    return kOk;
}

int CmdDetect(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli detect FILE\n\nAsks both configured instruments who they are.\n");
        return kOk;
    }
    Session session(args.Word(0, "setup file"));
    bool all = true;
    for (bool generator : {true, false}) {
        // The engine returns a copy that may be null when no connection is set. Its description
        // and detection result are taken before ZefFreeIOConfig releases it.
        ZefIOConfig* c = generator ? ZefGetSGIO() : ZefGetSAIO();
        const std::string where = c ? Where(*c) : "";
        const std::string why = c ? Detect(generator, *c) : "no connection is set";
        ZefFreeIOConfig(c);
        // The analyzer label has a trailing space so both labels line up.
        const char* label = generator ? "generator:" : "analyzer: ";
        if (why.empty())
            std::printf("%s %s at %s\n", label, generator ? ZefGetSGModel() : ZefGetSAModel(), where.c_str());
        else
            std::printf("%s not found%s: %s\n", label, where.empty() ? "" : (" at " + where).c_str(), why.c_str());
        all &= why.empty();
    }
    // Both instruments are reported before the command fails, so one missing instrument does not
    // hide the other's result.
    if (!all) throw Failure{"not every instrument answered\n" + InstrumentHint()};
    return kOk;
}

}  // namespace qarnix_cli
