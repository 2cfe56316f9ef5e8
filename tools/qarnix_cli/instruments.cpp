// "band", "connect" and "detect".
#include <cstring>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {
namespace {

// The band checks of the automation server, in its order.
void CheckBand(const char* method, double start, double stop, double level) {
    const bool edit = std::strcmp(method, "BandEdit") == 0;
    if (start > stop) throw UsageError{Format("Start frequency must be less than the stop frequency in %s.", method)};
    const double half = ZefGetBandwidthMax() / 2;
    const char* startText = edit ? "%.0f is an invalid value for start frequency in the method BandEdit. \nValid range is from %.0f through %.0f."
                                 : "%f is an invalid value for start frequency in the method BandAdd.\nValid range is from %.0f through %.0f.";
    const char* stopText = edit ? "%.0f is an invalid value for stop frequency in the method BandEdit. \nValid range is from %.0f through %.0f."
                                : "%f is an invalid value for stop frequency in the method BandAdd.\nValid range is from %.0f through %.0f.";
    if (start < -half || start > half) throw UsageError{Format(startText, start, -half, half)};
    if (stop < -half || stop > half) throw UsageError{Format(stopText, stop, -half, half)};
    if (level < -90 || level > -50)
        throw UsageError{Format("%f is an invalid value for product level in the method %s. \nValid range is from -90 through -50.", level, method)};
}

uint16_t BandIndex(const std::string& text, const char* method, const char* noBands) {
    const long i = ParseLong(text, "the band index");
    const long n = ZefGetBandCount();
    if (n == 0) throw UsageError{noBands};
    if (i < 0 || i >= n)
        throw UsageError{Format("%ld is an invalid value for band index in the method %s.\nValid range is from 0 through "
                                "(number of bands - 1). \nThere is/are currently %ld band(s).", i, method, n)};
    return static_cast<uint16_t>(i);
}

ZefIOConfig GpibRecord(const Args& args, size_t first, const char* method) {
    const long board = ParseLong(args.Word(first, "GPIB board"), "the board");
    const long primary = ParseLong(args.Word(first + 1, "GPIB address"), "the primary address");
    const long secondary = args.words.size() > first + 2 ? ParseLong(args.words[first + 2], "the secondary address") : 0;
    if (board < 0 || board > 8)
        throw UsageError{Format("%ld is an invalid value for board in the method %s.\nValid range is from 0 through 8.", board, method)};
    if (primary < 0 || primary > 31)
        throw UsageError{Format("%ld is an invalid value for the primary address in the method %s.\nValid range is from 0 through 31.", primary, method)};
    if (secondary < 0 || secondary > 31)
        throw UsageError{Format("%ld is an invalid value for the secondary address in the method %s.\nValid range is from 0 through 31.", secondary, method)};
    ZefIOConfig c{};
    c.kind = ZefIOGPIB;
    c.address.gpib.board = static_cast<int16_t>(board);
    c.address.gpib.primary = static_cast<int16_t>(primary);
    c.address.gpib.secondary = static_cast<int16_t>(secondary);
    return c;
}

}  // namespace

int CmdBand(const Args& args) {
    if (args.Has("--help") || args.words.empty()) {
        std::printf("usage: qarnix-cli band add FILE START STOP LEVEL\n"
                    "       qarnix-cli band add-default FILE LEVEL   (round the third-order products)\n"
                    "       qarnix-cli band edit FILE INDEX START STOP LEVEL\n"
                    "       qarnix-cli band remove FILE INDEX\n\n"
                    "START and STOP are offsets from the carrier in Hz, LEVEL the required product level in dBc.\n");
        return args.Has("--help") ? kOk : kUsage;
    }
    const std::string& action = args.words[0];
    const std::string path = args.Word(1, "setup file");
    Session session(path);
    if (action == "add") {
        const double start = ParseDouble(args.Word(2, "START"), "START"), stop = ParseDouble(args.Word(3, "STOP"), "STOP");
        const double level = ParseDouble(args.Word(4, "LEVEL"), "LEVEL");
        CheckBand("BandAdd", start, stop, level);
        ZefAddBand(start, stop, level);
    } else if (action == "add-default") {
        const double level = ParseDouble(args.Word(2, "LEVEL"), "LEVEL");
        if (level < -90 || level > -50)
            throw UsageError{Format("%f is an invalid value for product level in the method BandAddDefault. \nValid range is from -90 through -50.", level)};
        const double f0 = ZefGetToneFrequency(0), f1 = ZefGetToneFrequency(ZefGetNTones() - 1);
        ZefAddBand(2 * f0 - f1, 2 * f1 - f0, level);
    } else if (action == "edit") {
        if (ZefGetBandCount() == 0) throw UsageError{"There are no bands to edit"};
        const double start = ParseDouble(args.Word(3, "START"), "START"), stop = ParseDouble(args.Word(4, "STOP"), "STOP");
        const double level = ParseDouble(args.Word(5, "LEVEL"), "LEVEL");
        if (start > stop) throw UsageError{"Start frequency must be less than the stop frequency in BandEdit."};
        const uint16_t i = BandIndex(args.Word(2, "INDEX"), "BandEdit", "There are no bands to edit");
        CheckBand("BandEdit", start, stop, level);
        ZefEditBand(i, start, stop, level);
    } else if (action == "remove") {
        ZefRemoveBand(BandIndex(args.Word(2, "INDEX"), "BandRemove", "There are no bands to remove"));
    } else {
        throw UsageError{"unknown band action \"" + action + "\" (add, add-default, edit, remove)"};
    }
    session.Save(path);
    return kOk;
}

int CmdConnect(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli connect FILE generator|analyzer gpib BOARD ADDRESS [SECONDARY] [--detect]\n"
                    "       qarnix-cli connect FILE generator|analyzer lan HOST [--detect]\n\n"
                    "Sets an instrument's connection; with --detect only when the instrument answers.\n");
        return kOk;
    }
    const std::string path = args.Word(0, "setup file");
    const std::string& which = args.Word(1, "generator or analyzer");
    const std::string& kind = args.Word(2, "gpib or lan");
    if (which != "generator" && which != "analyzer") throw UsageError{"\"" + which + "\" is neither generator nor analyzer"};
    const bool generator = which == "generator";
    Session session(path);
    ZefIOConfig c{};
    std::string described;
    if (kind == "gpib") {
        c = GpibRecord(args, 3, generator ? "SGGPIBPropertiesSet" : "SAGPIBPropertiesSet");
        described = Format("GPIB%d::%d", c.address.gpib.board, c.address.gpib.primary);
    } else if (kind == "lan") {
        const std::string& host = args.Word(3, "HOST");
        if (host.empty() || host.size() >= sizeof c.address.host) throw UsageError{"the host name must be 1 to 1023 characters"};
        c.kind = ZefIOLAN;
        std::strncpy(c.address.host, host.c_str(), sizeof c.address.host - 1);
        described = host;
    } else {
        throw UsageError{"\"" + kind + "\" is neither gpib nor lan"};
    }
    if (args.Has("--detect") && !(generator ? ZefDetectSG(&c) : ZefDetectSA(&c))) {
        throw Failure{Format("%s is an invalid address in the method %s.  Unable to establish a connection", described.c_str(),
                             generator ? (kind == "lan" ? "SGTCPIPPropertiesSet" : "SGGPIBPropertiesSet")
                                       : (kind == "lan" ? "SATCPIPPropertiesSet" : "SAGPIBPropertiesSet"))};
    }
    if (generator)
        ZefSetSGIO(&c);
    else
        ZefSetSAIO(&c);
    session.Save(path);
    return kOk;
}

int CmdDetect(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli detect FILE\n\nAsks both configured instruments who they are.\n");
        return kOk;
    }
    Session session(args.Word(0, "setup file"));
    ZefIOConfig* sg = ZefGetSGIO();
    ZefIOConfig* sa = ZefGetSAIO();
    const bool haveSg = sg && ZefDetectSG(sg);
    const bool haveSa = sa && ZefDetectSA(sa);
    ZefFreeIOConfig(sg);
    ZefFreeIOConfig(sa);
    std::printf("generator: %s\n", haveSg ? ZefGetSGModel() : "not found");
    std::printf("analyzer:  %s\n", haveSa ? ZefGetSAModel() : "not found");
    if (!haveSg || !haveSa) throw Failure{"not every instrument answered"};
    return kOk;
}

}  // namespace qarnix_cli
