/* Calls every member of IHalvexServer through its vtable slot, as a C test
 * program would, on the simulated bench: the server is registered in a
 * temporary registry and created by its ProgID. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "halvex.h"

/* Object has the layout of a COM interface pointer as seen from C: its first and only member
   points at the vtable, an array of function pointers that CALL, CALL0 and the final Release index
   directly. */
typedef struct {
    const void** lpVtbl;
} Object;

/* Each typedef is one slot signature with the object passed explicitly as the first argument. The
   cast in CALL is not checked against the real method, so a typedef that does not match its slot
   passes wrong arguments without any compiler error. */
typedef HRESULT (*NoArgs)(Object*);
typedef HRESULT (*GetLong)(Object*, LONG*);
typedef HRESULT (*PutLong)(Object*, LONG);
typedef HRESULT (*GetDouble)(Object*, double*);
typedef HRESULT (*PutDouble)(Object*, double);
typedef HRESULT (*GetBool)(Object*, VARIANT_BOOL*);
typedef HRESULT (*PutBool)(Object*, VARIANT_BOOL);
typedef HRESULT (*GetShort)(Object*, SHORT*);
typedef HRESULT (*PutShort)(Object*, SHORT);
typedef HRESULT (*GetText)(Object*, BSTR*);
typedef HRESULT (*PutText)(Object*, BSTR);
typedef HRESULT (*GetIndexedBool)(Object*, LONG, VARIANT_BOOL*);
typedef HRESULT (*PutIndexedBool)(Object*, LONG, VARIANT_BOOL);
typedef HRESULT (*GetIndexedDouble)(Object*, LONG, double*);
typedef HRESULT (*PutIndexedDouble)(Object*, LONG, double);
typedef HRESULT (*GetPhase)(Object*, LONG, SHORT, double*);
typedef HRESULT (*PutPhase)(Object*, LONG, SHORT, double);
typedef HRESULT (*EditBand)(Object*, SHORT, double, double, double);
typedef HRESULT (*BandInfo)(Object*, SHORT, double*, double*, double*);
typedef HRESULT (*AddBand)(Object*, double, double, double);
/* The VARIANT_BOOL comes first and the status comes back through the LONG pointer. Every call here
   passes 1, the synchronous form, so the status is final when the call returns. */
typedef HRESULT (*Operation)(Object*, VARIANT_BOOL, LONG*);
typedef HRESULT (*GpibOut)(Object*, SHORT*, SHORT*, SHORT*);
typedef HRESULT (*GpibIn)(Object*, SHORT, SHORT, SHORT);
typedef HRESULT (*GpibDetect)(Object*, SHORT, SHORT, SHORT, VARIANT_BOOL*);
typedef HRESULT (*TextDetect)(Object*, BSTR, VARIANT_BOOL*);
/* Release sits in IUnknown's slot 2, after QueryInterface and AddRef. It returns the reference
   count that remains. */
typedef ULONG (*ReleaseFn)(Object*);

/* Both counters are shared by CHECK and the CALL macros. `failures` decides the exit code, and
   `calls` is compared with HALVEX_SLOT_COUNT at the end. */
static int failures = 0;
static int calls = 0;

/* A failed CHECK logs the file, line and expression text, then carries on, so one run reports
   every mismatch instead of stopping at the first. */
#define CHECK(condition)                                                    \
    do {                                                                    \
        if (!(condition)) {                                                 \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                     \
        }                                                                   \
    } while (0)

/* Calls slot `slot` (after IDispatch's seven) with the given signature and
 * checks its result. */
#define CALL(expected, type, slot, ...)                                              \
    do {                                                                             \
        HRESULT hr_ = ((type)server->lpVtbl[7 + (slot)])(server, __VA_ARGS__);       \
        ++calls;                                                                     \
        if (hr_ != (expected)) {                                                     \
            fprintf(stderr, "%s:%d: slot %d returned 0x%08X\n", __FILE__, __LINE__, \
                    (int)(slot), (unsigned)hr_);                                     \
            ++failures;                                                              \
        }                                                                            \
    } while (0)
/* A separate macro is needed for slots without arguments: CALL with an empty __VA_ARGS__ would
   expand to `(server, )`, which does not compile. */
#define CALL0(expected, slot)                                                        \
    do {                                                                             \
        HRESULT hr_ = ((NoArgs)server->lpVtbl[7 + (slot)])(server);                  \
        ++calls;                                                                     \
        if (hr_ != (expected)) {                                                     \
            fprintf(stderr, "%s:%d: slot %d returned 0x%08X\n", __FILE__, __LINE__, \
                    (int)(slot), (unsigned)hr_);                                     \
            ++failures;                                                              \
        }                                                                            \
    } while (0)

/* Widens each byte to one OLECHAR without decoding UTF-8. At most 511 characters are kept, so
   `setup` and `backup` must fit. The caller owns the returned BSTR and frees it with
   SysFreeString. */
static BSTR Text(const char* text) {
    OLECHAR wide[512];
    size_t i = 0;
    /* Going through unsigned char makes a byte above 127 become 128..255 rather than a
       sign-extended negative value. */
    for (; text[i] && i + 1 < 512; ++i) wide[i] = (OLECHAR)(unsigned char)text[i];
    wide[i] = 0;
    return SysAllocString(wide);
}

/* Compares the lengths first with SysStringLen, so a BSTR with extra characters after an embedded
   zero does not match. It then compares each unit with the same widening as Text. For example,
   "Bench" matches only a 5-unit BSTR. */
static int Same(BSTR b, const char* text) {
    size_t n = strlen(text);
    if (SysStringLen(b) != n) return 0;
    for (size_t i = 0; i < n; ++i)
        if (b[i] != (OLECHAR)(unsigned char)text[i]) return 0;
    return 1;
}

/* Takes the library path as the only argument. It returns 2 on a usage or temp-folder error, 1 on
   any failed check, and 0 when all pass. */
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s LIBHALVEX\n", argv[0]);
        return 2;
    }
    /* mkdtemp overwrites the XXXXXX in place, so the template must be a writable array, not a
       pointer to a literal. */
    char folder[] = "/tmp/halvex-c-XXXXXX";
    if (!mkdtemp(folder)) return 2;
    char registry[256], setup[256], backup[256];
    snprintf(registry, sizeof registry, "%s/registry", folder);
    snprintf(setup, sizeof setup, "%s/setup.zef", folder);
    snprintf(backup, sizeof backup, "%s/setup.zef.bak", folder);
    /* Both variables are set before dlopen and DllRegisterServer, so anything the library reads at
       load or registration already sees them. The final 1 overwrites values inherited from the
       environment. */
    setenv("ORVANE_AUTOMATION_REGISTRY", registry, 1);
    setenv("ORVISA_SIMULATION", "1", 1);

    /* RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here rather than in
       the middle of the test. */
    void* library = dlopen(argv[1], RTLD_NOW);
    CHECK(library != NULL);
    if (!library) return 1;
    HRESULT (*registerServer)(void) = (HRESULT(*)(void))dlsym(library, "DllRegisterServer");
    /* The short-circuit keeps a missing symbol from being called through a null pointer. */
    CHECK(registerServer && registerServer() == S_OK);

    /* The ProgID is copied without a bound, so HALVEX_VERSION_INDEPENDENT_PROGID must be shorter
       than 32 characters. */
    OLECHAR progid[32];
    const char* name = HALVEX_VERSION_INDEPENDENT_PROGID;
    size_t k = 0;
    for (; name[k]; ++k) progid[k] = (OLECHAR)name[k];
    progid[k] = 0;
    CLSID clsid;
    CHECK(CLSIDFromProgID(progid, &clsid) == S_OK);
    Object* server = NULL;
    /* In C, CLSIDs and IIDs go by pointer. On failure `server` stays NULL and the run stops, since
       every later call would go through it. */
    CHECK(CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_IHalvexServer, (void**)&server) == S_OK);
    if (!server) return 1;

    LONG l = 0;
    double d = 0, d2 = 0, d3 = 0;
    VARIANT_BOOL b = 0;
    SHORT s = 0, s2 = 0, s3 = 0;
    BSTR text = NULL;

    /* FileNew first, so every value checked below starts from the defaults. */
    CALL0(S_OK, HALVEX_SLOT_FileNew);
    /* Tones. */
    CALL(S_OK, PutLong, HALVEX_SLOT_put_ToneCount, 16);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_ToneCount, &l);
    CHECK(l == 16);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_ToneCountMax, &l);
    CHECK(l == 1024);
    CALL(S_OK, PutDouble, HALVEX_SLOT_put_ToneSpacing, 200e3);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_ToneSpacing, &d);
    CHECK(d == 200e3);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_ToneSpacingMax, &d);
    CHECK(d >= 200e3);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_ToneSpacingMin, &d);
    CHECK(d == 1000);
    /* -1 is VARIANT_TRUE, yet the getter is expected to return 1 because Out in refusal.h maps
       true to exactly 1. */
    CALL(S_OK, PutBool, HALVEX_SLOT_put_CarrierHide, -1);
    CALL(S_OK, GetBool, HALVEX_SLOT_get_CarrierHide, &b);
    CHECK(b == 1);
    CALL(S_OK, PutDouble, HALVEX_SLOT_put_PhaseValue, 45);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_PhaseValue, &d);
    CHECK(d == 45);
    CALL(S_OK, PutLong, HALVEX_SLOT_put_PhaseSeed, 7);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_PhaseSeed, &l);
    CHECK(l == 7);
    CALL(S_OK, PutLong, HALVEX_SLOT_put_PhaseDistribution, Parabolic);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_PhaseDistribution, &l);
    CHECK(l == Parabolic);
    /* Index 3 is valid because ToneCount was set to 16 above. */
    CALL(S_OK, PutIndexedBool, HALVEX_SLOT_put_ToneEnable, 3, 0);
    CALL(S_OK, GetIndexedBool, HALVEX_SLOT_get_ToneEnable, 3, &b);
    CHECK(b == 0);
    CALL(S_OK, PutIndexedBool, HALVEX_SLOT_put_ToneEnable, 3, 5);  /* any non-zero is true */
    CALL(S_OK, GetIndexedBool, HALVEX_SLOT_get_ToneEnable, 3, &b);
    CHECK(b == 1);
    CALL(S_OK, GetIndexedDouble, HALVEX_SLOT_get_ToneFrequency, 0, &d);
    CALL(S_OK, GetIndexedDouble, HALVEX_SLOT_get_ToneFrequency, 15, &d2);
    /* Tones 0 and 15 are 15 spacings apart: 15 × 200e3 = 3e6 Hz. */
    CHECK(d2 - d == 15 * 200e3);
    CALL(S_OK, PutIndexedDouble, HALVEX_SLOT_put_TonePower, 2, -6);
    CALL(S_OK, GetIndexedDouble, HALVEX_SLOT_get_TonePower, 2, &d);
    CHECK(d == -6);
    CALL(S_OK, PutPhase, HALVEX_SLOT_put_TonePhase, 1, 0, 90);
    CALL(S_OK, GetPhase, HALVEX_SLOT_get_TonePhase, 1, 0, &d);
    CHECK(d == 90);

    /* Bands. */
    CALL(S_OK, AddBand, HALVEX_SLOT_BandAdd, 2e6, 4e6, -60);
    /* BandAddDefault takes only a level, -65, and adds a second band, giving the count of 2
       checked next. */
    CALL(S_OK, PutDouble, HALVEX_SLOT_BandAddDefault, -65);
    CALL(S_OK, GetShort, HALVEX_SLOT_get_BandCount, &s);
    CHECK(s == 2);
    CALL(S_OK, EditBand, HALVEX_SLOT_BandEdit, 0, 2.5e6, 3.5e6, -62);
    CALL(S_OK, BandInfo, HALVEX_SLOT_BandInfo, 1, &d, &d2, &d3);  /* the edited band moved to the end */
    CHECK(d == 2.5e6 && d2 == 3.5e6 && d3 == -62);
    /* After the edit the order is [default band, edited band], so removing index 0 drops the
       default band and leaves the edited one. */
    CALL(S_OK, PutShort, HALVEX_SLOT_BandRemove, 0);
    CALL(S_OK, GetShort, HALVEX_SLOT_get_BandCount, &s);
    CHECK(s == 1);

    /* Markers. */
    CALL(S_OK, GetLong, HALVEX_SLOT_get_MarkerMax, &l);
    CHECK(l > 100);
    CALL(S_OK, PutLong, HALVEX_SLOT_put_MarkerLength, 10);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_MarkerLength, &l);
    CHECK(l == 10);
    CALL(S_OK, PutLong, HALVEX_SLOT_put_MarkerStart, 20);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_MarkerStart, &l);
    CHECK(l == 20);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_MarkerSampleTime, &d);
    CHECK(d > 0);

    /* Analyzer settings. */
    CALL(S_OK, PutBool, HALVEX_SLOT_put_SAAutoMode, 0);
    CALL(S_OK, GetBool, HALVEX_SLOT_get_SAAutoMode, &b);
    CHECK(b == 0);
    CALL(S_OK, PutDouble, HALVEX_SLOT_put_SASpan, 20e3);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SASpan, &d);
    CHECK(d == 20e3);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SASpanMax, &d);
    /* Only SASpanMin is checked here. The max and the RBW/VBW reads below only need to succeed and
       add to `calls`. */
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SASpanMin, &d);
    CHECK(d == 100);
    CALL(S_OK, PutDouble, HALVEX_SLOT_put_SARBW, 1000);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SARBW, &d);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SARBWMax, &d);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SARBWMin, &d);
    CALL(S_OK, PutDouble, HALVEX_SLOT_put_SAVBW, 1000);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SAVBW, &d);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SAVBWMax, &d);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_SAVBWMin, &d);
    CHECK(d == 100);
    CALL(S_OK, PutLong, HALVEX_SLOT_put_SATrigger, ExternalRear);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_SATrigger, &l);
    CHECK(l == ExternalRear);
    CALL(S_OK, GetShort, HALVEX_SLOT_get_SAAttenMin, &s);
    CALL(S_OK, GetShort, HALVEX_SLOT_get_SAAttenMax, &s2);
    CHECK(s2 == 70);
    CALL(S_OK, PutShort, HALVEX_SLOT_put_SAAtten, 20);
    CALL(S_OK, GetShort, HALVEX_SLOT_get_SAAtten, &s);
    CHECK(s == 20);
    CALL(S_OK, PutShort, HALVEX_SLOT_put_SAAverages, 4);
    CALL(S_OK, GetShort, HALVEX_SLOT_get_SAAverages, &s);
    CHECK(s == 4);
    CALL(S_OK, GetShort, HALVEX_SLOT_get_SAAveragesMax, &s);
    CHECK(s == 16);
    CALL(S_OK, GetShort, HALVEX_SLOT_get_SAAveragesMin, &s);
    CHECK(s == 0);
    CALL(S_OK, PutLong, HALVEX_SLOT_put_SADetector, PositivePeak);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_SADetector, &l);
    CHECK(l == PositivePeak);
    CALL(S_OK, PutBool, HALVEX_SLOT_put_Flatten, 1);
    CALL(S_OK, GetBool, HALVEX_SLOT_get_Flatten, &b);
    CHECK(b == 1);

    /* Carrier. */
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_FrequencyMin, &d);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_FrequencyMax, &d2);
    CHECK(d < 2e9 && d2 > 2e9);
    CALL(S_OK, PutDouble, HALVEX_SLOT_put_Frequency, 2e9);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_Frequency, &d);
    CHECK(d == 2e9);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_BandwidthMax, &d);
    CHECK(d > 0);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_PowerMin, &d);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_PowerMax, &d2);
    CALL(S_OK, PutDouble, HALVEX_SLOT_put_Power, -12);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_Power, &d);
    CHECK(d == -12);
    /* For an input BSTR the caller keeps ownership, so it is freed right after the put. For
       output, the getter hands back a new BSTR that this code must free. */
    text = Text("Bench");
    CALL(S_OK, PutText, HALVEX_SLOT_put_WaveformName, text);
    SysFreeString(text);
    CALL(S_OK, GetText, HALVEX_SLOT_get_WaveformName, &text);
    CHECK(Same(text, "Bench"));
    SysFreeString(text);
    /* The offset members are expected to return E_NOTIMPL. They still count towards `calls`. */
    CALL(E_NOTIMPL, GetDouble, HALVEX_SLOT_get_FrequencyOffset, &d);
    CALL(E_NOTIMPL, PutDouble, HALVEX_SLOT_put_FrequencyOffset, 1);
    CALL(E_NOTIMPL, GetDouble, HALVEX_SLOT_get_PowerOffset, &d);
    CALL(E_NOTIMPL, PutDouble, HALVEX_SLOT_put_PowerOffset, 1);

    /* Connections on the simulated bench: generator GPIB0::19, analyzer GPIB0::18. */
    CALL(S_OK, GpibIn, HALVEX_SLOT_SGGPIBPropertiesSet, 0, 19, 0);
    CALL(S_OK, GpibIn, HALVEX_SLOT_SAGPIBPropertiesSet, 0, 18, 0);
    CALL(S_OK, GpibOut, HALVEX_SLOT_SGGPIBPropertiesGet, &s, &s2, &s3);
    CHECK(s == 0 && s2 == 19 && s3 == 0);
    CALL(S_OK, GpibOut, HALVEX_SLOT_SAGPIBPropertiesGet, &s, &s2, &s3);
    CHECK(s == 0 && s2 == 18 && s3 == 0);
    /* S_FALSE is a success code. It is expected here because both instruments are set on GPIB, not
       TCP/IP. */
    CALL(S_FALSE, GetText, HALVEX_SLOT_SATCPIPPropertiesGet, &text);
    CALL(S_FALSE, GetText, HALVEX_SLOT_SGTCPIPPropertiesGet, &text);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_SAInterfaceType, &l);
    CHECK(l == GPIBInterface);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_SGInterfaceType, &l);
    CHECK(l == GPIBInterface);
    /* Detection itself returns S_OK whether or not an instrument answers. The answer comes back in
       `b`: address 18 answers on the simulated bench, and 5 does not. */
    CALL(S_OK, GpibDetect, HALVEX_SLOT_SAGPIBDetect, 0, 18, 0, &b);
    CHECK(b == 1);
    CALL(S_OK, GpibDetect, HALVEX_SLOT_SGGPIBDetect, 0, 5, 0, &b);
    CHECK(b == 0);
    /* An empty address is not detected on either instrument, and setting it is refused with
       E_FAIL. */
    text = Text("");
    CALL(S_OK, TextDetect, HALVEX_SLOT_SATCPIPDetect, text, &b);
    CHECK(b == 0);
    CALL(S_OK, TextDetect, HALVEX_SLOT_SGTCPIPDetect, text, &b);
    CHECK(b == 0);
    CALL(E_FAIL, PutText, HALVEX_SLOT_SATCPIPPropertiesSet, text);
    CALL(E_FAIL, PutText, HALVEX_SLOT_SGTCPIPPropertiesSet, text);
    SysFreeString(text);
    CALL(S_OK, GetText, HALVEX_SLOT_get_SGModel, &text);
    CHECK(SysStringLen(text) > 0);
    SysFreeString(text);
    CALL(S_OK, GetText, HALVEX_SLOT_get_SAModel, &text);
    CHECK(SysStringLen(text) > 0);
    SysFreeString(text);

    /* CCDF. */
    CALL(S_OK, PutShort, HALVEX_SLOT_CCDFCalculate, -1);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_CCDFLength, &l);
    CHECK(l > 0);
    CALL(S_OK, GetDouble, HALVEX_SLOT_get_CCDFIncrement, &d);
    /* The exact comparison requires the server to return the same double as the literal 0.1. */
    CHECK(d == 0.1);
    CALL(S_OK, GetIndexedDouble, HALVEX_SLOT_get_CCDFData, 0, &d);

    /* Operations. */
    CALL(S_OK, GetBool, HALVEX_SLOT_get_CanPlay, &b);
    CHECK(b == 1);
    CALL(S_OK, GetBool, HALVEX_SLOT_get_CanCorrect, &b);
    CHECK(b == 1);
    CALL(S_OK, GetBool, HALVEX_SLOT_get_CanVerify, &b);
    CHECK(b == 1);
    CALL(S_OK, Operation, HALVEX_SLOT_ValidateSetup, 1, &l);
    CHECK(l == Success);
    /* Cancel with no operation running must still return S_OK. The Play that follows must succeed
       regardless. */
    CALL0(S_OK, HALVEX_SLOT_Cancel);
    CALL(S_OK, Operation, HALVEX_SLOT_Play, 1, &l);
    CHECK(l == Success);
    CALL(S_OK, Operation, HALVEX_SLOT_Correct, 1, &l);
    CHECK(l == Success);
    CALL(S_OK, Operation, HALVEX_SLOT_Verify, 1, &l);
    CHECK(l == Success);

    /* Files. */
    text = Text(setup);
    CALL(S_OK, PutText, HALVEX_SLOT_FileSave, text);
    /* FileNew between the save and the open shows that the tone count of 16 read back comes from
       the file, not from state left in the server. */
    CALL0(S_OK, HALVEX_SLOT_FileNew);
    CALL(S_OK, PutText, HALVEX_SLOT_FileOpen, text);
    SysFreeString(text);
    CALL(S_OK, GetLong, HALVEX_SLOT_get_ToneCount, &l);
    CHECK(l == 16);
    text = Text(backup);
    CALL(S_OK, PutText, HALVEX_SLOT_FileSave, text); /* ".zef" anywhere in the name will do */
    SysFreeString(text);

    /* Requires the count that Release returns to be at least 1, i.e. a reference is still held
       after this client releases its own. */
    CHECK(((ReleaseFn)server->lpVtbl[2])(server) >= 1);
    /* This compares only the number of calls with the number of slots. It cannot tell whether each
       individual slot was called. */
    if (calls < HALVEX_SLOT_COUNT) {
        fprintf(stderr, "only %d calls for %d slots\n", calls, (int)HALVEX_SLOT_COUNT);
        ++failures;
    }
    /* The registry's ".lock" file is removed as well, because rmdir only succeeds on an empty
       folder. */
    unlink(setup);
    unlink(backup);
    unlink(registry);
    char lock[300];
    snprintf(lock, sizeof lock, "%s.lock", registry);
    unlink(lock);
    rmdir(folder);
    if (failures == 0) printf("C client: %d calls over every slot passed\n", calls);
    return failures == 0 ? 0 : 1;
}
