/*
 * Dravix: the multitone engine's flat interface.
 *
 * One engine per process, created by ZefOpen and destroyed by ZefClose. Units:
 * frequencies in Hz, generator power in dBm, tone powers in dB relative to the
 * 0 dB reference tone, band and product levels in dBc, phases in degrees
 * [0, 360) on a 0.1 degree grid, times in seconds.
 *
 * Tone indices are 0-based tone positions; phase sets are 0-based here and
 * 1-based in progress events and in ZefCalculateCCDF. Out-of-range indices are
 * harmless: getters return 0 or false, setters do nothing.
 *
 * This header compiles as C and as C++.
 */
#ifndef DRAVIX_ZEF_H
#define DRAVIX_ZEF_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ZEF_API __attribute__((visibility("default")))
#else
#define ZEF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes of ZefPlay, ZefCorrect, ZefVerify and ZefValidateSetup. */
enum ZefStatus {
    ZefSuccess = 0,
    ZefFrequencyOutOfRange = 8, /* carrier outside both instruments' range */
    ZefBandwidthExceeded = 9,   /* tones and bands wider than the generator */
    ZefNoZeroPowerTone = 10,    /* phase set 1 has no enabled 0 dB tone */
    ZefSGOffline = 16,          /* generator session cannot be opened */
    ZefSGNoARB = 17,            /* reserved */
    ZefSAOffline = 18,          /* analyzer session cannot be opened */
    ZefBusy = 19                /* another long operation is running */
};

/* Progress event types. */
enum ZefEventType {
    ZefEventFlatness = 0,     /* data.flatness: largest remaining tone deviation, dB */
    ZefEventMeasuring = 1,    /* data.index: product index; level: required level, dBc */
    ZefEventLevel = 2,        /* data.index: product index; level: measured level, dBc */
    ZefEventStep = 3,         /* data.text: step text, valid only during the callback */
    ZefEventIteration = 4,    /* data.number: iteration, 0 at the start of each phase set */
    ZefEventPhaseSet = 5,     /* data.number: phase set, 1-based */
    ZefEventComplete = 6      /* the operation has finished; data.number: enum ZefOutcome */
};

/* How an operation ended, carried by its ZefEventComplete event. */
enum ZefOutcome {
    ZefFinished = 0,  /* ran to its end */
    ZefCancelled = 1, /* stopped by ZefCancel */
    ZefFailed = 2     /* refused by the validation, or an instrument or the engine failed
                         (the failure's text came as a ZefEventStep) */
};

/* One progress record, passed by value. The product index counts half tone
 * spacings from the carrier: offset frequency = index * spacing / 2. */
typedef struct ZefEvent {
    int32_t type;
    union {
        float flatness;
        int32_t index;
        const char* text;
        uint16_t number;
    } data;
    float level;
} ZefEvent;

typedef void (*ZefCallback)(ZefEvent event);

/* An instrument connection. kind 1 is LAN (host); every other kind is GPIB. */
enum ZefIOKind { ZefIOGPIB = 0, ZefIOLAN = 1 };
#define ZEF_HOST_SIZE 1024
typedef struct ZefIOConfig {
    int32_t kind;
    union {
        struct {
            int16_t board;
            int16_t primary;   /* primary address */
            int16_t secondary; /* secondary address; 0 = none */
        } gpib;
        char host[ZEF_HOST_SIZE]; /* host name or dotted IPv4 address, NUL-terminated */
    } address;
} ZefIOConfig;

/* Lifecycle. Every function is safe to call from any thread at any moment, also
 * while an operation runs and from inside a progress callback. ZefClose cancels a
 * running operation and waits for it, except when called from inside its own
 * callback: the engine is then freed when the operation has ended. */
ZEF_API void ZefOpen(void);
ZEF_API void ZefClose(void);

/* Tones */
ZEF_API void ZefSetNTones(uint32_t count); /* clamped to 1024; rebuilds every phase set */
ZEF_API uint32_t ZefGetNTones(void);
ZEF_API uint32_t ZefGetNTonesMax(void);
ZEF_API void ZefSetSpacing(double hz);
ZEF_API double ZefGetSpacing(void);
ZEF_API double ZefGetSpacingMax(void);
ZEF_API double ZefGetSpacingMin(void);
ZEF_API void ZefSetHideCarrier(bool on);
ZEF_API bool ZefGetHideCarrier(void);

/* Phases: distribution 0 Constant, 1 Random, 2 Parabolic */
ZEF_API void ZefSetPhaseDistribution(int32_t distribution);
ZEF_API int32_t ZefGetPhaseDistribution(void);
ZEF_API void ZefSetPhaseValue(double degrees);
ZEF_API double ZefGetPhaseValue(void);
ZEF_API void ZefSetPhaseSeed(int32_t seed);
ZEF_API int32_t ZefGetPhaseSeed(void);

/* Tone table */
ZEF_API void ZefSetToneEnable(uint32_t first, uint32_t last, bool on);
ZEF_API bool ZefGetToneEnable(uint32_t tone);
ZEF_API double ZefGetToneFrequency(uint32_t tone); /* offset from the carrier, Hz */
ZEF_API void ZefSetTonePower(uint32_t tone, double db);
ZEF_API double ZefGetTonePower(uint32_t tone);
ZEF_API void ZefSetTonePhase(uint32_t tone, uint16_t set, double degrees);
ZEF_API double ZefGetTonePhase(uint32_t tone, uint16_t set);

/* Phase sets */
ZEF_API void ZefSetNSets(uint16_t count);
ZEF_API uint16_t ZefGetNSets(void);
ZEF_API uint16_t ZefGetNSetsMax(void);
ZEF_API void ZefSetMPSSignalRepetitions(uint32_t repetitions);
ZEF_API uint32_t ZefGetMPSSignalRepetitions(void);
ZEF_API double ZefGetMPSSignalRepetitionTime(void); /* seconds of one signal segment */
ZEF_API double ZefGetMPSSignalRepetitionsMax(void);
ZEF_API double ZefGetMPSSignalRepetitionsMin(void);
ZEF_API void ZefSetMPSSwitchBlocks(uint32_t blocks); /* blocks of 2 samples */
ZEF_API uint32_t ZefGetMPSSwitchBlocks(void);
ZEF_API double ZefGetMPSSwitchBlockTime(void);
ZEF_API double ZefGetMPSSwitchBlocksMax(void);
ZEF_API double ZefGetMPSSwitchBlocksMin(void);

/* Markers, in samples */
ZEF_API void ZefSetMarkerLength(uint32_t samples);
ZEF_API uint32_t ZefGetMarkerLength(void);
ZEF_API void ZefSetMarkerStart(uint32_t sample);
ZEF_API uint32_t ZefGetMarkerStart(void);
ZEF_API uint32_t ZefGetMarkerMax(void);
ZEF_API double ZefGetMarkerSampleTime(void);

/* Carrier */
ZEF_API void ZefSetFrequency(double hz);
ZEF_API double ZefGetFrequency(void);
ZEF_API double ZefGetFrequencyMax(void);
ZEF_API double ZefGetFrequencyMin(void);
ZEF_API double ZefGetBandwidthMax(void);
ZEF_API void ZefSetPower(double dbm); /* clamped to the generator's range */
ZEF_API double ZefGetPower(void);
ZEF_API double ZefGetPowerMax(void);
ZEF_API double ZefGetPowerMin(void);
ZEF_API void ZefSetOffsetFrequency(double hz);
ZEF_API double ZefGetOffsetFrequency(void);
ZEF_API void ZefSetOffsetPower(double db);
ZEF_API double ZefGetOffsetPower(void);
/* At most 14 characters; anything but letters and _ # + - becomes '_'. An empty
 * or null name keeps the current one. */
ZEF_API void ZefSetWaveformName(const char* name);
/* Valid until the calling thread's next call of this function. */
ZEF_API const char* ZefGetWaveformName(void);

/* Analyzer settings. Detector: 0 normal, 1 average, 2 sample, 3 positive peak,
 * 4 negative peak. Trigger: 0 immediate, 1 external 1, 2 external 2. */
ZEF_API void ZefSetSAAutoMode(bool on);
ZEF_API bool ZefGetSAAutoMode(void);
ZEF_API void ZefSetSASpan(double hz);
ZEF_API double ZefGetSASpan(void);
ZEF_API double ZefGetSASpanMax(void);
ZEF_API double ZefGetSASpanMin(void);
ZEF_API void ZefSetSARBW(double hz);
ZEF_API double ZefGetSARBW(void);
ZEF_API double ZefGetSARBWMax(void);
ZEF_API double ZefGetSARBWMin(void);
ZEF_API void ZefSetSAVBW(double hz);
ZEF_API double ZefGetSAVBW(void);
ZEF_API double ZefGetSAVBWMax(void);
ZEF_API double ZefGetSAVBWMin(void);
ZEF_API void ZefSetSAAtten(int16_t db);
ZEF_API int16_t ZefGetSAAtten(void);
ZEF_API int16_t ZefGetSAAttenMax(void);
ZEF_API int16_t ZefGetSAAttenMin(void);
ZEF_API void ZefSetSAAverages(uint16_t count);
ZEF_API uint16_t ZefGetSAAverages(void);
ZEF_API uint16_t ZefGetSAAveragesMax(void);
ZEF_API uint16_t ZefGetSAAveragesMin(void);
ZEF_API void ZefSetSADetector(int32_t detector);
ZEF_API int32_t ZefGetSADetector(void);
ZEF_API void ZefSetSATrigger(int32_t trigger);
ZEF_API int32_t ZefGetSATrigger(void);

/* Suppression bands: start and stop are offsets from the carrier in Hz, the level
 * is the required product level in dBc. Band indices are 0-based; an invalid
 * index does nothing. */
ZEF_API void ZefAddBand(double start, double stop, double level);
ZEF_API void ZefEditBand(uint16_t band, double start, double stop, double level);
ZEF_API void ZefRemoveBand(uint16_t band);
ZEF_API uint16_t ZefGetBandCount(void);
ZEF_API void ZefGetBandInfo(uint16_t band, double* start, double* stop, double* level);
/* Amplitude adjustment: level the measured tone powers before correcting. */
ZEF_API void ZefSetFlatten(bool on);
ZEF_API bool ZefGetFlatten(void);

/* Operations */
ZEF_API bool ZefCanPlay(void);
ZEF_API bool ZefCanCorrect(void);
ZEF_API bool ZefCanVerify(void);
/* Long operations run on a worker thread and return at once: 0 when accepted (the
 * outcome arrives as events, ending with ZefEventComplete), or a status code of
 * enum ZefStatus when refused (a refusal by validation still delivers one
 * ZefEventComplete; a Busy refusal delivers nothing). Events arrive on the worker
 * thread. */
ZEF_API int32_t ZefPlay(ZefCallback callback);
ZEF_API int32_t ZefCorrect(ZefCallback callback);
ZEF_API int32_t ZefVerify(ZefCallback callback);
/* Asks the current operation to stop at its next step; it still reports Complete. */
ZEF_API void ZefCancel(void);
/* Whether an operation is running. */
ZEF_API bool ZefIsBusy(void);
/* Waits until no operation runs: true when idle, false after timeout_ms
 * milliseconds (a negative value waits without limit), and false at once when
 * called from inside a progress callback (the operation cannot end while its
 * callback waits for it). */
ZEF_API bool ZefWaitForOperation(int32_t timeout_ms);
/* Why the calling thread's last detection, validation, refused operation, save
 * or load failed, or the failure that ended the last operation; "" when none did.
 * Valid until the calling thread's next call of this function. */
ZEF_API const char* ZefGetLastError(void);
/* Validates the setup against the instruments (opening and closing sessions);
 * without the analyzer, the power and spacing are first clamped to the
 * generator's limits. Returns a status code of enum ZefStatus. */
ZEF_API int32_t ZefValidateSetup(bool needAnalyzer);

/* CCDF: set is 1-based, or -1 for all phase sets one after the other. */
ZEF_API void ZefCalculateCCDF(int16_t set);
ZEF_API uint32_t ZefGetCCDFLength(void);
ZEF_API double ZefGetCCDFIncrement(void);
ZEF_API double ZefGetCCDFData(uint32_t point);

/* Segments as Play sends them to the generator, with canceling tones and the
 * scale factor: the signal segment of a phase set (0-based), or with isSwitch
 * its transition into the next set with the signal segment in front. Samples
 * are full scale at +-1.0; marker bytes hold marker 1 in bit 0 and marker 2 in
 * bit 1. ZefGetSegment copies at most `capacity` samples into each non-null
 * array and returns the segment's length (0 for a set that does not exist).
 * ZefGetSegmentName copies the name (cut to size - 1, NUL-terminated) and
 * returns its full length. */
ZEF_API uint32_t ZefGetSegment(uint16_t set, bool isSwitch, double* i, double* q, uint8_t* markers,
                               uint32_t capacity);
ZEF_API uint32_t ZefGetSegmentName(uint16_t set, bool isSwitch, char* name, uint32_t size);

/* Instruments. A setter copies the caller's record (a LAN host that is empty,
 * holds blanks or control characters, or has no NUL within its 1024 characters
 * is refused and changes nothing). A getter returns a new record, or null before
 * any configuration was set; free it with ZefFreeIOConfig or free(). */
ZEF_API void ZefSetSGIO(const ZefIOConfig* config);
ZEF_API ZefIOConfig* ZefGetSGIO(void);
ZEF_API void ZefSetSAIO(const ZefIOConfig* config);
ZEF_API ZefIOConfig* ZefGetSAIO(void);
ZEF_API void ZefFreeIOConfig(ZefIOConfig* config);
/* Whether a generator / analyzer this engine knows answers on the connection;
 * the held configuration is unchanged. */
ZEF_API bool ZefDetectSG(const ZefIOConfig* config);
ZEF_API bool ZefDetectSA(const ZefIOConfig* config);
/* The identified model; empty until an instrument was identified. Valid until
 * the calling thread's next call of the same function. */
ZEF_API const char* ZefGetSGModel(void);
ZEF_API const char* ZefGetSAModel(void);

/* Files */
/* A new setup: 8 tones at 1 MHz, one phase set, the generator at GPIB 0::19 and
 * the analyzer at GPIB 0::18, no bands. */
ZEF_API void ZefNewFile(void);
/* Writes the whole setup as a .zef file; false when it could not be written whole
 * (an existing file is then left as it was). */
ZEF_API bool ZefSaveFile(const char* path);
/* Reads a .zef file; false when it cannot be read or is not a valid setup, or an
 * operation is running: the engine is then unchanged. The corrections the file
 * holds (canceling tones and measured levels) come back for every product
 * position the loaded setup has. */
ZEF_API bool ZefLoadFile(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* DRAVIX_ZEF_H */
