// The flat C interface: each function forwards to the one engine of the process.
// No exception crosses this boundary, and a call made while no engine is open does
// nothing and answers the neutral value.
#include <memory>
#include <new>

#include "dravix/zef.h"
#include "engine.h"
#include "setup_file.h"

using orvane::Engine;

namespace {

// The one engine every entry point forwards to; null means closed. ZefOpen sets it and ZefClose
// clears it.
Engine* g_engine = nullptr;

// Runs f on the open engine and returns its result. It returns fallback when no engine is open or
// when f throws, so no exception leaves the C boundary. The fallback's type fixes R, which is why
// callers pass 0u, 0.0 or an explicit template argument to match each function's return type.
template <typename R, typename F>
R Get(R fallback, F&& f) noexcept {
    if (!g_engine) return fallback;
    try {
        return f(*g_engine);
    } catch (...) {
        return fallback;
    }
}

// Counterpart of Get for calls with no result: skipped when closed, and any exception is
// swallowed.
template <typename F>
void Do(F&& f) noexcept {
    if (!g_engine) return;
    try {
        f(*g_engine);
    } catch (...) {
    }
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- lifecycle

void ZefOpen(void) {
    // A second open keeps the existing engine and its settings untouched.
    if (g_engine) return;
    try {
        g_engine = new Engine();
    } catch (...) {
        // A failed construction leaves the pointer null, so every later call behaves as if nothing
        // were open.
        g_engine = nullptr;
    }
}

// The global is cleared before deletion, so it never points at an engine being destroyed. Deleting
// null when nothing is open does nothing.
void ZefClose(void) {
    Engine* e = g_engine;
    g_engine = nullptr;
    try {
        delete e;
    } catch (...) {
    }
}

// ---------------------------------------------------------------- tones

void ZefSetNTones(uint32_t count) { Do([&](Engine& e) { e.Signal().SetToneCount(count); }); }
// 0u makes Get return uint32_t; a plain 0 would deduce int and convert on return.
uint32_t ZefGetNTones(void) { return Get(0u, [](Engine& e) { return e.Signal().ToneCount(); }); }
uint32_t ZefGetNTonesMax(void) { return Get(0u, [](Engine& e) { return e.GetLimits().MaxTones(); }); }
void ZefSetSpacing(double hz) { Do([&](Engine& e) { e.Signal().SetToneSpacing(hz); }); }
double ZefGetSpacing(void) { return Get(0.0, [](Engine& e) { return e.Signal().ToneSpacing(); }); }
double ZefGetSpacingMax(void) { return Get(0.0, [](Engine& e) { return e.GetLimits().MaxSpacing(); }); }
double ZefGetSpacingMin(void) { return Get(0.0, [](Engine& e) { return e.GetLimits().MinSpacing(); }); }
void ZefSetHideCarrier(bool on) { Do([&](Engine& e) { e.Signal().SetHideCarrier(on); }); }
bool ZefGetHideCarrier(void) { return Get(false, [](Engine& e) { return e.Signal().HideCarrier(); }); }

// ---------------------------------------------------------------- phases

void ZefSetPhaseDistribution(int32_t d) { Do([&](Engine& e) { e.Signal().SetPhaseDistribution(d); }); }
int32_t ZefGetPhaseDistribution(void) {
    return Get(0, [](Engine& e) { return e.Signal().PhaseDistribution(); });
}
void ZefSetPhaseValue(double degrees) { Do([&](Engine& e) { e.Signal().SetPhaseValue(degrees); }); }
double ZefGetPhaseValue(void) { return Get(0.0, [](Engine& e) { return e.Signal().PhaseValue(); }); }
void ZefSetPhaseSeed(int32_t seed) { Do([&](Engine& e) { e.Signal().SetPhaseSeed(seed); }); }
int32_t ZefGetPhaseSeed(void) { return Get(0, [](Engine& e) { return e.Signal().PhaseSeed(); }); }

// ---------------------------------------------------------------- tone table

void ZefSetToneEnable(uint32_t first, uint32_t last, bool on) {
    Do([&](Engine& e) { e.Signal().SetToneEnable(first, last, on); });
}
bool ZefGetToneEnable(uint32_t tone) {
    return Get(false, [&](Engine& e) { return e.Signal().GetToneEnable(tone); });
}
double ZefGetToneFrequency(uint32_t tone) {
    return Get(0.0, [&](Engine& e) { return e.Signal().GetToneFrequency(tone); });
}
void ZefSetTonePower(uint32_t tone, double db) { Do([&](Engine& e) { e.Signal().SetTonePower(tone, db); }); }
double ZefGetTonePower(uint32_t tone) {
    return Get(0.0, [&](Engine& e) { return e.Signal().GetTonePower(tone); });
}
void ZefSetTonePhase(uint32_t tone, uint16_t set, double degrees) {
    Do([&](Engine& e) { e.Signal().SetTonePhase(tone, set, degrees); });
}
double ZefGetTonePhase(uint32_t tone, uint16_t set) {
    return Get(0.0, [&](Engine& e) { return e.Signal().GetTonePhase(tone, set); });
}

// ---------------------------------------------------------------- phase sets

void ZefSetNSets(uint16_t count) { Do([&](Engine& e) { e.Signal().SetSetCount(count); }); }
// The template argument is explicit because a literal 0 would deduce int, not uint16_t.
uint16_t ZefGetNSets(void) { return Get<uint16_t>(0, [](Engine& e) { return e.Signal().SetCount(); }); }
uint16_t ZefGetNSetsMax(void) {
    return Get<uint16_t>(0, [](Engine& e) { return e.GetLimits().MaxPhaseSets(); });
}
void ZefSetMPSSignalRepetitions(uint32_t n) { Do([&](Engine& e) { e.Signal().SetSignalRepetitions(n); }); }
uint32_t ZefGetMPSSignalRepetitions(void) {
    return Get(0u, [](Engine& e) { return e.Signal().SignalRepetitions(); });
}
double ZefGetMPSSignalRepetitionTime(void) {
    return Get(0.0, [](Engine& e) { return e.Signal().SignalRepetitionTime(); });
}
double ZefGetMPSSignalRepetitionsMax(void) {
    // Limit counts are widened to double for the interface.
    return Get(0.0, [](Engine& e) { return static_cast<double>(e.GetLimits().MaxRepetitions()); });
}
double ZefGetMPSSignalRepetitionsMin(void) {
    return Get(0.0, [](Engine& e) { return static_cast<double>(e.GetLimits().MinRepetitions()); });
}
void ZefSetMPSSwitchBlocks(uint32_t blocks) { Do([&](Engine& e) { e.Signal().SetSwitchBlocks(blocks); }); }
uint32_t ZefGetMPSSwitchBlocks(void) { return Get(0u, [](Engine& e) { return e.Signal().SwitchBlocks(); }); }
double ZefGetMPSSwitchBlockTime(void) {
    return Get(0.0, [](Engine& e) { return e.Signal().SwitchBlockTime(); });
}
double ZefGetMPSSwitchBlocksMax(void) {
    return Get(0.0, [](Engine& e) { return static_cast<double>(e.GetLimits().MaxSwitchBlocks()); });
}
double ZefGetMPSSwitchBlocksMin(void) {
    return Get(0.0, [](Engine& e) { return static_cast<double>(e.GetLimits().MinSwitchBlocks()); });
}

// ---------------------------------------------------------------- markers

void ZefSetMarkerLength(uint32_t n) { Do([&](Engine& e) { e.Signal().SetMarkerLength(n); }); }
uint32_t ZefGetMarkerLength(void) { return Get(0u, [](Engine& e) { return e.Signal().MarkerLength(); }); }
void ZefSetMarkerStart(uint32_t n) { Do([&](Engine& e) { e.Signal().SetMarkerStart(n); }); }
uint32_t ZefGetMarkerStart(void) { return Get(0u, [](Engine& e) { return e.Signal().MarkerStart(); }); }
uint32_t ZefGetMarkerMax(void) { return Get(0u, [](Engine& e) { return e.Signal().MarkerMax(); }); }
double ZefGetMarkerSampleTime(void) {
    return Get(0.0, [](Engine& e) { return e.Signal().MarkerSampleTime(); });
}

// ---------------------------------------------------------------- carrier

void ZefSetFrequency(double hz) { Do([&](Engine& e) { e.Signal().SetFrequency(hz); }); }
double ZefGetFrequency(void) { return Get(0.0, [](Engine& e) { return e.Signal().Frequency(); }); }
// The frequency limits reflect the instruments detected, so they can change after a detection.
// With a 6 GHz generator and a 6.7 GHz analyzer, the maximum reads 6 GHz.
double ZefGetFrequencyMax(void) { return Get(0.0, [](Engine& e) { return e.GetLimits().MaxFrequency(); }); }
double ZefGetFrequencyMin(void) { return Get(0.0, [](Engine& e) { return e.GetLimits().MinFrequency(); }); }
double ZefGetBandwidthMax(void) { return Get(0.0, [](Engine& e) { return e.GetLimits().MaxBandwidth(); }); }
void ZefSetPower(double dbm) { Do([&](Engine& e) { e.Signal().SetPower(dbm); }); }
double ZefGetPower(void) { return Get(0.0, [](Engine& e) { return e.Signal().Power(); }); }
double ZefGetPowerMax(void) { return Get(0.0, [](Engine& e) { return e.GetLimits().MaxPower(); }); }
double ZefGetPowerMin(void) { return Get(0.0, [](Engine& e) { return e.GetLimits().MinPower(); }); }
void ZefSetOffsetFrequency(double hz) { Do([&](Engine& e) { e.SetOffsetFrequency(hz); }); }
double ZefGetOffsetFrequency(void) { return Get(0.0, [](Engine& e) { return e.OffsetFrequency(); }); }
void ZefSetOffsetPower(double db) { Do([&](Engine& e) { e.SetOffsetPower(db); }); }
double ZefGetOffsetPower(void) { return Get(0.0, [](Engine& e) { return e.OffsetPower(); }); }
void ZefSetWaveformName(const char* name) {
    // A null name is rejected before the engine is touched; the engine's own setter decides what
    // an empty name does.
    if (!name) return;
    Do([&](Engine& e) { e.Signal().SetWaveformName(name); });
}
const char* ZefGetWaveformName(void) {
    // const char* is given explicitly because the fallback "" would otherwise deduce an array
    // type.
    return Get<const char*>("", [](Engine& e) { return e.Signal().WaveformName().c_str(); });
}

// ---------------------------------------------------------------- analyzer settings

void ZefSetSAAutoMode(bool on) { Do([&](Engine& e) { e.Signal().SetAnalyzerAutoMode(on); }); }
bool ZefGetSAAutoMode(void) { return Get(false, [](Engine& e) { return e.Signal().Analyzer().automatic; }); }

// Span, RBW and VBW go straight into the settings record with no range check; the Max and Min
// getters exist for callers to check against.
void ZefSetSASpan(double hz) { Do([&](Engine& e) { e.Signal().Analyzer().span = hz; }); }
double ZefGetSASpan(void) { return Get(0.0, [](Engine& e) { return e.Signal().Analyzer().span; }); }
double ZefGetSASpanMax(void) { return Get(0.0, [](Engine& e) { return e.Signal().AnalyzerBandwidthMax(); }); }
// This minimum is a constant, so it answers the same whether or not an engine is open; the same
// holds for the attenuation maximum, the averages bounds and the CCDF length and increment.
double ZefGetSASpanMin(void) { return orvane::AnalyzerSettings::kMinBandwidth; }

void ZefSetSARBW(double hz) { Do([&](Engine& e) { e.Signal().Analyzer().rbw = hz; }); }
double ZefGetSARBW(void) { return Get(0.0, [](Engine& e) { return e.Signal().Analyzer().rbw; }); }
double ZefGetSARBWMax(void) { return Get(0.0, [](Engine& e) { return e.Signal().AnalyzerBandwidthMax(); }); }
double ZefGetSARBWMin(void) { return orvane::AnalyzerSettings::kMinBandwidth; }

void ZefSetSAVBW(double hz) { Do([&](Engine& e) { e.Signal().Analyzer().vbw = hz; }); }
double ZefGetSAVBW(void) { return Get(0.0, [](Engine& e) { return e.Signal().Analyzer().vbw; }); }
double ZefGetSAVBWMax(void) { return Get(0.0, [](Engine& e) { return e.Signal().AnalyzerBandwidthMax(); }); }
double ZefGetSAVBWMin(void) { return orvane::AnalyzerSettings::kMinBandwidth; }

// The attenuation is written as given, including values below the minimum the engine reports.
void ZefSetSAAtten(int16_t db) { Do([&](Engine& e) { e.Signal().Analyzer().attenuation = db; }); }
int16_t ZefGetSAAtten(void) {
    return Get<int16_t>(0, [](Engine& e) { return e.Signal().Analyzer().attenuation; });
}
int16_t ZefGetSAAttenMax(void) { return orvane::AnalyzerSettings::kMaxAttenuation; }
int16_t ZefGetSAAttenMin(void) {
    return Get<int16_t>(0, [](Engine& e) { return e.Signal().AnalyzerAttenuationMin(); });
}

void ZefSetSAAverages(uint16_t count) { Do([&](Engine& e) { e.Signal().Analyzer().averages = count; }); }
uint16_t ZefGetSAAverages(void) {
    return Get<uint16_t>(0, [](Engine& e) { return e.Signal().Analyzer().averages; });
}
uint16_t ZefGetSAAveragesMax(void) { return orvane::AnalyzerSettings::kMaxAverages; }
uint16_t ZefGetSAAveragesMin(void) { return 0; }

void ZefSetSADetector(int32_t detector) {
    // Unlike the numeric settings, the detector is filtered through ValidDetector; an out-of-range
    // value ends up as 0.
    Do([&](Engine& e) { e.Signal().Analyzer().detector = orvane::AnalyzerSettings::ValidDetector(detector); });
}
int32_t ZefGetSADetector(void) { return Get(0, [](Engine& e) { return e.Signal().Analyzer().detector; }); }
void ZefSetSATrigger(int32_t trigger) {
    Do([&](Engine& e) { e.Signal().Analyzer().trigger = orvane::AnalyzerSettings::ValidTrigger(trigger); });
}
int32_t ZefGetSATrigger(void) { return Get(0, [](Engine& e) { return e.Signal().Analyzer().trigger; }); }

// ---------------------------------------------------------------- bands

void ZefAddBand(double start, double stop, double level) {
    Do([&](Engine& e) { e.Signal().AddBand(start, stop, level); });
}
void ZefEditBand(uint16_t band, double start, double stop, double level) {
    Do([&](Engine& e) { e.Signal().EditBand(band, start, stop, level); });
}
void ZefRemoveBand(uint16_t band) { Do([&](Engine& e) { e.Signal().RemoveBand(band); }); }
uint16_t ZefGetBandCount(void) {
    // The band list size is narrowed to uint16_t for the interface.
    return Get<uint16_t>(0, [](Engine& e) { return static_cast<uint16_t>(e.Signal().Bands().size()); });
}
// An index at or past the band count writes nothing. Each output pointer is optional: a null one
// is skipped, and the others are still filled.
void ZefGetBandInfo(uint16_t band, double* start, double* stop, double* level) {
    Do([&](Engine& e) {
        const auto& bands = e.Signal().Bands();
        if (band >= bands.size()) return;
        if (start) *start = bands[band]->Start();
        if (stop) *stop = bands[band]->Stop();
        if (level) *level = bands[band]->Level();
    });
}
void ZefSetFlatten(bool on) { Do([&](Engine& e) { e.Signal().SetFlatten(on); }); }
bool ZefGetFlatten(void) { return Get(false, [](Engine& e) { return e.Signal().Flatten(); }); }

// ---------------------------------------------------------------- operations

bool ZefCanPlay(void) { return true; }

namespace {

// Wraps the caller's callback in a DLLFeedback handed to the engine's Start. ZefSGOffline is the
// answer when no engine is open or Start throws; otherwise the engine's own status code is
// returned.
int StartOperation(Engine::Operation operation, ZefCallback callback) {
    return Get<int>(ZefSGOffline, [&](Engine& e) {
        return e.Start(operation, std::make_unique<orvane::DLLFeedback>(callback), false);
    });
}

}  // namespace

int32_t ZefPlay(ZefCallback callback) { return StartOperation(Engine::Operation::kPlay, callback); }
int32_t ZefCorrect(ZefCallback callback) { return StartOperation(Engine::Operation::kCorrect, callback); }
int32_t ZefVerify(ZefCallback callback) { return StartOperation(Engine::Operation::kVerify, callback); }
// Uses the same offline fallback as the operations, so a closed interface reads as an absent
// generator.
int32_t ZefValidateSetup(bool needAnalyzer) {
    return Get<int>(ZefSGOffline, [&](Engine& e) { return e.ValidateSetup(needAnalyzer); });
}
bool ZefCanCorrect(void) { return Get(false, [](Engine& e) { return e.CanCorrect(); }); }
bool ZefCanVerify(void) { return Get(false, [](Engine& e) { return e.CanCorrect(); }); }
void ZefCancel(void) { Do([](Engine& e) { e.Cancel(); }); }

// ---------------------------------------------------------------- CCDF

void ZefCalculateCCDF(int16_t set) { Do([&](Engine& e) { e.Signal().CalculateCCDF(set); }); }
uint32_t ZefGetCCDFLength(void) { return orvane::CCDFCurve::kPoints; }
double ZefGetCCDFIncrement(void) { return orvane::CCDFCurve::kIncrement; }
// The curve's Point answers 0 for an index past its last point, as for 151 or UINT32_MAX.
double ZefGetCCDFData(uint32_t point) {
    return Get(0.0, [&](Engine& e) { return e.Signal().CCDF().Point(point); });
}

// ---------------------------------------------------------------- instruments

namespace {

// Converts the engine's configuration into a newly allocated record that the caller owns. It
// returns null when there is no configuration or the conversion fails. The unique_ptr frees the
// record on those failures and on exceptions; it is released only on success.
ZefIOConfig* NewRecord(const orvane::IOConfig* config) {
    if (!config) return nullptr;
    auto record = std::make_unique<ZefIOConfig>();
    if (!orvane::ConfigToRecord(*config, *record)) return nullptr;
    return record.release();
}

}  // namespace

// A null record is ignored. ConfigFromRecord yields nothing for a record it cannot convert, such
// as an unterminated host. In that case the engine keeps its previous configuration.
void ZefSetSGIO(const ZefIOConfig* config) {
    if (!config) return;
    Do([&](Engine& e) {
        if (auto c = orvane::ConfigFromRecord(*config)) e.SetGeneratorConfig(std::move(c));
    });
}
ZefIOConfig* ZefGetSGIO(void) {
    return Get<ZefIOConfig*>(nullptr, [](Engine& e) { return NewRecord(e.GeneratorConfig()); });
}
void ZefSetSAIO(const ZefIOConfig* config) {
    if (!config) return;
    Do([&](Engine& e) {
        if (auto c = orvane::ConfigFromRecord(*config)) e.SetAnalyzerConfig(std::move(c));
    });
}
ZefIOConfig* ZefGetSAIO(void) {
    return Get<ZefIOConfig*>(nullptr, [](Engine& e) { return NewRecord(e.AnalyzerConfig()); });
}
// Releases a record from ZefGetSGIO or ZefGetSAIO. Deleting null is a no-op, so a null answer from
// a getter can be passed back unchecked.
void ZefFreeIOConfig(ZefIOConfig* config) { delete config; }

// Succeeds only if the record converts and the generator connects. The session is closed again
// straight away, so a later detection can open it. The model learned while connected stays
// readable through ZefGetSGModel.
bool ZefDetectSG(const ZefIOConfig* config) {
    if (!config) return false;
    return Get(false, [&](Engine& e) {
        const auto c = orvane::ConfigFromRecord(*config);
        if (!c || !e.Generator().Connect(*c)) return false;
        e.Generator().Disconnect();
        return true;
    });
}
// Works like ZefDetectSG on the analyzer side. A generator's address fails here, because
// connecting checks what kind of instrument answers.
bool ZefDetectSA(const ZefIOConfig* config) {
    if (!config) return false;
    return Get(false, [&](Engine& e) {
        const auto c = orvane::ConfigFromRecord(*config);
        if (!c || !e.Analyzer().Connect(*c)) return false;
        e.Analyzer().Disconnect();
        return true;
    });
}
// The model string is empty until a detection has connected to an instrument.
const char* ZefGetSGModel(void) {
    return Get<const char*>("", [](Engine& e) { return e.Generator().Model().c_str(); });
}
const char* ZefGetSAModel(void) {
    return Get<const char*>("", [](Engine& e) { return e.Analyzer().Model().c_str(); });
}

// ---------------------------------------------------------------- files

void ZefNewFile(void) { Do([](Engine& e) { e.NewFile(); }); }
// A null path fails without touching the engine; writing is left to SetupFile::Save.
bool ZefSaveFile(const char* path) {
    if (!path) return false;
    return Get(false, [&](Engine& e) { return orvane::SetupFile::Save(e, path); });
}
// Loading is refused while the engine reports itself busy, so an operation in progress never has
// its settings replaced underneath it.
bool ZefLoadFile(const char* path) {
    if (!path) return false;
    return Get(false, [&](Engine& e) { return !e.Busy() && orvane::SetupFile::Load(e, path); });
}

}  // extern "C"
