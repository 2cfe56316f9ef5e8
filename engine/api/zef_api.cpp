// The flat C interface: each function forwards to the one engine of the process.
// No exception crosses this boundary, a call made while no engine is open does
// nothing and answers the neutral value, and every call is safe from any thread
// at any moment: each takes its own reference to the engine, so ZefClose on
// another thread (or inside a progress callback) cannot free it under the call.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "dravix/zef.h"
#include "engine.h"
#include "io_record.h"
#include "setup_file.h"
#include "zef_engine.h"

using orvane::Engine;
using orvane::SignalManager;
using Instrument = orvane::Engine::Instrument;

namespace {

// Guards only the g_engine pointer itself; setup state is read and changed under the engine's own
// lock through WithSetup.
std::mutex g_engineMutex;
// The single engine of the process: null before ZefOpen and after ZefClose.
std::shared_ptr<Engine> g_engine;

// Texts handed out by pointer are copies per calling thread, so another thread's
// change cannot pull them away during use.
thread_local std::string t_waveformName, t_generatorModel, t_analyzerModel, t_lastError;

// Hands out a copy of the pointer taken under the mutex. That copy keeps the engine alive for the
// whole call, even if ZefClose clears g_engine in the meantime.
std::shared_ptr<Engine> Current() {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    return g_engine;
}

// Runs f on the current engine, or answers fallback when none is open. Any exception also becomes
// fallback, and noexcept stops one from reaching a C caller.
template <typename R, typename F>
R Get(R fallback, F&& f) noexcept {
    try {
        const auto engine = Current();
        return engine ? f(*engine) : fallback;
    } catch (...) {
        return fallback;
    }
}

// Works like Get for calls with no result: nothing happens without an engine, and exceptions are
// swallowed.
template <typename F>
void Do(F&& f) noexcept {
    try {
        if (const auto engine = Current()) f(*engine);
    } catch (...) {
    }
}

// Reads or edits the setup under the engine's lock.
template <typename R, typename F>
R Read(R fallback, F&& f) noexcept {
    // The R(...) conversion makes the lambda's result the same type as fallback, which is why
    // callers write Read<uint16_t> where a literal 0 would deduce int.
    return Get(fallback, [&](Engine& e) { return e.WithSetup([&](const SignalManager& m) { return R(f(m)); }); });
}
template <typename F>
void Edit(F&& f) noexcept {
    Do([&](Engine& e) { e.WithSetup([&](SignalManager& m) { f(m); }); });
}

// Changes one analyzer setting; the others stay as they are.
template <typename F>
void EditAnalyzer(F&& change) noexcept {
    // Reading, changing and writing back all happen inside one WithSetup call, so no other edit
    // can land between them and be overwritten.
    Edit([&](SignalManager& m) {
        orvane::AnalyzerSettings a = m.Analyzer();
        change(a);
        m.SetAnalyzerSettings(a);
    });
}

// Stores the text in the calling thread's slot and returns its buffer. The pointer stays valid
// until the same thread fills that slot again.
const char* Keep(std::string& slot, std::string text) {
    slot = std::move(text);
    return slot.c_str();
}

}  // namespace

std::shared_ptr<Engine> orvane::api::CurrentEngine() { return Current(); }

extern "C" {

// ---------------------------------------------------------------- lifecycle

void ZefOpen(void) {
    // Opening twice keeps the first engine; an allocation failure leaves no engine open.
    try {
        std::lock_guard<std::mutex> lock(g_engineMutex);
        if (!g_engine) g_engine = std::make_shared<Engine>();
    } catch (...) {
    }
}

void ZefClose(void) {
    std::shared_ptr<Engine> engine;
    {
        std::lock_guard<std::mutex> lock(g_engineMutex);
        // Taking the pointer out under the mutex makes later calls see no engine at once. Shutdown
        // then runs outside the lock, so calls on other threads, including a running operation's
        // callback, do not block on the mutex while it waits.
        engine.swap(g_engine);
    }
    try {
        // Waits for a running operation, unless this is its own thread: the
        // worker's own reference then keeps the engine until it has ended.
        if (engine) engine->Shutdown();
        // If another call still holds a copy, the engine is destroyed when that call ends, not
        // here.
        engine.reset();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- tones

void ZefSetNTones(uint32_t count) { Edit([&](SignalManager& m) { m.SetToneCount(count); }); }
uint32_t ZefGetNTones(void) { return Read(0u, [](const SignalManager& m) { return m.ToneCount(); }); }
// The constant limits answer even when no engine is open.
uint32_t ZefGetNTonesMax(void) { return orvane::Limits::kMaxTones; }
void ZefSetSpacing(double hz) { Edit([&](SignalManager& m) { m.SetToneSpacing(hz); }); }
double ZefGetSpacing(void) { return Read(0.0, [](const SignalManager& m) { return m.ToneSpacing(); }); }
// Unlike the minimum, the maximum is read from the setup's limits, so it is 0 when no engine is
// open.
double ZefGetSpacingMax(void) { return Read(0.0, [](const SignalManager& m) { return m.GetLimits().MaxSpacing(); }); }
double ZefGetSpacingMin(void) { return orvane::Limits::kMinSpacing; }
void ZefSetHideCarrier(bool on) { Edit([&](SignalManager& m) { m.SetHideCarrier(on); }); }
bool ZefGetHideCarrier(void) { return Read(false, [](const SignalManager& m) { return m.HideCarrier(); }); }

// ---------------------------------------------------------------- phases

void ZefSetPhaseDistribution(int32_t d) { Edit([&](SignalManager& m) { m.SetPhaseDistribution(d); }); }
int32_t ZefGetPhaseDistribution(void) {
    return Read(0, [](const SignalManager& m) { return m.PhaseDistribution(); });
}
void ZefSetPhaseValue(double degrees) { Edit([&](SignalManager& m) { m.SetPhaseValue(degrees); }); }
double ZefGetPhaseValue(void) { return Read(0.0, [](const SignalManager& m) { return m.PhaseValue(); }); }
void ZefSetPhaseSeed(int32_t seed) { Edit([&](SignalManager& m) { m.SetPhaseSeed(seed); }); }
int32_t ZefGetPhaseSeed(void) { return Read(0, [](const SignalManager& m) { return m.PhaseSeed(); }); }

// ---------------------------------------------------------------- tone table

void ZefSetToneEnable(uint32_t first, uint32_t last, bool on) {
    Edit([&](SignalManager& m) { m.SetToneEnable(first, last, on); });
}
bool ZefGetToneEnable(uint32_t tone) {
    return Read(false, [&](const SignalManager& m) { return m.GetToneEnable(tone); });
}
double ZefGetToneFrequency(uint32_t tone) {
    return Read(0.0, [&](const SignalManager& m) { return m.GetToneFrequency(tone); });
}
void ZefSetTonePower(uint32_t tone, double db) { Edit([&](SignalManager& m) { m.SetTonePower(tone, db); }); }
double ZefGetTonePower(uint32_t tone) {
    return Read(0.0, [&](const SignalManager& m) { return m.GetTonePower(tone); });
}
void ZefSetTonePhase(uint32_t tone, uint16_t set, double degrees) {
    Edit([&](SignalManager& m) { m.SetTonePhase(tone, set, degrees); });
}
double ZefGetTonePhase(uint32_t tone, uint16_t set) {
    return Read(0.0, [&](const SignalManager& m) { return m.GetTonePhase(tone, set); });
}

// ---------------------------------------------------------------- phase sets

void ZefSetNSets(uint16_t count) { Edit([&](SignalManager& m) { m.SetSetCount(count); }); }
// The explicit type makes the fallback a uint16_t, matching SetCount's result.
uint16_t ZefGetNSets(void) { return Read<uint16_t>(0, [](const SignalManager& m) { return m.SetCount(); }); }
uint16_t ZefGetNSetsMax(void) { return orvane::Limits::kMaxPhaseSets; }
void ZefSetMPSSignalRepetitions(uint32_t n) { Edit([&](SignalManager& m) { m.SetSignalRepetitions(n); }); }
uint32_t ZefGetMPSSignalRepetitions(void) {
    return Read(0u, [](const SignalManager& m) { return m.SignalRepetitions(); });
}
double ZefGetMPSSignalRepetitionTime(void) {
    return Read(0.0, [](const SignalManager& m) { return m.SignalRepetitionTime(); });
}
double ZefGetMPSSignalRepetitionsMax(void) {
    return Read(0.0, [](const SignalManager& m) { return double(m.GetLimits().MaxRepetitions()); });
}
double ZefGetMPSSignalRepetitionsMin(void) {
    return Read(0.0, [](const SignalManager& m) { return double(m.GetLimits().MinRepetitions()); });
}
void ZefSetMPSSwitchBlocks(uint32_t blocks) { Edit([&](SignalManager& m) { m.SetSwitchBlocks(blocks); }); }
uint32_t ZefGetMPSSwitchBlocks(void) { return Read(0u, [](const SignalManager& m) { return m.SwitchBlocks(); }); }
double ZefGetMPSSwitchBlockTime(void) {
    return Read(0.0, [](const SignalManager& m) { return m.SwitchBlockTime(); });
}
double ZefGetMPSSwitchBlocksMax(void) {
    return Read(0.0, [](const SignalManager& m) { return double(m.GetLimits().MaxSwitchBlocks()); });
}
double ZefGetMPSSwitchBlocksMin(void) {
    return Read(0.0, [](const SignalManager& m) { return double(m.GetLimits().MinSwitchBlocks()); });
}

// ---------------------------------------------------------------- markers

void ZefSetMarkerLength(uint32_t n) { Edit([&](SignalManager& m) { m.SetMarkerLength(n); }); }
uint32_t ZefGetMarkerLength(void) { return Read(0u, [](const SignalManager& m) { return m.MarkerLength(); }); }
void ZefSetMarkerStart(uint32_t n) { Edit([&](SignalManager& m) { m.SetMarkerStart(n); }); }
uint32_t ZefGetMarkerStart(void) { return Read(0u, [](const SignalManager& m) { return m.MarkerStart(); }); }
uint32_t ZefGetMarkerMax(void) { return Read(0u, [](const SignalManager& m) { return m.MarkerMax(); }); }
double ZefGetMarkerSampleTime(void) {
    return Read(0.0, [](const SignalManager& m) { return m.MarkerSampleTime(); });
}

// ---------------------------------------------------------------- carrier

void ZefSetFrequency(double hz) { Edit([&](SignalManager& m) { m.SetFrequency(hz); }); }
double ZefGetFrequency(void) { return Read(0.0, [](const SignalManager& m) { return m.Frequency(); }); }
double ZefGetFrequencyMax(void) {
    return Read(0.0, [](const SignalManager& m) { return m.GetLimits().MaxFrequency(); });
}
double ZefGetFrequencyMin(void) {
    return Read(0.0, [](const SignalManager& m) { return m.GetLimits().MinFrequency(); });
}
double ZefGetBandwidthMax(void) {
    return Read(0.0, [](const SignalManager& m) { return m.GetLimits().MaxBandwidth(); });
}
void ZefSetPower(double dbm) { Edit([&](SignalManager& m) { m.SetPower(dbm); }); }
double ZefGetPower(void) { return Read(0.0, [](const SignalManager& m) { return m.Power(); }); }
double ZefGetPowerMax(void) { return Read(0.0, [](const SignalManager& m) { return m.GetLimits().MaxPower(); }); }
double ZefGetPowerMin(void) { return Read(0.0, [](const SignalManager& m) { return m.GetLimits().MinPower(); }); }
// The offset settings go to the engine itself rather than through WithSetup on the setup.
void ZefSetOffsetFrequency(double hz) { Do([&](Engine& e) { e.SetOffsetFrequency(hz); }); }
double ZefGetOffsetFrequency(void) { return Get(0.0, [](Engine& e) { return e.OffsetFrequency(); }); }
void ZefSetOffsetPower(double db) { Do([&](Engine& e) { e.SetOffsetPower(db); }); }
double ZefGetOffsetPower(void) { return Get(0.0, [](Engine& e) { return e.OffsetPower(); }); }
void ZefSetWaveformName(const char* name) {
    // A null name is ignored rather than passed on.
    if (!name) return;
    Edit([&](SignalManager& m) { m.SetWaveformName(name); });
}
const char* ZefGetWaveformName(void) {
    // The name is copied out under the engine's lock, then kept per thread. Without an engine the
    // answer is an empty literal.
    return Get<const char*>("", [](Engine& e) {
        return Keep(t_waveformName, e.WithSetup([](const SignalManager& m) { return m.WaveformName(); }));
    });
}

// ---------------------------------------------------------------- analyzer settings

void ZefSetSAAutoMode(bool on) { Edit([&](SignalManager& m) { m.SetAnalyzerAutoMode(on); }); }
bool ZefGetSAAutoMode(void) { return Read(false, [](const SignalManager& m) { return m.Analyzer().automatic; }); }

// Each analyzer setter goes through EditAnalyzer, so every other field is written back with its
// current value.
void ZefSetSASpan(double hz) { EditAnalyzer([&](auto& a) { a.span = hz; }); }
double ZefGetSASpan(void) { return Read(0.0, [](const SignalManager& m) { return m.Analyzer().span; }); }
double ZefGetSASpanMax(void) { return Read(0.0, [](const SignalManager& m) { return m.AnalyzerBandwidthMax(); }); }
double ZefGetSASpanMin(void) { return orvane::AnalyzerSettings::kMinBandwidth; }

void ZefSetSARBW(double hz) { EditAnalyzer([&](auto& a) { a.rbw = hz; }); }
double ZefGetSARBW(void) { return Read(0.0, [](const SignalManager& m) { return m.Analyzer().rbw; }); }
double ZefGetSARBWMax(void) { return Read(0.0, [](const SignalManager& m) { return m.AnalyzerBandwidthMax(); }); }
double ZefGetSARBWMin(void) { return orvane::AnalyzerSettings::kMinBandwidth; }

void ZefSetSAVBW(double hz) { EditAnalyzer([&](auto& a) { a.vbw = hz; }); }
double ZefGetSAVBW(void) { return Read(0.0, [](const SignalManager& m) { return m.Analyzer().vbw; }); }
double ZefGetSAVBWMax(void) { return Read(0.0, [](const SignalManager& m) { return m.AnalyzerBandwidthMax(); }); }
double ZefGetSAVBWMin(void) { return orvane::AnalyzerSettings::kMinBandwidth; }

void ZefSetSAAtten(int16_t db) { EditAnalyzer([&](auto& a) { a.attenuation = db; }); }
int16_t ZefGetSAAtten(void) {
    return Read<int16_t>(0, [](const SignalManager& m) { return m.Analyzer().attenuation; });
}
int16_t ZefGetSAAttenMax(void) { return orvane::AnalyzerSettings::kMaxAttenuation; }
// This follows the power setting (set power plus 10 dB, truncated), so it changes when the power
// does.
int16_t ZefGetSAAttenMin(void) {
    return Read<int16_t>(0, [](const SignalManager& m) { return m.AnalyzerAttenuationMin(); });
}

void ZefSetSAAverages(uint16_t count) { EditAnalyzer([&](auto& a) { a.averages = count; }); }
uint16_t ZefGetSAAverages(void) {
    return Read<uint16_t>(0, [](const SignalManager& m) { return m.Analyzer().averages; });
}
uint16_t ZefGetSAAveragesMax(void) { return orvane::AnalyzerSettings::kMaxAverages; }
// Zero averages is allowed; the automatic settings use it too.
uint16_t ZefGetSAAveragesMin(void) { return 0; }

void ZefSetSADetector(int32_t detector) { EditAnalyzer([&](auto& a) { a.detector = detector; }); }
int32_t ZefGetSADetector(void) { return Read(0, [](const SignalManager& m) { return m.Analyzer().detector; }); }
void ZefSetSATrigger(int32_t trigger) { EditAnalyzer([&](auto& a) { a.trigger = trigger; }); }
int32_t ZefGetSATrigger(void) { return Read(0, [](const SignalManager& m) { return m.Analyzer().trigger; }); }

// ---------------------------------------------------------------- bands

void ZefAddBand(double start, double stop, double level) {
    Edit([&](SignalManager& m) { m.AddBand(start, stop, level); });
}
void ZefEditBand(uint16_t band, double start, double stop, double level) {
    Edit([&](SignalManager& m) { m.EditBand(band, start, stop, level); });
}
void ZefRemoveBand(uint16_t band) { Edit([&](SignalManager& m) { m.RemoveBand(band); }); }
uint16_t ZefGetBandCount(void) {
    return Read<uint16_t>(0, [](const SignalManager& m) { return static_cast<uint16_t>(m.Bands().size()); });
}
// The lambda returns a dummy 0 only because Read needs a result. An out-of-range band leaves every
// output untouched, and each null pointer is skipped.
void ZefGetBandInfo(uint16_t band, double* start, double* stop, double* level) {
    Read(0, [&](const SignalManager& m) {
        const auto& bands = m.Bands();
        if (band >= bands.size()) return 0;
        if (start) *start = bands[band].Start();
        if (stop) *stop = bands[band].Stop();
        if (level) *level = bands[band].Level();
        return 0;
    });
}
void ZefSetFlatten(bool on) { Edit([&](SignalManager& m) { m.SetFlatten(on); }); }
bool ZefGetFlatten(void) { return Read(false, [](const SignalManager& m) { return m.Flatten(); }); }

// ---------------------------------------------------------------- operations

bool ZefCanPlay(void) { return true; }

namespace {

// Answers ZefSGOffline without an engine; otherwise it answers Engine::Start's own code. The
// callback is wrapped in a DLLFeedback and handed to Start by unique_ptr.
int StartOperation(Engine::Operation operation, ZefCallback callback) {
    return Get<int>(ZefSGOffline, [&](Engine& e) {
        return e.Start(operation, std::make_unique<orvane::DLLFeedback>(callback), false);
    });
}

}  // namespace

int32_t ZefPlay(ZefCallback callback) { return StartOperation(Engine::Operation::kPlay, callback); }
int32_t ZefCorrect(ZefCallback callback) { return StartOperation(Engine::Operation::kCorrect, callback); }
int32_t ZefVerify(ZefCallback callback) { return StartOperation(Engine::Operation::kVerify, callback); }
// Also answers ZefSGOffline when no engine is open.
int32_t ZefValidateSetup(bool needAnalyzer) {
    return Get<int>(ZefSGOffline, [&](Engine& e) { return e.ValidateSetup(needAnalyzer); });
}
bool ZefCanCorrect(void) { return Get(false, [](Engine& e) { return e.CanCorrect(); }); }
bool ZefCanVerify(void) { return Get(false, [](Engine& e) { return e.CanCorrect(); }); }
void ZefCancel(void) { Do([](Engine& e) { e.Cancel(); }); }
bool ZefIsBusy(void) { return Get(false, [](Engine& e) { return e.Busy(); }); }
// With no engine there is nothing to wait for, so the answer is true.
bool ZefWaitForOperation(int32_t timeoutMs) { return Get(true, [&](Engine& e) { return e.WaitIdle(timeoutMs); }); }
const char* ZefGetLastError(void) {
    // Copied per thread; empty when no engine is open.
    return Get<const char*>("", [](Engine& e) { return Keep(t_lastError, e.LastFailure()); });
}

// ---------------------------------------------------------------- CCDF

void ZefCalculateCCDF(int16_t set) { Do([&](Engine& e) { e.CalculateCCDF(set); }); }
// Length and increment are constants of CCDFCurve and need no engine.
uint32_t ZefGetCCDFLength(void) { return orvane::CCDFCurve::kPoints; }
double ZefGetCCDFIncrement(void) { return orvane::CCDFCurve::kIncrement; }
// Gives 0 when no engine is open, and otherwise whatever CCDFPoint answers for that point.
double ZefGetCCDFData(uint32_t point) { return Get(0.0, [&](Engine& e) { return e.CCDFPoint(point); }); }

// ---------------------------------------------------------------- segments

uint32_t ZefGetSegment(uint16_t set, bool isSwitch, double* i, double* q, uint8_t* markers, uint32_t capacity) {
    // Copies at most capacity samples into each non-null buffer but returns the segment's full
    // length, so a call with capacity 0 asks for the size. For example, capacity 100 on a
    // 4096-sample segment fills 100 and returns 4096. Markers are copied as n bytes.
    return Get(0u, [&](Engine& e) -> uint32_t {
        const auto w = e.PlayedSegment(set, isSwitch);
        if (!w) return 0;
        const size_t n = std::min<size_t>(capacity, w->Length());
        if (i && n) std::memcpy(i, w->I().data(), n * sizeof(double));
        if (q && n) std::memcpy(q, w->Q().data(), n * sizeof(double));
        if (markers && n) std::memcpy(markers, w->Markers().data(), n);
        return w->Length();
    });
}

// Copies at most size - 1 characters plus a terminator and returns the full length: a 7-character
// name with size 4 gives three characters and 7. With size 0 or a null buffer nothing is written.
uint32_t ZefGetSegmentName(uint16_t set, bool isSwitch, char* name, uint32_t size) {
    return Get(0u, [&](Engine& e) -> uint32_t {
        const std::string text = e.WithSetup([&](const SignalManager& m) { return m.SegmentName(set, isSwitch); });
        if (name && size > 0) {
            const size_t n = std::min<size_t>(size - 1, text.size());
            std::memcpy(name, text.data(), n);
            name[n] = '\0';
        }
        return static_cast<uint32_t>(text.size());
    });
}

// ---------------------------------------------------------------- instruments

namespace {

// A null config, a failed allocation, or a configuration ConfigToRecord cannot express (serial, or
// an over-long host) all give null.
ZefIOConfig* NewRecord(const orvane::IOConfig* config) {
    if (!config) return nullptr;
    // malloc'd, so that a C caller may release it with free() as well.
    auto* record = static_cast<ZefIOConfig*>(std::calloc(1, sizeof(ZefIOConfig)));
    if (!record) return nullptr;
    if (!orvane::ConfigToRecord(*config, *record)) {
        std::free(record);
        return nullptr;
    }
    return record;
}

// A record that ConfigFromRecord rejects is dropped with no change and no error.
void SetConfig(Instrument which, const ZefIOConfig* record) {
    if (!record) return;
    Do([&](Engine& e) {
        if (auto c = orvane::ConfigFromRecord(*record)) e.SetConfig(which, std::move(c));
    });
}

// Answers false for a null or rejected record as well as for no engine, so false alone does not
// show the instrument is absent.
bool Detect(Instrument which, const ZefIOConfig* record) {
    if (!record) return false;
    return Get(false, [&](Engine& e) {
        const auto c = orvane::ConfigFromRecord(*record);
        return c && e.Detect(which, *c);
    });
}

}  // namespace

void ZefSetSGIO(const ZefIOConfig* config) { SetConfig(Instrument::kGenerator, config); }
ZefIOConfig* ZefGetSGIO(void) {
    // The caller owns the record and releases it with ZefFreeIOConfig. The result is null when
    // Config gives none or it cannot be expressed as a record.
    return Get<ZefIOConfig*>(nullptr, [](Engine& e) { return NewRecord(e.Config(Instrument::kGenerator).get()); });
}
void ZefSetSAIO(const ZefIOConfig* config) { SetConfig(Instrument::kAnalyzer, config); }
ZefIOConfig* ZefGetSAIO(void) {
    return Get<ZefIOConfig*>(nullptr, [](Engine& e) { return NewRecord(e.Config(Instrument::kAnalyzer).get()); });
}
// A plain free, matching the calloc in NewRecord; null is allowed.
void ZefFreeIOConfig(ZefIOConfig* config) { std::free(config); }

bool ZefDetectSG(const ZefIOConfig* config) { return Detect(Instrument::kGenerator, config); }
bool ZefDetectSA(const ZefIOConfig* config) { return Detect(Instrument::kAnalyzer, config); }
const char* ZefGetSGModel(void) {
    // Copied per thread; empty when no engine is open.
    return Get<const char*>("", [](Engine& e) { return Keep(t_generatorModel, e.Model(Instrument::kGenerator)); });
}
const char* ZefGetSAModel(void) {
    return Get<const char*>("", [](Engine& e) { return Keep(t_analyzerModel, e.Model(Instrument::kAnalyzer)); });
}

// ---------------------------------------------------------------- files

void ZefNewFile(void) { Do([](Engine& e) { e.NewFile(); }); }
bool ZefSaveFile(const char* path) {
    if (!path) return false;
    return Get(false, [&](Engine& e) {
        // why starts empty, and whatever Save leaves in it becomes the text ZefGetLastError
        // returns.
        std::string why;
        const bool saved = orvane::SetupFile::Save(e, path, &why);
        e.NoteFailure(why);
        return saved;
    });
}
bool ZefLoadFile(const char* path) {
    if (!path) return false;
    return Get(false, [&](Engine& e) {
        // Loading is refused while an operation runs, and this preset text is then the failure
        // reported; a successful load clears the last failure with an empty text.
        std::string why = "an operation is running";
        const bool loaded = !e.Busy() && orvane::SetupFile::Load(e, path, &why);
        e.NoteFailure(loaded ? "" : why);
        return loaded;
    });
}

}  // extern "C"
