/*
 * Declares the process's single automation object: a final class that joins the dual IHalvexServer
 * interface with error-info support, a connection point container and a member directory. Instance
 * builds it lazily under a lock and registers ShutDown to run at exit. Because the object is never
 * freed, AddRef and Release only lock and unlock the library. Setters check their argument where a
 * range applies and then call the engine. Events go out through FireEvent, which drops them once
 * ShutDown has cleared the firing flag before closing the engine.
 */
#pragma once

#include <atomic>
#include <string>

#include "connection_point.h"
#include "dispatch.h"
#include "halvex.h"
#include "object.h"

namespace orvane::halvex {

using automation::MemberTable;

// The one automation object of the process. It lives as long as the library is
// loaded; references only keep the library locked. Every member checks its
// arguments, refuses a bad one with the fixed text (error information for
// IHalvexServer, E_FAIL) and otherwise calls one engine operation of the flat
// interface built into this library.
class CHalvexServer final : public automation::DualInterface<CHalvexServer, IHalvexServer>,
                            public ISupportErrorInfo,
                            public IConnectionPointContainer,
                            public automation::MemberDirectoryOf<CHalvexServer> {
public:
    // Public, but Instance is the shown path that creates it, and each construction opens the
    // engine and starts a new setup.
    CHalvexServer();
    // The process's object, made (with the engine) on first use.
    static CHalvexServer& Instance();
    // Stops a running operation and waits for it, with events no longer fired:
    // the clients' sinks may already be gone. Safe to call more than once.
    static void ShutDown();

    static const MemberTable& Members();
    static const MemberTable& Events();
    // The same IID that QueryInterface and InterfaceSupportsErrorInfo compare against.
    static const IID& Iid() { return IID_IHalvexServer; }
    // Matches the IID that events_ is constructed with, which is the only one FindConnectionPoint
    // answers.
    static const IID& EventIid() { return DIID__IHalvexServerEvents; }

    // Fires one event of _IHalvexServerEvents (arguments in declared order).
    void FireEvent(DISPID id, std::vector<VARIANT> args);

    // IUnknown
    HRESULT QueryInterface(const IID& iid, void** object) override;
    // Returns fixed values: AddRef reports 2 and Release reports 1, whatever the number of
    // outstanding references.
    ULONG AddRef() override;
    ULONG Release() override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(const IID& iid) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(void** points) override;
    // Returns only the events connection point; any other IID fails.
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

    // IHalvexServer, in slot order
    HRESULT get_ToneCount(LONG* value) override;
    // Accepts 2 through kMaxTones, which is 1024.
    HRESULT put_ToneCount(LONG value) override;
    HRESULT get_ToneCountMax(LONG* value) override;
    HRESULT get_ToneSpacing(double* value) override;
    HRESULT put_ToneSpacing(double value) override;
    HRESULT get_ToneSpacingMax(double* value) override;
    HRESULT get_ToneSpacingMin(double* value) override;
    HRESULT get_CarrierHide(VARIANT_BOOL* value) override;
    HRESULT put_CarrierHide(VARIANT_BOOL value) override;
    HRESULT get_PhaseValue(double* value) override;
    HRESULT put_PhaseValue(double value) override;
    HRESULT get_PhaseSeed(LONG* value) override;
    HRESULT put_PhaseSeed(LONG value) override;
    HRESULT get_PhaseDistribution(LONG* value) override;
    HRESULT put_PhaseDistribution(LONG value) override;
    // Indexed members check iTone against the engine's current tone count before they touch the
    // out pointer.
    HRESULT get_ToneEnable(LONG iTone, VARIANT_BOOL* value) override;
    HRESULT put_ToneEnable(LONG iTone, VARIANT_BOOL value) override;
    HRESULT get_ToneFrequency(LONG iTone, double* value) override;
    HRESULT get_TonePower(LONG iTone, double* value) override;
    HRESULT put_TonePower(LONG iTone, double value) override;
    // Only set index 0 is accepted, for both reading and writing.
    HRESULT get_TonePhase(LONG iTone, SHORT iSet, double* value) override;
    HRESULT put_TonePhase(LONG iTone, SHORT iSet, double value) override;
    HRESULT BandEdit(SHORT iBand, double start, double stop, double level) override;
    HRESULT BandInfo(SHORT iBand, double* start, double* stop, double* level) override;
    HRESULT get_MarkerLength(LONG* value) override;
    HRESULT put_MarkerLength(LONG value) override;
    HRESULT get_MarkerSampleTime(double* value) override;
    HRESULT get_MarkerStart(LONG* value) override;
    // A valid start runs from 0 to the marker maximum minus the length minus 1.
    HRESULT put_MarkerStart(LONG value) override;
    HRESULT get_MarkerMax(LONG* value) override;
    HRESULT get_SAAutoMode(VARIANT_BOOL* value) override;
    HRESULT put_SAAutoMode(VARIANT_BOOL value) override;
    HRESULT get_SASpan(double* value) override;
    HRESULT put_SASpan(double value) override;
    HRESULT get_SASpanMax(double* value) override;
    HRESULT get_SASpanMin(double* value) override;
    HRESULT get_SARBW(double* value) override;
    HRESULT put_SARBW(double value) override;
    HRESULT get_SARBWMax(double* value) override;
    HRESULT get_SARBWMin(double* value) override;
    HRESULT get_SAVBW(double* value) override;
    HRESULT put_SAVBW(double value) override;
    HRESULT get_SAVBWMax(double* value) override;
    // Enum-valued properties are stored in the engine one lower than the client value and read
    // back one higher.
    HRESULT get_SATrigger(LONG* value) override;
    HRESULT put_SATrigger(LONG value) override;
    HRESULT get_Frequency(double* value) override;
    HRESULT put_Frequency(double value) override;
    HRESULT get_FrequencyMax(double* value) override;
    HRESULT get_FrequencyMin(double* value) override;
    HRESULT get_BandwidthMax(double* value) override;
    HRESULT get_Power(double* value) override;
    HRESULT put_Power(double value) override;
    HRESULT get_PowerMax(double* value) override;
    HRESULT get_PowerMin(double* value) override;
    HRESULT get_WaveformName(BSTR* value) override;
    HRESULT put_WaveformName(BSTR value) override;
    HRESULT BandAdd(double start, double stop, double level) override;
    HRESULT BandAddDefault(double level) override;
    HRESULT get_FrequencyOffset(double* value) override;
    HRESULT put_FrequencyOffset(double value) override;
    HRESULT get_PowerOffset(double* value) override;
    HRESULT put_PowerOffset(double value) override;
    HRESULT BandRemove(SHORT iBand) override;
    HRESULT get_BandCount(SHORT* value) override;
    HRESULT get_Flatten(VARIANT_BOOL* value) override;
    HRESULT put_Flatten(VARIANT_BOOL value) override;
    HRESULT Cancel() override;
    HRESULT ValidateSetup(VARIANT_BOOL checkSA, LONG* status) override;
    HRESULT FileNew() override;
    HRESULT FileSave(BSTR filename) override;
    HRESULT FileOpen(BSTR filename) override;
    HRESULT CCDFCalculate(SHORT iSet) override;
    HRESULT get_CCDFLength(LONG* value) override;
    HRESULT get_CCDFIncrement(double* value) override;
    HRESULT get_CCDFData(LONG i, double* value) override;
    HRESULT Play(VARIANT_BOOL synchronous, LONG* status) override;
    HRESULT Correct(VARIANT_BOOL synchronous, LONG* status) override;
    HRESULT get_SGModel(BSTR* value) override;
    HRESULT get_SAModel(BSTR* value) override;
    HRESULT SAGPIBPropertiesGet(SHORT* board, SHORT* primary, SHORT* secondary) override;
    HRESULT SAGPIBPropertiesSet(SHORT board, SHORT primary, SHORT secondary) override;
    HRESULT SGGPIBPropertiesGet(SHORT* board, SHORT* primary, SHORT* secondary) override;
    HRESULT SGGPIBPropertiesSet(SHORT board, SHORT primary, SHORT secondary) override;
    HRESULT SATCPIPPropertiesGet(BSTR* address) override;
    HRESULT SATCPIPPropertiesSet(BSTR address) override;
    HRESULT SGTCPIPPropertiesGet(BSTR* address) override;
    HRESULT SGTCPIPPropertiesSet(BSTR address) override;
    HRESULT get_SAInterfaceType(LONG* value) override;
    HRESULT get_SGInterfaceType(LONG* value) override;
    HRESULT Verify(VARIANT_BOOL synchronous, LONG* status) override;
    HRESULT SATCPIPDetect(BSTR address, VARIANT_BOOL* found) override;
    HRESULT SAGPIBDetect(SHORT board, SHORT primary, SHORT secondary, VARIANT_BOOL* found) override;
    HRESULT SGTCPIPDetect(BSTR address, VARIANT_BOOL* found) override;
    HRESULT SGGPIBDetect(SHORT board, SHORT primary, SHORT secondary, VARIANT_BOOL* found) override;
    HRESULT get_CanPlay(VARIANT_BOOL* value) override;
    HRESULT get_CanCorrect(VARIANT_BOOL* value) override;
    HRESULT get_CanVerify(VARIANT_BOOL* value) override;
    // Declared here because its slot is 97, after get_CanVerify, rather than next to the other
    // SAVBW members.
    HRESULT get_SAVBWMin(double* value) override;
    HRESULT get_SAAtten(SHORT* value) override;
    HRESULT put_SAAtten(SHORT value) override;
    HRESULT get_SAAttenMax(SHORT* value) override;
    HRESULT get_SAAttenMin(SHORT* value) override;
    HRESULT get_SAAverages(SHORT* value) override;
    HRESULT put_SAAverages(SHORT value) override;
    HRESULT get_SAAveragesMax(SHORT* value) override;
    HRESULT get_SAAveragesMin(SHORT* value) override;
    HRESULT get_SADetector(LONG* value) override;
    HRESULT put_SADetector(LONG value) override;
private:
    HRESULT Start(int operation, VARIANT_BOOL synchronous, LONG* status);
    HRESULT SetGpib(bool analyzer, const char* method, SHORT board, SHORT primary, SHORT secondary);
    HRESULT GetGpib(bool analyzer, SHORT* board, SHORT* primary, SHORT* secondary);
    HRESULT SetTcpip(bool analyzer, const char* method, BSTR address);
    HRESULT GetTcpip(bool analyzer, BSTR* address);
    HRESULT Detect(bool analyzer, const char* method, SHORT board, SHORT primary, SHORT secondary,
                   VARIANT_BOOL* found);
    HRESULT DetectTcpip(bool analyzer, BSTR address, VARIANT_BOOL* found);
    HRESULT InterfaceType(bool analyzer, LONG* value);

    // Connection point for _IHalvexServerEvents, built with this object and the event DIID.
    // FireEvent sends events through it, and FindConnectionPoint returns it.
    automation::ConnectionPoint events_;
    // Starts true and is only ever cleared, by ShutDown. It is atomic because it is cleared during
    // exit while FireEvent may read it on another thread.
    std::atomic<bool> firing_{true};
};

}  // namespace orvane::halvex
