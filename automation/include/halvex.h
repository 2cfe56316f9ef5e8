/*
 * Halvex: the multitone engine as the automation object "Halvex.HalvexServer.1".
 * IHalvexServer is dual: its slots follow IDispatch's seven in the order below
 * (a C caller calls slot n as lpVtbl[7 + n]); _IHalvexServerEvents is a dispatch
 * interface whose events a sink receives through IDispatch::Invoke.
 */
#ifndef HALVEX_H
#define HALVEX_H

#include "orvane_automation.h"

// Versioned and version-independent ProgID strings for the automation object.
#define HALVEX_PROGID "Halvex.HalvexServer.1"
#define HALVEX_VERSION_INDEPENDENT_PROGID "Halvex.HalvexServer"

#ifdef __cplusplus
extern "C" {
#endif

// Identifiers of the creatable class, the dual interface, the event dispinterface and the type
// library. As static const objects in a header, each translation unit that includes them gets its
// own copy, so they must be compared by value, never by address.
static const CLSID CLSID_HalvexServer = {0xDDC012F8, 0xA786, 0x4584, {0x85, 0x6D, 0x04, 0x4B, 0xC1, 0xF4, 0x94, 0x14}};
static const IID IID_IHalvexServer = {0xFE4F5263, 0x11D5, 0x4724, {0x95, 0xBA, 0xA9, 0x78, 0x98, 0x3B, 0x63, 0x69}};
static const IID DIID__IHalvexServerEvents = {0xF78A830F, 0xE6D0, 0x4F70,
                                              {0xBC, 0x4D, 0xB2, 0x9B, 0x67, 0x13, 0x96, 0x1F}};
static const GUID LIBID_HALVEXLib = {0xBC322BD5, 0x6359, 0x47D4, {0x99, 0x26, 0x36, 0x3F, 0xE6, 0xA1, 0x10, 0x24}};

// Client-visible values start at 1. The server subtracts one before storing a distribution in the
// engine and adds one when reading it back, so Parabolic (3) is the engine's 2.
typedef enum HalvexPhaseDistributionType { Constant = 1, Random = 2, Parabolic = 3 } HalvexPhaseDistributionType;
// Uses the same one-based scheme as the phase distribution: put_SATrigger accepts 1 through 3, and
// ExternalRear (3) is stored as 2.
typedef enum HalvexTrigger { FreeRun = 1, ExternalFront = 2, ExternalRear = 3 } HalvexTrigger;
// Status codes are not contiguous (0, then 8 through 10, then 16 through 19), so a success check
// compares with Success rather than testing a range.
typedef enum HalvexStatus {
    Success = 0,
    FrequencyOutOfRange = 8,
    BandwidthExceeded = 9,
    NoZeroPowerTone = 10,
    SGOffline = 16,
    SGNoARB = 17,
    SAOffline = 18,
    Busy = 19
} HalvexStatus;
// Instrument connection kinds, numbered from 1.
typedef enum HalvexInterfaceType { GPIBInterface = 1, TCPIPInterface = 2 } HalvexInterfaceType;
// put_SADetector accepts 1 through 5 by these names and stores each one lower, so Sample (3)
// becomes 2 in the engine.
typedef enum HalvexDetector { Normal = 1, Average = 2, Sample = 3, PositivePeak = 4, NegativePeak = 5 } HalvexDetector;

/* DispIDs of _IHalvexServerEvents. */
enum HalvexEventId {
    HalvexEventUpdateFlatness = 1,     /* (double flatness) */
    HalvexEventMeasureTone = 2,        /* (double Frequency, double levelRequired) */
    HalvexEventUpdateProductLevel = 3, /* (double Frequency, double levelMeasured) */
    HalvexEventUpdateIteration = 4,    /* (short iteration) */
    // No event uses DispID 5. Completion is 6 and carries no arguments.
    HalvexEventComplete = 6,           /* () */
    HalvexEventUpdateStep = 7          /* (BSTR step) */
};

/* The slots of IHalvexServer after IDispatch's seven. */
enum HalvexSlot {
    HALVEX_SLOT_get_ToneCount = 0,
    HALVEX_SLOT_put_ToneCount = 1,
    HALVEX_SLOT_get_ToneCountMax = 2,
    HALVEX_SLOT_get_ToneSpacing = 3,
    HALVEX_SLOT_put_ToneSpacing = 4,
    HALVEX_SLOT_get_ToneSpacingMax = 5,
    HALVEX_SLOT_get_ToneSpacingMin = 6,
    HALVEX_SLOT_get_CarrierHide = 7,
    HALVEX_SLOT_put_CarrierHide = 8,
    HALVEX_SLOT_get_PhaseValue = 9,
    HALVEX_SLOT_put_PhaseValue = 10,
    HALVEX_SLOT_get_PhaseSeed = 11,
    HALVEX_SLOT_put_PhaseSeed = 12,
    HALVEX_SLOT_get_PhaseDistribution = 13,
    HALVEX_SLOT_put_PhaseDistribution = 14,
    HALVEX_SLOT_get_ToneEnable = 15,
    HALVEX_SLOT_put_ToneEnable = 16,
    HALVEX_SLOT_get_ToneFrequency = 17,
    HALVEX_SLOT_get_TonePower = 18,
    HALVEX_SLOT_put_TonePower = 19,
    HALVEX_SLOT_get_TonePhase = 20,
    HALVEX_SLOT_put_TonePhase = 21,
    // The band members sit at 22 and 23, between the tone and marker members, so slots follow
    // interface order rather than grouping by topic.
    HALVEX_SLOT_BandEdit = 22,
    HALVEX_SLOT_BandInfo = 23,
    HALVEX_SLOT_get_MarkerLength = 24,
    HALVEX_SLOT_put_MarkerLength = 25,
    HALVEX_SLOT_get_MarkerSampleTime = 26,
    HALVEX_SLOT_get_MarkerStart = 27,
    HALVEX_SLOT_put_MarkerStart = 28,
    HALVEX_SLOT_get_MarkerMax = 29,
    HALVEX_SLOT_get_SAAutoMode = 30,
    HALVEX_SLOT_put_SAAutoMode = 31,
    HALVEX_SLOT_get_SASpan = 32,
    HALVEX_SLOT_put_SASpan = 33,
    HALVEX_SLOT_get_SASpanMax = 34,
    HALVEX_SLOT_get_SASpanMin = 35,
    HALVEX_SLOT_get_SARBW = 36,
    HALVEX_SLOT_put_SARBW = 37,
    HALVEX_SLOT_get_SARBWMax = 38,
    HALVEX_SLOT_get_SARBWMin = 39,
    HALVEX_SLOT_get_SAVBW = 40,
    HALVEX_SLOT_put_SAVBW = 41,
    HALVEX_SLOT_get_SAVBWMax = 42,
    HALVEX_SLOT_get_SATrigger = 43,
    HALVEX_SLOT_put_SATrigger = 44,
    HALVEX_SLOT_get_Frequency = 45,
    HALVEX_SLOT_put_Frequency = 46,
    HALVEX_SLOT_get_FrequencyMax = 47,
    HALVEX_SLOT_get_FrequencyMin = 48,
    HALVEX_SLOT_get_BandwidthMax = 49,
    HALVEX_SLOT_get_Power = 50,
    HALVEX_SLOT_put_Power = 51,
    HALVEX_SLOT_get_PowerMax = 52,
    HALVEX_SLOT_get_PowerMin = 53,
    HALVEX_SLOT_get_WaveformName = 54,
    HALVEX_SLOT_put_WaveformName = 55,
    HALVEX_SLOT_BandAdd = 56,
    HALVEX_SLOT_BandAddDefault = 57,
    HALVEX_SLOT_get_FrequencyOffset = 58,
    HALVEX_SLOT_put_FrequencyOffset = 59,
    HALVEX_SLOT_get_PowerOffset = 60,
    HALVEX_SLOT_put_PowerOffset = 61,
    HALVEX_SLOT_BandRemove = 62,
    HALVEX_SLOT_get_BandCount = 63,
    HALVEX_SLOT_get_Flatten = 64,
    HALVEX_SLOT_put_Flatten = 65,
    HALVEX_SLOT_Cancel = 66,
    HALVEX_SLOT_ValidateSetup = 67,
    HALVEX_SLOT_FileNew = 68,
    HALVEX_SLOT_FileSave = 69,
    HALVEX_SLOT_FileOpen = 70,
    HALVEX_SLOT_CCDFCalculate = 71,
    HALVEX_SLOT_get_CCDFLength = 72,
    HALVEX_SLOT_get_CCDFIncrement = 73,
    HALVEX_SLOT_get_CCDFData = 74,
    HALVEX_SLOT_Play = 75,
    HALVEX_SLOT_Correct = 76,
    HALVEX_SLOT_get_SGModel = 77,
    HALVEX_SLOT_get_SAModel = 78,
    HALVEX_SLOT_SAGPIBPropertiesGet = 79,
    HALVEX_SLOT_SAGPIBPropertiesSet = 80,
    HALVEX_SLOT_SGGPIBPropertiesGet = 81,
    HALVEX_SLOT_SGGPIBPropertiesSet = 82,
    HALVEX_SLOT_SATCPIPPropertiesGet = 83,
    HALVEX_SLOT_SATCPIPPropertiesSet = 84,
    HALVEX_SLOT_SGTCPIPPropertiesGet = 85,
    HALVEX_SLOT_SGTCPIPPropertiesSet = 86,
    HALVEX_SLOT_get_SAInterfaceType = 87,
    HALVEX_SLOT_get_SGInterfaceType = 88,
    // Verify is at 89, apart from Play (75) and Correct (76), because its slot number fixes its
    // place.
    HALVEX_SLOT_Verify = 89,
    HALVEX_SLOT_SATCPIPDetect = 90,
    HALVEX_SLOT_SAGPIBDetect = 91,
    HALVEX_SLOT_SGTCPIPDetect = 92,
    HALVEX_SLOT_SGGPIBDetect = 93,
    HALVEX_SLOT_get_CanPlay = 94,
    HALVEX_SLOT_get_CanCorrect = 95,
    HALVEX_SLOT_get_CanVerify = 96,
    // Out of sequence with the other SAVBW members at 40 through 42. The number fixes its
    // position, so both the C++ struct and the server class declare it at this point.
    HALVEX_SLOT_get_SAVBWMin = 97,
    HALVEX_SLOT_get_SAAtten = 98,
    HALVEX_SLOT_put_SAAtten = 99,
    HALVEX_SLOT_get_SAAttenMax = 100,
    HALVEX_SLOT_get_SAAttenMin = 101,
    HALVEX_SLOT_get_SAAverages = 102,
    HALVEX_SLOT_put_SAAverages = 103,
    HALVEX_SLOT_get_SAAveragesMax = 104,
    HALVEX_SLOT_get_SAAveragesMin = 105,
    HALVEX_SLOT_get_SADetector = 106,
    HALVEX_SLOT_put_SADetector = 107,
    // One past the last slot, which makes it 108, the number of methods after IDispatch's seven.
    // The full table therefore has 115 entries.
    HALVEX_SLOT_COUNT
};

#ifdef __cplusplus
}  /* extern "C" */

// The C++ view of the same interface, visible only to C++ because it comes after the extern "C"
// block closes. Its declaration order fixes the vtable, so each method's position must equal its
// HalvexSlot value, and inserting or moving a method would shift every later slot for C callers.
struct IHalvexServer : IDispatch {
    // Each trailing slot number repeats the HalvexSlot value, so the enum and this struct must
    // change together.
    virtual HRESULT get_ToneCount(LONG* value) = 0;  // slot 0
    virtual HRESULT put_ToneCount(LONG value) = 0;  // slot 1
    virtual HRESULT get_ToneCountMax(LONG* value) = 0;  // slot 2
    virtual HRESULT get_ToneSpacing(double* value) = 0;  // slot 3
    virtual HRESULT put_ToneSpacing(double value) = 0;  // slot 4
    virtual HRESULT get_ToneSpacingMax(double* value) = 0;  // slot 5
    virtual HRESULT get_ToneSpacingMin(double* value) = 0;  // slot 6
    virtual HRESULT get_CarrierHide(VARIANT_BOOL* value) = 0;  // slot 7
    virtual HRESULT put_CarrierHide(VARIANT_BOOL value) = 0;  // slot 8
    virtual HRESULT get_PhaseValue(double* value) = 0;  // slot 9
    virtual HRESULT put_PhaseValue(double value) = 0;  // slot 10
    virtual HRESULT get_PhaseSeed(LONG* value) = 0;  // slot 11
    virtual HRESULT put_PhaseSeed(LONG value) = 0;  // slot 12
    virtual HRESULT get_PhaseDistribution(LONG* value) = 0;  // slot 13
    virtual HRESULT put_PhaseDistribution(LONG value) = 0;  // slot 14
    virtual HRESULT get_ToneEnable(LONG iTone, VARIANT_BOOL* value) = 0;  // slot 15
    virtual HRESULT put_ToneEnable(LONG iTone, VARIANT_BOOL value) = 0;  // slot 16
    virtual HRESULT get_ToneFrequency(LONG iTone, double* value) = 0;  // slot 17
    virtual HRESULT get_TonePower(LONG iTone, double* value) = 0;  // slot 18
    virtual HRESULT put_TonePower(LONG iTone, double value) = 0;  // slot 19
    virtual HRESULT get_TonePhase(LONG iTone, SHORT iSet, double* value) = 0;  // slot 20
    virtual HRESULT put_TonePhase(LONG iTone, SHORT iSet, double value) = 0;  // slot 21
    virtual HRESULT BandEdit(SHORT iBand, double start, double stop, double level) = 0;  // slot 22
    virtual HRESULT BandInfo(SHORT iBand, double* start, double* stop, double* level) = 0;  // slot 23
    virtual HRESULT get_MarkerLength(LONG* value) = 0;  // slot 24
    virtual HRESULT put_MarkerLength(LONG value) = 0;  // slot 25
    virtual HRESULT get_MarkerSampleTime(double* value) = 0;  // slot 26
    virtual HRESULT get_MarkerStart(LONG* value) = 0;  // slot 27
    virtual HRESULT put_MarkerStart(LONG value) = 0;  // slot 28
    virtual HRESULT get_MarkerMax(LONG* value) = 0;  // slot 29
    virtual HRESULT get_SAAutoMode(VARIANT_BOOL* value) = 0;  // slot 30
    virtual HRESULT put_SAAutoMode(VARIANT_BOOL value) = 0;  // slot 31
    virtual HRESULT get_SASpan(double* value) = 0;  // slot 32
    virtual HRESULT put_SASpan(double value) = 0;  // slot 33
    virtual HRESULT get_SASpanMax(double* value) = 0;  // slot 34
    virtual HRESULT get_SASpanMin(double* value) = 0;  // slot 35
    virtual HRESULT get_SARBW(double* value) = 0;  // slot 36
    virtual HRESULT put_SARBW(double value) = 0;  // slot 37
    virtual HRESULT get_SARBWMax(double* value) = 0;  // slot 38
    virtual HRESULT get_SARBWMin(double* value) = 0;  // slot 39
    virtual HRESULT get_SAVBW(double* value) = 0;  // slot 40
    virtual HRESULT put_SAVBW(double value) = 0;  // slot 41
    virtual HRESULT get_SAVBWMax(double* value) = 0;  // slot 42
    virtual HRESULT get_SATrigger(LONG* value) = 0;  // slot 43
    virtual HRESULT put_SATrigger(LONG value) = 0;  // slot 44
    virtual HRESULT get_Frequency(double* value) = 0;  // slot 45
    virtual HRESULT put_Frequency(double value) = 0;  // slot 46
    virtual HRESULT get_FrequencyMax(double* value) = 0;  // slot 47
    virtual HRESULT get_FrequencyMin(double* value) = 0;  // slot 48
    virtual HRESULT get_BandwidthMax(double* value) = 0;  // slot 49
    virtual HRESULT get_Power(double* value) = 0;  // slot 50
    virtual HRESULT put_Power(double value) = 0;  // slot 51
    virtual HRESULT get_PowerMax(double* value) = 0;  // slot 52
    virtual HRESULT get_PowerMin(double* value) = 0;  // slot 53
    virtual HRESULT get_WaveformName(BSTR* value) = 0;  // slot 54
    virtual HRESULT put_WaveformName(BSTR value) = 0;  // slot 55
    virtual HRESULT BandAdd(double start, double stop, double level) = 0;  // slot 56
    virtual HRESULT BandAddDefault(double level) = 0;  // slot 57
    virtual HRESULT get_FrequencyOffset(double* value) = 0;  // slot 58
    virtual HRESULT put_FrequencyOffset(double value) = 0;  // slot 59
    virtual HRESULT get_PowerOffset(double* value) = 0;  // slot 60
    virtual HRESULT put_PowerOffset(double value) = 0;  // slot 61
    virtual HRESULT BandRemove(SHORT iBand) = 0;  // slot 62
    virtual HRESULT get_BandCount(SHORT* value) = 0;  // slot 63
    virtual HRESULT get_Flatten(VARIANT_BOOL* value) = 0;  // slot 64
    virtual HRESULT put_Flatten(VARIANT_BOOL value) = 0;  // slot 65
    virtual HRESULT Cancel() = 0;  // slot 66
    virtual HRESULT ValidateSetup(VARIANT_BOOL checkSA, LONG* status) = 0;  // slot 67
    virtual HRESULT FileNew() = 0;  // slot 68
    virtual HRESULT FileSave(BSTR filename) = 0;  // slot 69
    virtual HRESULT FileOpen(BSTR filename) = 0;  // slot 70
    virtual HRESULT CCDFCalculate(SHORT iSet) = 0;  // slot 71
    virtual HRESULT get_CCDFLength(LONG* value) = 0;  // slot 72
    virtual HRESULT get_CCDFIncrement(double* value) = 0;  // slot 73
    virtual HRESULT get_CCDFData(LONG i, double* value) = 0;  // slot 74
    virtual HRESULT Play(VARIANT_BOOL synchronous, LONG* status) = 0;  // slot 75
    virtual HRESULT Correct(VARIANT_BOOL synchronous, LONG* status) = 0;  // slot 76
    virtual HRESULT get_SGModel(BSTR* value) = 0;  // slot 77
    virtual HRESULT get_SAModel(BSTR* value) = 0;  // slot 78
    virtual HRESULT SAGPIBPropertiesGet(SHORT* board, SHORT* primary, SHORT* secondary) = 0;  // slot 79
    virtual HRESULT SAGPIBPropertiesSet(SHORT board, SHORT primary, SHORT secondary) = 0;  // slot 80
    virtual HRESULT SGGPIBPropertiesGet(SHORT* board, SHORT* primary, SHORT* secondary) = 0;  // slot 81
    virtual HRESULT SGGPIBPropertiesSet(SHORT board, SHORT primary, SHORT secondary) = 0;  // slot 82
    virtual HRESULT SATCPIPPropertiesGet(BSTR* address) = 0;  // slot 83
    virtual HRESULT SATCPIPPropertiesSet(BSTR address) = 0;  // slot 84
    virtual HRESULT SGTCPIPPropertiesGet(BSTR* address) = 0;  // slot 85
    virtual HRESULT SGTCPIPPropertiesSet(BSTR address) = 0;  // slot 86
    virtual HRESULT get_SAInterfaceType(LONG* value) = 0;  // slot 87
    virtual HRESULT get_SGInterfaceType(LONG* value) = 0;  // slot 88
    virtual HRESULT Verify(VARIANT_BOOL synchronous, LONG* status) = 0;  // slot 89
    virtual HRESULT SATCPIPDetect(BSTR address, VARIANT_BOOL* found) = 0;  // slot 90
    virtual HRESULT SAGPIBDetect(SHORT board, SHORT primary, SHORT secondary, VARIANT_BOOL* found) = 0;  // slot 91
    virtual HRESULT SGTCPIPDetect(BSTR address, VARIANT_BOOL* found) = 0;  // slot 92
    virtual HRESULT SGGPIBDetect(SHORT board, SHORT primary, SHORT secondary, VARIANT_BOOL* found) = 0;  // slot 93
    virtual HRESULT get_CanPlay(VARIANT_BOOL* value) = 0;  // slot 94
    virtual HRESULT get_CanCorrect(VARIANT_BOOL* value) = 0;  // slot 95
    virtual HRESULT get_CanVerify(VARIANT_BOOL* value) = 0;  // slot 96
    virtual HRESULT get_SAVBWMin(double* value) = 0;  // slot 97
    virtual HRESULT get_SAAtten(SHORT* value) = 0;  // slot 98
    virtual HRESULT put_SAAtten(SHORT value) = 0;  // slot 99
    virtual HRESULT get_SAAttenMax(SHORT* value) = 0;  // slot 100
    virtual HRESULT get_SAAttenMin(SHORT* value) = 0;  // slot 101
    virtual HRESULT get_SAAverages(SHORT* value) = 0;  // slot 102
    virtual HRESULT put_SAAverages(SHORT value) = 0;  // slot 103
    virtual HRESULT get_SAAveragesMax(SHORT* value) = 0;  // slot 104
    virtual HRESULT get_SAAveragesMin(SHORT* value) = 0;  // slot 105
    virtual HRESULT get_SADetector(LONG* value) = 0;  // slot 106
    virtual HRESULT put_SADetector(LONG value) = 0;  // slot 107
};
#endif

#endif /* HALVEX_H */
