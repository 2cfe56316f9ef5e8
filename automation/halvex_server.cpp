// The object itself and the members over the signal, the carrier and the
// analyzer settings.
#include "halvex_server.h"

#include <cstdlib>
#include <mutex>

#include "dravix/zef.h"
#include "refusal.h"
#include "text.h"

namespace orvane::halvex {

namespace {

// Fixed limits that the setters enforce and the matching Max or Min getters report, so a client
// reading ToneCountMax, ToneSpacingMin, SAAttenMax, SAAveragesMax or the analyzer minimums sees
// the same bound the setter checks. Every other bound is read from the engine at call time.
constexpr LONG kMaxTones = 1024;
constexpr double kMinSpacing = 1000;
constexpr double kMinAnalyzerBandwidth = 100;  // span, RBW and VBW
constexpr SHORT kMaxAttenuation = 70;
constexpr SHORT kMaxAverages = 16;

// Guards creation of the single instance in Instance and the read of the pointer in ShutDown. The
// object is never deleted, so the pointer changes only once, from null to the new object.
std::mutex g_instanceMutex;
CHalvexServer* g_instance = nullptr;

// Checks a tone index against the engine's tone count, read again on every call, so the valid
// range follows put_ToneCount. With 4 tones, 0 through 3 pass, and -1 or 4 is refused with a
// message naming the member passed in what.
HRESULT ToneIndex(LONG iTone, const char* what) {
    const LONG count = static_cast<LONG>(ZefGetNTones());
    if (iTone >= 0 && iTone < count) return S_OK;
    return Refuse(Text("%d is an invalid value for %s.\nValid range is from 0 through (number of tones - 1). \n"
                       "There is/are currently %d tone(s).",
                       iTone, what, count));
}

// Writes one out-parameter: a null slot returns E_POINTER and nothing is written, otherwise the
// value is stored and S_OK returned. Callers name LONG or SHORT explicitly where the engine value
// has another type, so the conversion happens at the call.
template <typename T>
HRESULT Give(T* slot, T value) {
    if (!slot) return E_POINTER;
    *slot = value;
    return S_OK;
}

// Copies engine text into a new BSTR for the caller, with a null text pointer given as an empty
// string. If allocation fails, the slot is left null and E_OUTOFMEMORY is returned.
HRESULT GiveText(BSTR* slot, const char* text) {
    if (!slot) return E_POINTER;
    *slot = automation::NewBstr(std::string(text ? text : ""));
    return *slot ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// ---------------------------------------------------------------- the object

CHalvexServer::CHalvexServer() : events_(this, DIID__IHalvexServerEvents) {
    // The engine is opened before any other engine call. Instance is the shown caller and
    // constructs only once, so the engine is opened once per process.
    ZefOpen();
    ZefNewFile();  // a fresh setup with the default instrument addresses
}

// The lock makes concurrent first calls build one object and register one exit handler. Later
// calls take the lock only to read the pointer.
CHalvexServer& CHalvexServer::Instance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) {
        // Never deleted: the object lasts as long as the library. At exit (or
        // unload) a running operation is stopped before anything else goes.
        g_instance = new CHalvexServer();
        // Registered inside the same locked block as the creation, so the handler is added exactly
        // once.
        std::atexit(&CHalvexServer::ShutDown);
    }
    return *g_instance;
}

// The lock is held just long enough to copy the pointer, so ZefClose's wait for the worker happens
// without it. If Instance never ran, there is nothing to stop.
void CHalvexServer::ShutDown() {
    CHalvexServer* server;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        server = g_instance;
    }
    if (!server) return;
    // Cleared before ZefClose, so any event the winding-down worker raises is dropped by FireEvent
    // instead of reaching the sinks.
    server->firing_ = false;
    ZefClose();  // cancels the running operation and waits for its worker
}

// Takes ownership of the argument VARIANTs. When firing is off, they are cleared here so that
// their contents are still released. Otherwise they are moved into the connection point.
void CHalvexServer::FireEvent(DISPID id, std::vector<VARIANT> args) {
    if (!firing_) {
        for (VARIANT& v : args) VariantClear(&v);
        return;
    }
    events_.Fire(id, std::move(args));
}

// A null out pointer gets E_POINTER. Any other out pointer is set to null first, so a failed
// lookup leaves it null. IUnknown and IDispatch are handed out through the IHalvexServer base, the
// dual interface.
HRESULT CHalvexServer::QueryInterface(const IID& iid, void** object) {
    using automation::Offer;
    if (!object) return E_POINTER;
    *object = nullptr;
    if (Offer<IHalvexServer>(this, iid, IID_IUnknown, object) || Offer<IHalvexServer>(this, iid, IID_IDispatch, object) ||
        Offer<IHalvexServer>(this, iid, IID_IHalvexServer, object) ||
        Offer<ISupportErrorInfo>(this, iid, IID_ISupportErrorInfo, object) ||
        Offer<IConnectionPointContainer>(this, iid, IID_IConnectionPointContainer, object) ||
        Offer<IMemberDirectory>(this, iid, IID_IMemberDirectory, object))
        return S_OK;
    return E_NOINTERFACE;
}

// References only lock the library: the object itself is never freed.
ULONG CHalvexServer::AddRef() {
    // Each AddRef locks the library and each Release unlocks it, so the two must stay paired. The
    // counts returned are fixed and do not track references, and Release never reports zero.
    automation::ServerLocks::Lock();
    return 2;
}
ULONG CHalvexServer::Release() {
    automation::ServerLocks::Unlock();
    return 1;
}

// Only IHalvexServer reports error information; every other IID gets S_FALSE.
HRESULT CHalvexServer::InterfaceSupportsErrorInfo(const IID& iid) {
    return iid == IID_IHalvexServer ? S_OK : S_FALSE;
}

HRESULT CHalvexServer::EnumConnectionPoints(void** points) {
    if (points) *points = nullptr;
    return E_NOTIMPL;
}

// events_ is the only connection point, so only the events IID it was built with can be found.
HRESULT CHalvexServer::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
    return automation::FindPoint({&events_}, iid, point);
}

// ---------------------------------------------------------------- tones

HRESULT CHalvexServer::get_ToneCount(LONG* value) { return Give<LONG>(value, static_cast<LONG>(ZefGetNTones())); }
// Accepts 2 through 1024 tones. A refused value such as 1 or 1025 leaves the engine's current
// count unchanged.
HRESULT CHalvexServer::put_ToneCount(LONG value) {
    if (value < 2 || value > kMaxTones)
        return Refuse(Text("%d is an invalid value for property ToneCount.\nValid range is from 2 through %d.", value,
                           kMaxTones));
    ZefSetNTones(static_cast<uint32_t>(value));
    return S_OK;
}
HRESULT CHalvexServer::get_ToneCountMax(LONG* value) { return Give<LONG>(value, kMaxTones); }

HRESULT CHalvexServer::get_ToneSpacing(double* value) { return Give(value, ZefGetSpacing()); }
// The negated test also refuses NaN, because every comparison with NaN is false. The upper bound
// is read from the engine on each call, and a value of 500 is refused as below the fixed 1000
// minimum.
HRESULT CHalvexServer::put_ToneSpacing(double value) {
    const double maximum = ZefGetSpacingMax();
    if (!(value >= kMinSpacing && value <= maximum))
        return Refuse(Text("%.0f is an invalid value for property ToneSpacing.\nValid range is from %.0f through %.0f.",
                           value, kMinSpacing, maximum));
    ZefSetSpacing(value);
    return S_OK;
}
HRESULT CHalvexServer::get_ToneSpacingMax(double* value) { return Give(value, ZefGetSpacingMax()); }
HRESULT CHalvexServer::get_ToneSpacingMin(double* value) { return Give(value, kMinSpacing); }

HRESULT CHalvexServer::get_CarrierHide(VARIANT_BOOL* value) { return Give(value, Out(ZefGetHideCarrier())); }
HRESULT CHalvexServer::put_CarrierHide(VARIANT_BOOL value) {
    ZefSetHideCarrier(In(value));
    return S_OK;
}

HRESULT CHalvexServer::get_PhaseValue(double* value) { return Give(value, ZefGetPhaseValue()); }
HRESULT CHalvexServer::put_PhaseValue(double value) {
    ZefSetPhaseValue(value);
    return S_OK;
}
HRESULT CHalvexServer::get_PhaseSeed(LONG* value) { return Give<LONG>(value, ZefGetPhaseSeed()); }
// Zero and every positive seed pass; only negative values are refused.
HRESULT CHalvexServer::put_PhaseSeed(LONG value) {
    if (value < 0)
        return Refuse(Text("%ld is an invalid value for property PhaseSeed.\nValid range is any positive integer.",
                           static_cast<long>(value)));
    ZefSetPhaseSeed(value);
    return S_OK;
}
// Client values are one above the engine's, so the engine's 0 reads as Constant (1).
HRESULT CHalvexServer::get_PhaseDistribution(LONG* value) { return Give<LONG>(value, ZefGetPhaseDistribution() + 1); }
HRESULT CHalvexServer::put_PhaseDistribution(LONG value) {
    // Checked against the enum names, 1 through 3, then stored one lower: Random (2) goes to the
    // engine as 1.
    if (value < Constant || value > Parabolic)
        return Refuse(Text("%d is an invalid value for property PhaseDistribution.\nValid range is Constant, Random, "
                           "or Parabolic (1, 2, or 3).",
                           value));
    ZefSetPhaseDistribution(value - 1);
    return S_OK;
}

// The index is checked before the out pointer, so a bad index is refused even when value is null.
HRESULT CHalvexServer::get_ToneEnable(LONG iTone, VARIANT_BOOL* value) {
    if (const HRESULT hr = ToneIndex(iTone, "property ToneEnable"); FAILED(hr)) return hr;
    return Give(value, Out(ZefGetToneEnable(static_cast<uint32_t>(iTone))));
}
HRESULT CHalvexServer::put_ToneEnable(LONG iTone, VARIANT_BOOL value) {
    if (const HRESULT hr = ToneIndex(iTone, "property ToneEnable"); FAILED(hr)) return hr;
    ZefSetToneEnable(static_cast<uint32_t>(iTone), static_cast<uint32_t>(iTone), In(value));
    return S_OK;
}
HRESULT CHalvexServer::get_ToneFrequency(LONG iTone, double* value) {
    if (const HRESULT hr = ToneIndex(iTone, "property ToneFrequency"); FAILED(hr)) return hr;
    return Give(value, ZefGetToneFrequency(static_cast<uint32_t>(iTone)));
}
HRESULT CHalvexServer::get_TonePower(LONG iTone, double* value) {
    if (const HRESULT hr = ToneIndex(iTone, "property TonePower"); FAILED(hr)) return hr;
    return Give(value, ZefGetTonePower(static_cast<uint32_t>(iTone)));
}
HRESULT CHalvexServer::put_TonePower(LONG iTone, double value) {
    if (const HRESULT hr = ToneIndex(iTone, "property TonePower"); FAILED(hr)) return hr;
    // An inclusive range in which the negated test also refuses NaN: -50 and 0 pass, while 0.5 and
    // -50.1 are refused.
    if (!(value >= -50 && value <= 0))
        return Refuse(Text("%f is an invalid value for power in the property TonePower. \nValid range is from -50 "
                           "through 0.",
                           value));
    ZefSetTonePower(static_cast<uint32_t>(iTone), value);
    return S_OK;
}

namespace {

// Shared by both TonePhase members. The tone index must be in range and only set 0 is accepted, so
// the engine is always called with set 0.
HRESULT PhaseIndices(LONG iTone, SHORT iSet) {
    if (const HRESULT hr = ToneIndex(iTone, "tone index in the property TonePhase"); FAILED(hr)) return hr;
    if (iSet != 0)
        return Refuse(Text("%d is an invalid value for set index in the property TonePhase.\nThe valid value should "
                           "be 0 which references the first phase set.",
                           iSet));
    return S_OK;
}

}  // namespace

HRESULT CHalvexServer::get_TonePhase(LONG iTone, SHORT iSet, double* value) {
    if (const HRESULT hr = PhaseIndices(iTone, iSet); FAILED(hr)) return hr;
    return Give(value, ZefGetTonePhase(static_cast<uint32_t>(iTone), 0));
}
HRESULT CHalvexServer::put_TonePhase(LONG iTone, SHORT iSet, double value) {
    if (const HRESULT hr = PhaseIndices(iTone, iSet); FAILED(hr)) return hr;
    ZefSetTonePhase(static_cast<uint32_t>(iTone), 0, value);
    return S_OK;
}

// ---------------------------------------------------------------- markers

HRESULT CHalvexServer::get_MarkerLength(LONG* value) { return Give<LONG>(value, static_cast<LONG>(ZefGetMarkerLength())); }
// The upper bound is read from the engine on each call, and a length of 0 is allowed.
HRESULT CHalvexServer::put_MarkerLength(LONG value) {
    const LONG maximum = static_cast<LONG>(ZefGetMarkerMax());
    if (value < 0 || value > maximum)
        return Refuse(Text("%d is an invalid value the property MarkerLength.\nValid range is from 0 through %d.", value,
                           maximum));
    ZefSetMarkerLength(static_cast<uint32_t>(value));
    return S_OK;
}
HRESULT CHalvexServer::get_MarkerSampleTime(double* value) { return Give(value, ZefGetMarkerSampleTime()); }
HRESULT CHalvexServer::get_MarkerStart(LONG* value) { return Give<LONG>(value, static_cast<LONG>(ZefGetMarkerStart())); }
HRESULT CHalvexServer::put_MarkerStart(LONG value) {
    // The last valid start leaves room for the marker: with a maximum of 1000 and a length of 10,
    // the bound is 989. Signed 64-bit arithmetic keeps a bound below zero negative, and in that
    // case every start is refused.
    const int64_t bound = int64_t{ZefGetMarkerMax()} - int64_t{ZefGetMarkerLength()} - 1;
    if (value < 0 || value > bound)
        return Refuse(Text("%d is an invalid value for property MarkerStart.\nValid range is from 0 through %lld.",
                           value, static_cast<long long>(bound)));
    ZefSetMarkerStart(static_cast<uint32_t>(value));
    return S_OK;
}
HRESULT CHalvexServer::get_MarkerMax(LONG* value) { return Give<LONG>(value, static_cast<LONG>(ZefGetMarkerMax())); }

// ---------------------------------------------------------------- carrier

HRESULT CHalvexServer::get_Frequency(double* value) { return Give(value, ZefGetFrequency()); }
HRESULT CHalvexServer::put_Frequency(double value) {
    // Both limits come from the engine at call time. The negated test refuses NaN as well as
    // out-of-range values.
    const double low = ZefGetFrequencyMin(), high = ZefGetFrequencyMax();
    if (!(value >= low && value <= high))
        return Refuse(Text("%f is an invalid value for property Frequency.\nValid range is from %.0f through %.0f.",
                           value, low, high));
    ZefSetFrequency(value);
    return S_OK;
}
HRESULT CHalvexServer::get_FrequencyMax(double* value) { return Give(value, ZefGetFrequencyMax()); }
HRESULT CHalvexServer::get_FrequencyMin(double* value) { return Give(value, ZefGetFrequencyMin()); }
HRESULT CHalvexServer::get_BandwidthMax(double* value) { return Give(value, ZefGetBandwidthMax()); }
HRESULT CHalvexServer::get_Power(double* value) { return Give(value, ZefGetPower()); }
HRESULT CHalvexServer::put_Power(double value) {
    const double low = ZefGetPowerMin(), high = ZefGetPowerMax();
    if (!(value >= low && value <= high))
        return Refuse(Text("%f is an invalid value for property Power.\nValid range is from %.0f through %.0f.", value,
                           low, high));
    ZefSetPower(value);
    return S_OK;
}
HRESULT CHalvexServer::get_PowerMax(double* value) { return Give(value, ZefGetPowerMax()); }
HRESULT CHalvexServer::get_PowerMin(double* value) { return Give(value, ZefGetPowerMin()); }

HRESULT CHalvexServer::get_WaveformName(BSTR* value) { return GiveText(value, ZefGetWaveformName()); }
HRESULT CHalvexServer::put_WaveformName(BSTR value) {
    // The converted string is a temporary that lives until the end of this full expression, so its
    // pointer is valid only during the engine call.
    ZefSetWaveformName(automation::BstrText(value).c_str());
    return S_OK;
}

HRESULT CHalvexServer::get_FrequencyOffset(double* value) {
    if (value) *value = 0;
    return Refuse("The property FrequencyOffset is not currently implemented.", E_NOTIMPL);
}
HRESULT CHalvexServer::put_FrequencyOffset(double) {
    return Refuse("The property FrequencyOffset is not currently implemented.", E_NOTIMPL);
}
HRESULT CHalvexServer::get_PowerOffset(double* value) {
    if (value) *value = 0;
    return Refuse("The property PowerOffset is not currently implemented.", E_NOTIMPL);
}
HRESULT CHalvexServer::put_PowerOffset(double) {
    return Refuse("The property PowerOffset is not currently implemented.", E_NOTIMPL);
}

// ---------------------------------------------------------------- analyzer settings

namespace {

// Shared check for the span, RBW and VBW setters: the value must be at least 100 and at most the
// engine's current maximum for that setting. set is called only when the value passes, so with a
// maximum of 3e6, 50 is refused and 1e5 is stored.
HRESULT AnalyzerBandwidth(double value, double maximum, const char* property, void (*set)(double)) {
    if (!(value >= kMinAnalyzerBandwidth && value <= maximum))
        return Refuse(Text("%f is an invalid value for property %s.\nValid range is from %.0f through %.0f.", value,
                           property, kMinAnalyzerBandwidth, maximum));
    set(value);
    return S_OK;
}

}  // namespace

HRESULT CHalvexServer::get_SAAutoMode(VARIANT_BOOL* value) { return Give(value, Out(ZefGetSAAutoMode())); }
HRESULT CHalvexServer::put_SAAutoMode(VARIANT_BOOL value) {
    ZefSetSAAutoMode(In(value));
    return S_OK;
}
HRESULT CHalvexServer::get_SASpan(double* value) { return Give(value, ZefGetSASpan()); }
HRESULT CHalvexServer::put_SASpan(double value) {
    return AnalyzerBandwidth(value, ZefGetSASpanMax(), "SASpan", &ZefSetSASpan);
}
HRESULT CHalvexServer::get_SASpanMax(double* value) { return Give(value, ZefGetSASpanMax()); }
HRESULT CHalvexServer::get_SASpanMin(double* value) { return Give(value, kMinAnalyzerBandwidth); }
HRESULT CHalvexServer::get_SARBW(double* value) { return Give(value, ZefGetSARBW()); }
HRESULT CHalvexServer::put_SARBW(double value) { return AnalyzerBandwidth(value, ZefGetSARBWMax(), "SARBW", &ZefSetSARBW); }
HRESULT CHalvexServer::get_SARBWMax(double* value) { return Give(value, ZefGetSARBWMax()); }
HRESULT CHalvexServer::get_SARBWMin(double* value) { return Give(value, kMinAnalyzerBandwidth); }
HRESULT CHalvexServer::get_SAVBW(double* value) { return Give(value, ZefGetSAVBW()); }
HRESULT CHalvexServer::put_SAVBW(double value) { return AnalyzerBandwidth(value, ZefGetSAVBWMax(), "SAVBW", &ZefSetSAVBW); }
HRESULT CHalvexServer::get_SAVBWMax(double* value) { return Give(value, ZefGetSAVBWMax()); }
HRESULT CHalvexServer::get_SAVBWMin(double* value) { return Give(value, kMinAnalyzerBandwidth); }

// Reported one above the engine value, so the engine's 0 reads as FreeRun (1).
HRESULT CHalvexServer::get_SATrigger(LONG* value) { return Give<LONG>(value, ZefGetSATrigger() + 1); }
HRESULT CHalvexServer::put_SATrigger(LONG value) {
    // Valid values run from FreeRun through ExternalRear and are stored one lower: ExternalFront
    // (2) goes to the engine as 1.
    if (value < FreeRun || value > ExternalRear)
        return Refuse(Text("%d is an invalid value for property SATrigger.\nValid range is FreeRun, ExternalFront, or "
                           "ExternalRear (1, 2, or 3).",
                           value));
    ZefSetSATrigger(value - 1);
    return S_OK;
}

HRESULT CHalvexServer::get_SAAtten(SHORT* value) { return Give<SHORT>(value, ZefGetSAAtten()); }
HRESULT CHalvexServer::put_SAAtten(SHORT value) {
    // The lower bound comes from the engine and the upper bound is the fixed 70. If the engine's
    // minimum were above 70, no value would pass.
    const SHORT minimum = ZefGetSAAttenMin();
    if (value < minimum || value > kMaxAttenuation)
        return Refuse(Text("%d is an invalid value of the property SAAtten.\nValid range is from %d through %d.", value,
                           minimum, kMaxAttenuation));
    ZefSetSAAtten(value);
    return S_OK;
}
HRESULT CHalvexServer::get_SAAttenMax(SHORT* value) { return Give<SHORT>(value, kMaxAttenuation); }
HRESULT CHalvexServer::get_SAAttenMin(SHORT* value) { return Give<SHORT>(value, ZefGetSAAttenMin()); }

HRESULT CHalvexServer::get_SAAverages(SHORT* value) {
    return Give<SHORT>(value, static_cast<SHORT>(ZefGetSAAverages()));
}
HRESULT CHalvexServer::put_SAAverages(SHORT value) {
    // After this check the value lies in 0 through 16, so the cast to uint16_t cannot wrap.
    if (value < 0 || value > kMaxAverages)
        return Refuse(Text("%d is an invalid value the property SAAverages.\nValid range is from %d through %d.", value,
                           0, kMaxAverages));
    ZefSetSAAverages(static_cast<uint16_t>(value));
    return S_OK;
}
HRESULT CHalvexServer::get_SAAveragesMax(SHORT* value) { return Give<SHORT>(value, kMaxAverages); }
HRESULT CHalvexServer::get_SAAveragesMin(SHORT* value) { return Give<SHORT>(value, 0); }

HRESULT CHalvexServer::get_SADetector(LONG* value) { return Give<LONG>(value, ZefGetSADetector() + 1); }
HRESULT CHalvexServer::put_SADetector(LONG value) {
    // Valid values run from Normal through NegativePeak, 1 through 5, and are stored one lower:
    // PositivePeak (4) becomes 3.
    if (value < Normal || value > NegativePeak)
        return Refuse(Text("%d is an invalid value for property SADetector.\nValid range is Normal, Average, Sample, "
                           "PositivePeak, or NegativePeak (1, 2, 3, 4 or 5).",
                           value));
    ZefSetSADetector(value - 1);
    return S_OK;
}

HRESULT CHalvexServer::get_Flatten(VARIANT_BOOL* value) { return Give(value, Out(ZefGetFlatten())); }
HRESULT CHalvexServer::put_Flatten(VARIANT_BOOL value) {
    ZefSetFlatten(In(value));
    return S_OK;
}

// Model names are copied into new BSTRs, and a null engine string comes back as an empty one.
HRESULT CHalvexServer::get_SGModel(BSTR* value) { return GiveText(value, ZefGetSGModel()); }
HRESULT CHalvexServer::get_SAModel(BSTR* value) { return GiveText(value, ZefGetSAModel()); }

}  // namespace orvane::halvex
