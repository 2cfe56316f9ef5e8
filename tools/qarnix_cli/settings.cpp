// "set": every setting of the flat interface with its unit, its valid range and
// a confirmation read back from the engine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {

// Ordered by the engine's numeric codes: a choice's position in the list is the value Pick passes
// on.
const std::vector<std::string> kDistributionNames = {"constant", "random", "parabolic"};
const std::vector<std::string> kDetectorNames = {"normal", "average", "sample", "positive-peak", "negative-peak"};
const std::vector<std::string> kTriggerNames = {"free-run", "external-front", "external-rear"};

// A value outside the list shows as "?".
std::string ChoiceName(const std::vector<std::string>& names, int32_t v) {
    return v >= 0 && v < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(v)] : "?";
}

namespace {

using Limit = std::function<double()>;

// One setting. `key` is the NAME part of NAME=VALUE, with its ":index" when the
// setting takes one; `apply` refuses a bad value before the engine sees it.
struct Setting {
    // The text after the first ':' in name marks an indexed setting; Find matches on the base name
    // and on whether an index is present.
    std::string name;  // "tone-power:I" takes a tone index
    std::string help;
    // key is the normalised NAME part, including any index, for example "tone-phase:3:0".
    std::function<void(const std::string& key, const std::string& value)> apply;
    std::function<std::string(const std::string& key)> show;
};

// Returns everything after the first colon: "tone-phase:3:0" gives "3:0".
std::string Suffix(const std::string& key) {
    const size_t colon = key.find(':');
    return colon == std::string::npos ? "" : key.substr(colon + 1);
}

std::string OnOffText(bool on) { return on ? "on" : "off"; }

// The index is the text up to a second colon, so "3:0" gives 3. It must lie within the current
// tone count: with 8 tones, 0 to 7.
uint32_t ToneIndex(const std::string& key) {
    const std::string text = Suffix(key).substr(0, Suffix(key).find(':'));
    const long i = ParseLong(text, "the tone index of " + key);
    const long n = static_cast<long>(ZefGetNTones());
    if (i < 0 || i >= n)
        throw UsageError{Format("%s: there is no tone %ld; the setup has %ld tones, numbered 0 to %ld", key.c_str(), i, n,
                                n - 1)};
    return static_cast<uint32_t>(i);
}

// A range-checked, unit-aware number setting; show reads the value back from the engine, so the
// confirmation shows the stored value.
Setting Number(std::string name, std::string help, Unit unit, Limit low, Limit high, std::function<void(double)> set,
               std::function<double()> get) {
    return {name, help,
            [=](const std::string& key, const std::string& value) {
                const double v = ParseQuantity(value, unit, key);
                // Limits are functions read at apply time, so they reflect settings already
                // applied earlier in the same command. A range check runs only when both limits
                // are given.
                if (low && high) CheckRange(key, v, low(), high(), unit);
                set(v);
            },
            [=](const std::string&) { return Quantity(get(), unit); }};
}

// A whole-number setting whose limits are also read at apply time and cast to long before the
// check.
Setting Count(std::string name, std::string help, Limit low, Limit high, std::function<void(long)> set,
              std::function<long()> get) {
    return {name, help,
            [=](const std::string& key, const std::string& value) {
                const long v = ParseLong(value, key);
                CheckCount(key, v, static_cast<long>(low()), static_cast<long>(high()));
                set(v);
            },
            [=](const std::string&) { return std::to_string(get()); }};
}

// Accepts the words of ParseBool and shows on or off.
Setting OnOff(std::string name, std::string help, std::function<void(bool)> set, std::function<bool()> get) {
    return {name, help, [=](const std::string& key, const std::string& value) { set(ParseBool(value, key)); },
            [=](const std::string&) { return OnOffText(get()); }};
}

// A named choice, or its number counted from 1.
Setting Pick(std::string name, std::vector<std::string> names, std::function<void(int32_t)> set,
             std::function<int32_t()> get) {
    std::string list;
    for (size_t k = 0; k < names.size(); ++k) list += (k ? ", " : "") + names[k];
    return {name, list + Format(" (or 1 to %zu)", names.size()),
            [=](const std::string& key, const std::string& value) {
                // An exact name match wins first; otherwise a 1-based number is accepted, so
                // "average" and "2" both pass 1 for the detector.
                for (size_t k = 0; k < names.size(); ++k)
                    if (value == names[k]) return set(static_cast<int32_t>(k));
                char* end = nullptr;
                const long v = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || v < 1 || v > static_cast<long>(names.size()))
                    throw UsageError{Format("%s \"%s\" is not one of %s (or 1 to %zu)", key.c_str(), value.c_str(),
                                            list.c_str(), names.size())};
                set(static_cast<int32_t>(v - 1));
            },
            [=](const std::string&) { return ChoiceName(names, get()); }};
}

// Wraps a constant as a Limit, for settings whose bound does not depend on the engine.
Limit Fixed(double v) {
    return [v] { return v; };
}

// Built once, on the first call. The order of the list is the order of the help output.
// marker-start's upper limit is the marker maximum minus the marker length minus one: 1000 and 100
// give 899.
const std::vector<Setting>& Settings() {
    static const std::vector<Setting> settings = {
        Count("tones", "number of tones", Fixed(2), [] { return double(ZefGetNTonesMax()); },
              [](long n) { ZefSetNTones(static_cast<uint32_t>(n)); }, [] { return long(ZefGetNTones()); }),
        Number("spacing", "tone spacing", Unit::kHz, ZefGetSpacingMin, ZefGetSpacingMax, ZefSetSpacing, ZefGetSpacing),
        OnOff("carrier-tone", "on: always place a tone on the carrier (an even count moves up half a spacing)",
              ZefSetHideCarrier, ZefGetHideCarrier),
        Pick("phase-distribution", kDistributionNames, ZefSetPhaseDistribution,
             ZefGetPhaseDistribution),
        Number("phase-value", "phase of every tone under constant", Unit::kDegrees, nullptr, nullptr, ZefSetPhaseValue,
               ZefGetPhaseValue),
        Count("phase-seed", "seed of the random phases", Fixed(0), Fixed(INT32_MAX),
              [](long s) { ZefSetPhaseSeed(static_cast<int32_t>(s)); }, [] { return long(ZefGetPhaseSeed()); }),
        {"tone-enable:I", "tone I on or off",
         [](const std::string& k, const std::string& v) {
             // The enable call takes a range of tones; passing i twice touches only tone I.
             const uint32_t i = ToneIndex(k);
             ZefSetToneEnable(i, i, ParseBool(v, k));
         },
         [](const std::string& k) { return OnOffText(ZefGetToneEnable(ToneIndex(k))); }},
        {"tone-power:I", "power of tone I relative to the strongest, -50 dB to 0 dB",
         [](const std::string& k, const std::string& v) {
             const uint32_t i = ToneIndex(k);
             const double p = ParseQuantity(v, Unit::kDb, k);
             // Tone powers are relative to the strongest tone, so only -50 to 0 dB is accepted.
             CheckRange(k, p, -50, 0, Unit::kDb);
             ZefSetTonePower(i, p);
         },
         [](const std::string& k) { return Quantity(ZefGetTonePower(ToneIndex(k)), Unit::kDb); }},
        {"tone-phase:I", "phase of tone I in the first phase set (the others follow the distribution)",
         [](const std::string& k, const std::string& v) {
             const uint32_t i = ToneIndex(k);
             const std::string rest = Suffix(k);
             // An optional second index names the phase set; anything other than 0 is refused
             // before the engine sees it.
             if (rest.find(':') != std::string::npos &&
                 ParseLong(rest.substr(rest.find(':') + 1), "the phase set of " + k) != 0)
                 throw UsageError{k + ": only the first phase set (0) takes phases; the others follow the phase distribution"};
             ZefSetTonePhase(i, 0, ParseQuantity(v, Unit::kDegrees, k));
         },
         [](const std::string& k) { return Quantity(ZefGetTonePhase(ToneIndex(k), 0), Unit::kDegrees); }},
        Count("sets", "number of phase sets", Fixed(1), [] { return double(ZefGetNSetsMax()); },
              [](long n) { ZefSetNSets(static_cast<uint16_t>(n)); }, [] { return long(ZefGetNSets()); }),
        Count("repetitions", "repetitions of each set's signal in the sequence", ZefGetMPSSignalRepetitionsMin,
              ZefGetMPSSignalRepetitionsMax, [](long n) { ZefSetMPSSignalRepetitions(static_cast<uint32_t>(n)); },
              [] { return long(ZefGetMPSSignalRepetitions()); }),
        Count("switch-blocks", "length of the transition between sets, blocks of 2 samples", ZefGetMPSSwitchBlocksMin,
              ZefGetMPSSwitchBlocksMax, [](long n) { ZefSetMPSSwitchBlocks(static_cast<uint32_t>(n)); },
              [] { return long(ZefGetMPSSwitchBlocks()); }),
        Count("marker-length", "marked samples", Fixed(0), [] { return double(ZefGetMarkerMax()); },
              [](long n) { ZefSetMarkerLength(static_cast<uint32_t>(n)); }, [] { return long(ZefGetMarkerLength()); }),
        Count("marker-start", "first marked sample", Fixed(0),
              [] { return double(ZefGetMarkerMax()) - double(ZefGetMarkerLength()) - 1; },
              [](long n) { ZefSetMarkerStart(static_cast<uint32_t>(n)); }, [] { return long(ZefGetMarkerStart()); }),
        Number("frequency", "carrier frequency", Unit::kHz, ZefGetFrequencyMin, ZefGetFrequencyMax, ZefSetFrequency,
               ZefGetFrequency),
        Number("power", "generator power", Unit::kDbm, ZefGetPowerMin, ZefGetPowerMax, ZefSetPower, ZefGetPower),
        Number("offset-frequency", "frequency offset of the device (added when tuning the analyzer)", Unit::kHz,
               nullptr, nullptr, ZefSetOffsetFrequency, ZefGetOffsetFrequency),
        Number("offset-power", "power offset", Unit::kDb, nullptr, nullptr, ZefSetOffsetPower, ZefGetOffsetPower),
        {"waveform-name", "base name of the segments on the generator",
         [](const std::string&, const std::string& v) {
             // The name is used for the segments on the generator, so it cannot be empty.
             if (v.empty()) throw UsageError{"waveform-name cannot be empty"};
             ZefSetWaveformName(v.c_str());
         },
         [](const std::string&) { return "\"" + std::string(ZefGetWaveformName()) + "\""; }},
        OnOff("flatten", "on: level the tone powers before correcting", ZefSetFlatten, ZefGetFlatten),
        OnOff("sa-auto", "on: derive the analyzer settings from the setup", ZefSetSAAutoMode, ZefGetSAAutoMode),
        Number("sa-span", "analyzer span", Unit::kHz, Fixed(100), ZefGetSASpanMax, ZefSetSASpan, ZefGetSASpan),
        Number("sa-rbw", "resolution bandwidth", Unit::kHz, Fixed(100), ZefGetSARBWMax, ZefSetSARBW, ZefGetSARBW),
        Number("sa-vbw", "video bandwidth", Unit::kHz, Fixed(100), ZefGetSAVBWMax, ZefSetSAVBW, ZefGetSAVBW),
        Number("sa-atten", "input attenuation", Unit::kDb, [] { return double(ZefGetSAAttenMin()); }, Fixed(70),
               [](double a) { ZefSetSAAtten(static_cast<int16_t>(std::lround(a))); },
               [] { return double(ZefGetSAAtten()); }),
        Count("sa-averages", "sweeps averaged (0 = off)", Fixed(0), Fixed(16),
              [](long a) { ZefSetSAAverages(static_cast<uint16_t>(a)); }, [] { return long(ZefGetSAAverages()); }),
        Pick("sa-detector", kDetectorNames, ZefSetSADetector,
             ZefGetSADetector),
        Pick("sa-trigger", kTriggerNames, ZefSetSATrigger, ZefGetSATrigger),
    };
    return settings;
}

// Older names still accepted: "hide-carrier" is the setup file's name for carrier-tone.
std::string Canonical(const std::string& base) { return base == "hide-carrier" ? "carrier-tone" : base; }

// The base name is mapped to its canonical name, and the setting must match on both base and
// indexing: "tone-power" without an index, or "tones:1", is unknown.
const Setting& Find(const std::string& key) {
    const std::string base = Canonical(key.substr(0, key.find(':')));
    const bool indexed = key.find(':') != std::string::npos;
    const auto& settings = Settings();
    const auto it = std::find_if(settings.begin(), settings.end(), [&](const Setting& s) {
        return s.name.substr(0, s.name.find(':')) == base && (s.name.find(':') != std::string::npos) == indexed;
    });
    if (it == settings.end()) throw UsageError{"unknown setting \"" + key + "\" (see: qarnix-cli set --help)"};
    return *it;
}

// Lists every setting's name pattern and help, followed by the unit and switch syntax.
void PrintSettingsHelp(FILE* out) {
    for (const Setting& s : Settings()) std::fprintf(out, "  %-20s %s\n", s.name.c_str(), s.help.c_str());
    std::fprintf(out,
                 "\nFrequencies take Hz, kHz, MHz or GHz (a bare number is in Hz); levels dB, powers dBm,\n"
                 "phases deg. Switches take on/off. hide-carrier is accepted for carrier-tone.\n");
}

}  // namespace

int CmdSet(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli set FILE NAME=VALUE...\n\nsettings:\n");
        PrintSettingsHelp(stdout);
        std::printf("\nexample: qarnix-cli set my.zef tones=16 spacing=100kHz frequency=2.14GHz power=-10dBm\n");
        return kOk;
    }
    const std::string path = args.Word(0, "setup file");
    // The setup file plus at least one change is required; this is checked before the setup is
    // loaded.
    if (args.words.size() < 2) throw UsageError{"missing NAME=VALUE"};
    Session session(path);
    std::string changed;
    // Changes are applied in the order given. The first bad item throws before Save, so the file
    // on disk stays unchanged.
    for (size_t k = 1; k < args.words.size(); ++k) {
        const std::string& item = args.words[k];
        const size_t eq = item.find('=');
        if (eq == std::string::npos) throw UsageError{"\"" + item + "\" is not NAME=VALUE"};
        std::string key = item.substr(0, eq);
        const std::string value = item.substr(eq + 1);
        const Setting& setting = Find(key);
        // Replaces an old base name with the current one and keeps the index part, so
        // "hide-carrier=on" is applied and confirmed as carrier-tone.
        key = Canonical(key.substr(0, key.find(':'))) + (key.find(':') == std::string::npos ? "" : key.substr(key.find(':')));
        setting.apply(key, value);
        // The confirmation shows the value read back from the engine rather than the text typed.
        changed += (changed.empty() ? "" : ", ") + key + " " + setting.show(key);
    }
    // Saved once, after every change has been applied; for "-" this writes the setup to stdout.
    session.Save(path);
    // A setup read from stdin is named "setup" in the confirmation.
    Confirm(args, (path == "-" ? std::string("setup") : path) + ": " + changed);
    return kOk;
}

}  // namespace qarnix_cli
