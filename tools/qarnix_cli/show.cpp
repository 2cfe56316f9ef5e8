// "new" and "show": a setup as text or JSON.
#include <sys/stat.h>
#include <cstring>
#include <string>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {
namespace {


// Builds the text for one instrument connection and takes ownership of c. A non-null config is
// released with ZefFreeIOConfig once the text exists, so each caller passes a freshly fetched
// config and must not touch it afterwards. A null pointer gives "null" for JSON or "not set" for
// text, and nothing is freed.
std::string Connection(ZefIOConfig* c, bool json) {
    std::string text;
    if (!c) return json ? "null" : "not set";
    // Any kind other than LAN is printed as GPIB, using board, primary and secondary from the gpib
    // part of the address.
    if (c->kind == ZefIOLAN)
        text = json ? "{\"kind\": \"lan\", \"host\": " + JsonString(c->address.host) + "}" : "LAN " + std::string(c->address.host);
    else
        text = json ? Format("{\"kind\": \"gpib\", \"board\": %d, \"primary\": %d, \"secondary\": %d}",
                             c->address.gpib.board, c->address.gpib.primary, c->address.gpib.secondary)
                    : Format("GPIB board %d, address %d, secondary %d", c->address.gpib.board, c->address.gpib.primary,
                             c->address.gpib.secondary);
    // Freeing comes only after text is built, because the host name has to be copied into the
    // std::string before its storage is released.
    ZefFreeIOConfig(c);
    return text;
}


// Prints the loaded setup for people. Frequencies go through Hz, so a carrier of 2.14e9 reads
// "2.14 GHz" rather than a raw exponent. The output is topic lines, then a tone table, then band,
// instrument and analyzer lines.
void ShowText() {
    std::printf("carrier      %s, power %.6g dBm, offsets %s / %.6g dB\n", Hz(ZefGetFrequency()).c_str(), ZefGetPower(),
                Hz(ZefGetOffsetFrequency()).c_str(), ZefGetOffsetPower());
    std::printf("tones        %u at %s spacing, carrier-tone %s, waveform \"%s\"\n", ZefGetNTones(),
                Hz(ZefGetSpacing()).c_str(), ZefGetHideCarrier() ? "on" : "off", ZefGetWaveformName());
    const double sampleTime = ZefGetMarkerSampleTime();
    // The sample rate is the inverse of the sample time: 1e-8 s gives 100 MHz. A time of zero or
    // less prints "?" instead of dividing. Only set 0's crest factor appears here; the JSON form
    // lists one for every set.
    std::printf("samples      %u per segment, sample rate %s, crest factor (PAPR) %.2f dB\n", ZefGetMarkerMax(),
                sampleTime > 0 ? Hz(1.0 / sampleTime).c_str() : "?", CrestFactorDb(0));
    std::printf("phases       %s, value %.1f deg, seed %d; %u phase set(s), %u repetitions, %u switch blocks\n",
                ChoiceName(kDistributionNames, ZefGetPhaseDistribution()).c_str(), ZefGetPhaseValue(), ZefGetPhaseSeed(), ZefGetNSets(),
                ZefGetMPSSignalRepetitions(), ZefGetMPSSwitchBlocks());
    std::printf("markers      %u samples from sample %u (segment of %u samples)\n", ZefGetMarkerLength(), ZefGetMarkerStart(),
                ZefGetMarkerMax());
    // Header widths match the row formats below: 6, 14, 4 and 9, then 8 per set. Tone 3 at 0 Hz
    // therefore prints as "     3" followed by "0 Hz" right-aligned in 14 columns. Sets are
    // numbered from 1 while tones count from 0.
    std::printf("\n%6s %14s %4s %9s", "tone", "offset", "on", "power dB");
    for (uint16_t s = 0; s < ZefGetNSets(); ++s) std::printf(" %8s", Format("set %u", s + 1u).c_str());
    std::printf("\n");
    for (uint32_t t = 0; t < ZefGetNTones(); ++t) {
        std::printf("%6u %14s %4s %9.2f", t, Hz(ZefGetToneFrequency(t)).c_str(), ZefGetToneEnable(t) ? "on" : "off",
                    ZefGetTonePower(t));
        for (uint16_t s = 0; s < ZefGetNSets(); ++s) std::printf(" %8.1f", ZefGetTonePhase(t, s));
        std::printf("\n");
    }
    std::printf("\nbands        %u; amplitude adjustment %s\n", ZefGetBandCount(), ZefGetFlatten() ? "on" : "off");
    for (uint16_t b = 0; b < ZefGetBandCount(); ++b) {
        double start = 0, stop = 0, level = 0;
        ZefGetBandInfo(b, &start, &stop, &level);
        std::printf("  %u: %s .. %s at %.6g dBc\n", b, Hz(start).c_str(), Hz(stop).c_str(), level);
    }
    // Each Connection call receives its own freshly fetched config and frees it.
    std::printf("\ngenerator    %s\n", Connection(ZefGetSGIO(), false).c_str());
    std::printf("analyzer     %s\n", Connection(ZefGetSAIO(), false).c_str());
    std::printf("analyzer settings (%s): span %s, RBW %s, VBW %s, attenuation %d dB, averages %u, "
                "detector %s, trigger %s\n",
                ZefGetSAAutoMode() ? "automatic" : "manual", Hz(ZefGetSASpan()).c_str(), Hz(ZefGetSARBW()).c_str(),
                Hz(ZefGetSAVBW()).c_str(), ZefGetSAAtten(),
                ZefGetSAAverages(), ChoiceName(kDetectorNames, ZefGetSADetector()).c_str(), ChoiceName(kTriggerNames, ZefGetSATrigger()).c_str());
}

// Writes the same setup as one JSON object assembled with printf. Doubles use %.17g so they read
// back exactly; a spacing of 2e6 prints as 2000000. Setup strings go through JsonString, while
// choice names are placed between literal quotes.
void ShowJson() {
    std::printf("{\n  \"carrier\": {\"frequency\": %.17g, \"power\": %.17g, \"offset_frequency\": %.17g, \"offset_power\": %.17g},\n",
                ZefGetFrequency(), ZefGetPower(), ZefGetOffsetFrequency(), ZefGetOffsetPower());
    // The single ZefGetHideCarrier value is written under both "carrier_tone" and "hide_carrier",
    // so either key gives the same flag.
    const char* carrierTone = ZefGetHideCarrier() ? "true" : "false";
    std::printf("  \"tone_count\": %u, \"spacing\": %.17g, \"carrier_tone\": %s, \"hide_carrier\": %s, "
                "\"waveform_name\": %s,\n",
                ZefGetNTones(), ZefGetSpacing(), carrierTone, carrierTone, JsonString(ZefGetWaveformName()).c_str());
    std::printf("  \"phases\": {\"distribution\": \"%s\", \"value\": %.17g, \"seed\": %d},\n",
                ChoiceName(kDistributionNames, ZefGetPhaseDistribution()).c_str(), ZefGetPhaseValue(), ZefGetPhaseSeed());
    std::printf("  \"phase_sets\": %u, \"repetitions\": %u, \"switch_blocks\": %u,\n", ZefGetNSets(),
                ZefGetMPSSignalRepetitions(), ZefGetMPSSwitchBlocks());
    std::printf("  \"markers\": {\"length\": %u, \"start\": %u, \"max\": %u},\n", ZefGetMarkerLength(), ZefGetMarkerStart(),
                ZefGetMarkerMax());
    const double sampleTime = ZefGetMarkerSampleTime();
    // Falls back to 0 when the sample time is not positive, so the output stays a number where the
    // text form prints "?".
    std::printf("  \"sample_rate\": %.17g,\n  \"crest_factor_db\": [", sampleTime > 0 ? 1.0 / sampleTime : 0.0);
    // The separator goes before every entry except the first, so no trailing comma is written. The
    // tone and band arrays follow the same pattern.
    for (uint16_t s = 0; s < ZefGetNSets(); ++s) std::printf("%s%.6g", s ? ", " : "", CrestFactorDb(s));
    std::printf("],\n");
    std::printf("  \"tones\": [");
    for (uint32_t t = 0; t < ZefGetNTones(); ++t) {
        std::printf("%s\n    {\"offset\": %.17g, \"enabled\": %s, \"power\": %.17g, \"phases\": [", t ? "," : "",
                    ZefGetToneFrequency(t), ZefGetToneEnable(t) ? "true" : "false", ZefGetTonePower(t));
        for (uint16_t s = 0; s < ZefGetNSets(); ++s) std::printf("%s%.17g", s ? ", " : "", ZefGetTonePhase(t, s));
        std::printf("]}");
    }
    std::printf("\n  ],\n  \"flatten\": %s,\n  \"bands\": [", ZefGetFlatten() ? "true" : "false");
    for (uint16_t b = 0; b < ZefGetBandCount(); ++b) {
        double start = 0, stop = 0, level = 0;
        ZefGetBandInfo(b, &start, &stop, &level);
        std::printf("%s\n    {\"start\": %.17g, \"stop\": %.17g, \"level\": %.17g}", b ? "," : "", start, stop, level);
    }
    std::printf("\n  ],\n  \"generator\": %s,\n  \"analyzer\": %s,\n", Connection(ZefGetSGIO(), true).c_str(),
                Connection(ZefGetSAIO(), true).c_str());
    std::printf("  \"analyzer_settings\": {\"automatic\": %s, \"span\": %.17g, \"rbw\": %.17g, \"vbw\": %.17g, "
                "\"attenuation\": %d, \"averages\": %u, \"detector\": \"%s\", \"trigger\": \"%s\"}\n}\n",
                ZefGetSAAutoMode() ? "true" : "false", ZefGetSASpan(), ZefGetSARBW(), ZefGetSAVBW(), ZefGetSAAtten(),
                ZefGetSAAverages(), ChoiceName(kDetectorNames, ZefGetSADetector()).c_str(), ChoiceName(kTriggerNames, ZefGetSATrigger()).c_str());
}

}  // namespace

// Writes a default setup to FILE. With "-" the tests see it on stdout, and "-" is never checked
// for an existing file.
int CmdNew(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli new FILE [--force]\n\nWrites a new setup with the defaults: 8 tones at 1 MHz, one phase set,\n"
                    "the generator at GPIB 0::19 and the analyzer at GPIB 0::18. An existing FILE is\n"
                    "replaced only with --force.\n");
        return kOk;
    }
    const std::string path = args.Word(0, "setup file");
    struct stat existing {};
    // A successful stat means something already exists at path. The Failure is thrown before any
    // Session is saved, so the existing file keeps its content; the tests see exit status 1.
    if (path != "-" && !args.Has("--force") && ::stat(path.c_str(), &existing) == 0)
        throw Failure{path + " exists; qarnix-cli new " + path + " --force replaces it"};
    // The default Session holds the defaults. The tone count and spacing in the confirmation are
    // read back from the library after Save, so the message reports what was written.
    Session session;
    session.Save(path);
    Confirm(args, Format("wrote %s: %u tones, %s apart, generator GPIB 0::19, analyzer GPIB 0::18",
                         path == "-" ? "the setup" : path.c_str(), ZefGetNTones(), Hz(ZefGetSpacing()).c_str()));
    return kOk;
}

int CmdShow(const Args& args) {
    if (args.Has("--help")) {
        std::printf("usage: qarnix-cli show FILE [--json]\n\nPrints carrier, tones, phases, bands, instruments and analyzer settings.\n");
        return kOk;
    }
    // The session loads FILE, or stdin for "-", and lives until return. This covers both print
    // functions, whose getters read the setup it loaded.
    Session session(args.Word(0, "setup file"));
    if (args.Has("--json"))
        ShowJson();
    else
        ShowText();
    return kOk;
}

}  // namespace qarnix_cli
