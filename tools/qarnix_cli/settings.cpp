// "set": every setting of the flat interface, with the ranges and messages of
// the automation server's properties.
#include <algorithm>
#include <cstring>
#include <functional>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {
namespace {

[[noreturn]] void Refuse(const std::string& message) { throw UsageError{message}; }

long ToneIndex(const std::string& text, const char* property) {
    const long i = ParseLong(text, std::string("the tone index of ") + property);
    const long n = static_cast<long>(ZefGetNTones());
    if (i < 0 || i >= n)
        Refuse(Format("%ld is an invalid value for property %s.\nValid range is from 0 through (number of tones - 1). "
                      "\nThere is/are currently %ld tone(s).",
                      i, property, n));
    return i;
}

// A named choice or its automation number (1-based); returns the engine value.
int32_t Choice(const std::string& text, const std::vector<std::string>& names, const std::string& message) {
    for (size_t k = 0; k < names.size(); ++k)
        if (text == names[k]) return static_cast<int32_t>(k);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0' && v >= 1 && v <= static_cast<long>(names.size())) return static_cast<int32_t>(v - 1);
    Refuse(Format(message.c_str(), static_cast<int>(std::strtol(text.c_str(), nullptr, 10))));
}

void Range(double v, double lo, double hi, const std::string& message) {
    if (v < lo || v > hi) Refuse(message);
}

struct Setting {
    const char* name;
    const char* help;
    std::function<void(const std::string& key, const std::string& value)> apply;
};

std::string Suffix(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos ? "" : key.substr(colon + 1);
}

const std::vector<Setting>& Settings() {
    static const std::vector<Setting> settings = {
        {"tones", "number of tones, 2 .. 1024",
         [](const std::string&, const std::string& v) {
             const long n = ParseLong(v, "tones");
             Range(n, 2, 1024, Format("%ld is an invalid value for property ToneCount.\nValid range is from 2 through %d.", n, 1024));
             ZefSetNTones(static_cast<uint32_t>(n));
         }},
        {"spacing", "tone spacing, Hz",
         [](const std::string&, const std::string& v) {
             const double s = ParseDouble(v, "spacing");
             Range(s, 1000, ZefGetSpacingMax(),
                   Format("%.0f is an invalid value for property ToneSpacing.\nValid range is from %.0f through %.0f.", s,
                          1000.0, ZefGetSpacingMax()));
             ZefSetSpacing(s);
         }},
        {"hide-carrier", "on: always place a tone on the carrier",
         [](const std::string&, const std::string& v) { ZefSetHideCarrier(ParseBool(v, "hide-carrier")); }},
        {"phase-distribution", "constant, random or parabolic (1, 2 or 3)",
         [](const std::string&, const std::string& v) {
             ZefSetPhaseDistribution(Choice(v, {"constant", "random", "parabolic"},
                                            "%d is an invalid value for property PhaseDistribution.\nValid range is "
                                            "Constant, Random, or Parabolic (1, 2, or 3)."));
         }},
        {"phase-value", "phase of every tone under constant, degrees",
         [](const std::string&, const std::string& v) { ZefSetPhaseValue(ParseDouble(v, "phase-value")); }},
        {"phase-seed", "seed of the random phases, 0 or more",
         [](const std::string&, const std::string& v) {
             const long s = ParseLong(v, "phase-seed");
             if (s < 0) Refuse(Format("%ld is an invalid value for property PhaseSeed.\nValid range is any positive integer.", s));
             ZefSetPhaseSeed(static_cast<int32_t>(s));
         }},
        {"tone-enable:I", "tone I on or off",
         [](const std::string& k, const std::string& v) {
             const long i = ToneIndex(Suffix(k), "ToneEnable");
             ZefSetToneEnable(static_cast<uint32_t>(i), static_cast<uint32_t>(i), ParseBool(v, k));
         }},
        {"tone-power:I", "power of tone I, dB, -50 .. 0",
         [](const std::string& k, const std::string& v) {
             const long i = ToneIndex(Suffix(k), "TonePower");
             const double p = ParseDouble(v, k);
             Range(p, -50, 0, Format("%f is an invalid value for power in the property TonePower. \nValid range is from -50 through 0.", p));
             ZefSetTonePower(static_cast<uint32_t>(i), p);
         }},
        {"tone-phase:I", "phase of tone I in the first phase set, degrees",
         [](const std::string& k, const std::string& v) {
             const std::string rest = Suffix(k);
             const std::string index = rest.substr(0, rest.find(':'));
             const long i = ParseLong(index, "the tone index of TonePhase");
             const long n = static_cast<long>(ZefGetNTones());
             if (i < 0 || i >= n)
                 Refuse(Format("%ld is an invalid value for tone index in the property TonePhase.\nValid range is from 0 "
                               "through (number of tones - 1). \nThere is/are currently %ld tone(s).", i, n));
             if (rest.find(':') != std::string::npos) {
                 const long set = ParseLong(rest.substr(rest.find(':') + 1), "the set index of TonePhase");
                 if (set != 0)
                     Refuse(Format("%ld is an invalid value for set index in the property TonePhase.\nThe valid value "
                                   "should be 0 which references the first phase set.", set));
             }
             ZefSetTonePhase(static_cast<uint32_t>(i), 0, ParseDouble(v, k));
         }},
        {"sets", "number of phase sets, 1 .. 100",
         [](const std::string&, const std::string& v) {
             const long n = ParseLong(v, "sets");
             Range(n, 1, ZefGetNSetsMax(), Format("%ld is an invalid value for the number of phase sets.\nValid range is from 1 through %d.", n, ZefGetNSetsMax()));
             ZefSetNSets(static_cast<uint16_t>(n));
         }},
        {"repetitions", "repetitions of each set's signal in the sequence",
         [](const std::string&, const std::string& v) {
             const long n = ParseLong(v, "repetitions");
             Range(n, ZefGetMPSSignalRepetitionsMin(), ZefGetMPSSignalRepetitionsMax(),
                   Format("%ld is an invalid value for the signal repetitions.\nValid range is from %.0f through %.0f.", n,
                          ZefGetMPSSignalRepetitionsMin(), ZefGetMPSSignalRepetitionsMax()));
             ZefSetMPSSignalRepetitions(static_cast<uint32_t>(n));
         }},
        {"switch-blocks", "length of the transition between sets, blocks of 2 samples",
         [](const std::string&, const std::string& v) {
             const long n = ParseLong(v, "switch-blocks");
             Range(n, ZefGetMPSSwitchBlocksMin(), ZefGetMPSSwitchBlocksMax(),
                   Format("%ld is an invalid value for the switch blocks.\nValid range is from %.0f through %.0f.", n,
                          ZefGetMPSSwitchBlocksMin(), ZefGetMPSSwitchBlocksMax()));
             ZefSetMPSSwitchBlocks(static_cast<uint32_t>(n));
         }},
        {"marker-length", "marked samples",
         [](const std::string&, const std::string& v) {
             const long n = ParseLong(v, "marker-length");
             const long max = static_cast<long>(ZefGetMarkerMax());
             Range(n, 0, max, Format("%ld is an invalid value the property MarkerLength.\nValid range is from 0 through %ld.", n, max));
             ZefSetMarkerLength(static_cast<uint32_t>(n));
         }},
        {"marker-start", "first marked sample",
         [](const std::string&, const std::string& v) {
             const long n = ParseLong(v, "marker-start");
             const long bound = static_cast<long>(ZefGetMarkerMax()) - static_cast<long>(ZefGetMarkerLength()) - 1;
             Range(n, 0, bound, Format("%ld is an invalid value for property MarkerStart.\nValid range is from 0 through %ld.", n, bound));
             ZefSetMarkerStart(static_cast<uint32_t>(n));
         }},
        {"frequency", "carrier frequency, Hz",
         [](const std::string&, const std::string& v) {
             const double f = ParseDouble(v, "frequency");
             Range(f, ZefGetFrequencyMin(), ZefGetFrequencyMax(),
                   Format("%f is an invalid value for property Frequency.\nValid range is from %.0f through %.0f.", f,
                          ZefGetFrequencyMin(), ZefGetFrequencyMax()));
             ZefSetFrequency(f);
         }},
        {"power", "generator power, dBm",
         [](const std::string&, const std::string& v) {
             const double p = ParseDouble(v, "power");
             Range(p, ZefGetPowerMin(), ZefGetPowerMax(),
                   Format("%f is an invalid value for property Power.\nValid range is from %.0f through %.0f.", p,
                          ZefGetPowerMin(), ZefGetPowerMax()));
             ZefSetPower(p);
         }},
        {"offset-frequency", "frequency offset of the device (added when tuning the analyzer), Hz",
         [](const std::string&, const std::string& v) { ZefSetOffsetFrequency(ParseDouble(v, "offset-frequency")); }},
        {"offset-power", "power offset, dB",
         [](const std::string&, const std::string& v) { ZefSetOffsetPower(ParseDouble(v, "offset-power")); }},
        {"waveform-name", "base name of the segments on the generator",
         [](const std::string&, const std::string& v) {
             if (v.empty()) Refuse("the waveform name cannot be empty");
             ZefSetWaveformName(v.c_str());
         }},
        {"flatten", "on: level the tone powers before correcting",
         [](const std::string&, const std::string& v) { ZefSetFlatten(ParseBool(v, "flatten")); }},
        {"sa-auto", "on: derive the analyzer settings from the setup",
         [](const std::string&, const std::string& v) { ZefSetSAAutoMode(ParseBool(v, "sa-auto")); }},
        {"sa-span", "analyzer span, Hz",
         [](const std::string&, const std::string& v) {
             const double s = ParseDouble(v, "sa-span");
             Range(s, 100, ZefGetSASpanMax(), Format("%f is an invalid value for property SASpan.\nValid range is from %.0f through %.0f.", s, 100.0, ZefGetSASpanMax()));
             ZefSetSASpan(s);
         }},
        {"sa-rbw", "resolution bandwidth, Hz",
         [](const std::string&, const std::string& v) {
             const double s = ParseDouble(v, "sa-rbw");
             Range(s, 100, ZefGetSARBWMax(), Format("%f is an invalid value for property SARBW.\nValid range is from %.0f through %.0f.", s, 100.0, ZefGetSARBWMax()));
             ZefSetSARBW(s);
         }},
        {"sa-vbw", "video bandwidth, Hz",
         [](const std::string&, const std::string& v) {
             const double s = ParseDouble(v, "sa-vbw");
             Range(s, 100, ZefGetSAVBWMax(), Format("%f is an invalid value for property SAVBW.\nValid range is from %.0f through %.0f.", s, 100.0, ZefGetSAVBWMax()));
             ZefSetSAVBW(s);
         }},
        {"sa-atten", "input attenuation, dB",
         [](const std::string&, const std::string& v) {
             const long a = ParseLong(v, "sa-atten");
             Range(a, ZefGetSAAttenMin(), 70, Format("%ld is an invalid value of the property SAAtten.\nValid range is from %d through %d.", a, ZefGetSAAttenMin(), 70));
             ZefSetSAAtten(static_cast<int16_t>(a));
         }},
        {"sa-averages", "sweeps averaged, 0 .. 16 (0 = off)",
         [](const std::string&, const std::string& v) {
             const long a = ParseLong(v, "sa-averages");
             Range(a, 0, 16, Format("%ld is an invalid value the property SAAverages.\nValid range is from %d through %d.", a, 0, 16));
             ZefSetSAAverages(static_cast<uint16_t>(a));
         }},
        {"sa-detector", "normal, average, sample, positive-peak or negative-peak (1 .. 5)",
         [](const std::string&, const std::string& v) {
             ZefSetSADetector(Choice(v, {"normal", "average", "sample", "positive-peak", "negative-peak"},
                                     "%d is an invalid value for property SADetector.\nValid range is Normal, Average, "
                                     "Sample, PositivePeak, or NegativePeak (1, 2, 3, 4 or 5)."));
         }},
        {"sa-trigger", "free-run, external-front or external-rear (1 .. 3)",
         [](const std::string&, const std::string& v) {
             ZefSetSATrigger(Choice(v, {"free-run", "external-front", "external-rear"},
                                    "%d is an invalid value for property SATrigger.\nValid range is FreeRun, "
                                    "ExternalFront, or ExternalRear (1, 2, or 3)."));
         }},
    };
    return settings;
}

}  // namespace

void PrintSettingsHelp(FILE* out) {
    for (const Setting& s : Settings()) std::fprintf(out, "  %-20s %s\n", s.name, s.help);
}

int CmdSet(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli set FILE NAME=VALUE...\n\nsettings:\n");
        PrintSettingsHelp(stdout);
        return kOk;
    }
    const std::string path = args.Word(0, "setup file");
    if (args.words.size() < 2) throw UsageError{"missing NAME=VALUE"};
    Session session(path);
    for (size_t k = 1; k < args.words.size(); ++k) {
        const std::string& item = args.words[k];
        const size_t eq = item.find('=');
        if (eq == std::string::npos) throw UsageError{"\"" + item + "\" is not NAME=VALUE"};
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        const std::string base = key.substr(0, key.find(':'));
        const auto& settings = Settings();
        const auto it = std::find_if(settings.begin(), settings.end(), [&](const Setting& s) {
            const std::string name = s.name;
            return name.substr(0, name.find(':')) == base && (name.find(':') != std::string::npos) == (key.find(':') != std::string::npos);
        });
        if (it == settings.end()) throw UsageError{"unknown setting \"" + key + "\" (see: qarnix-cli set --help)"};
        it->apply(key, value);
    }
    session.Save(path);
    return kOk;
}

}  // namespace qarnix_cli
