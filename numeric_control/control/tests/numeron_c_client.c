/* Creates the control by ProgID from a temporary registry and drives it through
 * its vtable slots, without any window. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "numeron.h"

typedef struct {
    const void** lpVtbl;
} Object;
typedef HRESULT (*GetDouble)(Object*, double*);
typedef HRESULT (*PutDouble)(Object*, double);
typedef HRESULT (*GetLong)(Object*, LONG*);
typedef HRESULT (*PutLong)(Object*, LONG);
typedef HRESULT (*PutText)(Object*, BSTR);
typedef HRESULT (*GetText)(Object*, BSTR*);
typedef HRESULT (*NoArgs)(Object*);
typedef ULONG (*ReleaseFn)(Object*);

/* Counts failed checks; CHECK prints the failing expression with its file and line and carries on,
   so one run reports every failure and main turns the count into its exit status. */
static int failures = 0;
#define CHECK(c)                                                    \
    do {                                                            \
        if (!(c)) {                                                 \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #c); \
            ++failures;                                             \
        }                                                           \
    } while (0)
/* Skips the first seven vtable entries, so the NUMERON_SLOT_ indices count from the eighth; each
   call casts the entry to the signature that slot is used with. */
#define SLOT(o, s) ((o)->lpVtbl[7 + (s)])

int main(int argc, char** argv) {
    /* Exit status 2 marks a wrong argument count or a failed temporary folder, and 1 marks a
       failed check. */
    if (argc != 2) return 2;
    char folder[] = "/tmp/numeron-c-XXXXXX";
    if (!mkdtemp(folder)) return 2;
    char registry[256];
    snprintf(registry, sizeof registry, "%s/registry", folder);
    /* Set before the library is loaded and registered, so that registration and the ProgID lookup
       both use the file inside the temporary folder. */
    setenv("ORVANE_AUTOMATION_REGISTRY", registry, 1);
    void* library = dlopen(argv[1], RTLD_NOW);
    CHECK(library != NULL);
    if (!library) return 1;
    HRESULT (*registerServer)(void) = (HRESULT(*)(void))dlsym(library, "DllRegisterServer");
    CHECK(registerServer && registerServer() == S_OK);

    const char* name = NUMERON_PROGID;
    /* Widens the ASCII ProgID one char at a time; it must have at most 31 characters to fit with
       its terminator. */
    OLECHAR progid[32];
    size_t k = 0;
    for (; name[k]; ++k) progid[k] = (OLECHAR)name[k];
    progid[k] = 0;
    CLSID clsid;
    CHECK(CLSIDFromProgID(progid, &clsid) == S_OK);
    Object* c = NULL;
    CHECK(CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_INumeron, (void**)&c) == S_OK);
    if (!c) return 1;

    double d = -1;
    LONG l = -1;
    CHECK(((GetDouble)SLOT(c, NUMERON_SLOT_get_Value))(c, &d) == S_OK && d == 0);
    CHECK(((GetLong)SLOT(c, NUMERON_SLOT_get_TextBoxWidth))(c, &l) == S_OK && l == 47);
    /* 2e15 lies beyond the default limits while 3 is accepted; raising Minimum to 5 then lifts the
       value to 5 and reports this with its own success code. */
    CHECK(((PutDouble)SLOT(c, NUMERON_SLOT_put_Value))(c, 2e15) == NUMERON_E_VALUE_OUT_OF_RANGE);
    CHECK(((PutDouble)SLOT(c, NUMERON_SLOT_put_Value))(c, 3) == S_OK);
    CHECK(((PutDouble)SLOT(c, NUMERON_SLOT_put_Minimum))(c, 5) == NUMERON_S_RAISED_TO_MINIMUM);
    CHECK(((GetDouble)SLOT(c, NUMERON_SLOT_GetValue))(c, &d) == S_OK && d == 5);
    /* Units type 1 makes 2.5e9 read back as "2.5 GHz". */
    CHECK(((PutLong)SLOT(c, NUMERON_SLOT_put_UnitsType))(c, 1) == S_OK);
    CHECK(((PutDouble)SLOT(c, NUMERON_SLOT_put_Value))(c, 2.5e9) == S_OK);
    BSTR text = NULL;
    CHECK(((GetText)SLOT(c, NUMERON_SLOT_GetValueAsText))(c, &text) == S_OK);
    const char* expected = "2.5 GHz";
    CHECK(SysStringLen(text) == strlen(expected));
    for (size_t i = 0; text && i < strlen(expected); ++i) CHECK(text[i] == (OLECHAR)expected[i]);
    SysFreeString(text);
    /* Zero-length but allocated, so both setters receive an empty string, not a null pointer. */
    BSTR empty = SysAllocStringLen(NULL, 0);
    CHECK(((PutText)SLOT(c, NUMERON_SLOT_put_FormatMask))(c, empty) == NUMERON_E_EMPTY_FORMAT_MASK);
    CHECK(((PutText)SLOT(c, NUMERON_SLOT_put_LabelCaption))(c, empty) == NUMERON_E_EMPTY_LABEL_CAPTION);
    SysFreeString(empty);
    /* A negative resolution is stored as its magnitude, so -0.5 reads back as 0.5. */
    CHECK(((PutDouble)SLOT(c, NUMERON_SLOT_put_Resolution))(c, -0.5) == S_OK);
    CHECK(((GetDouble)SLOT(c, NUMERON_SLOT_get_Resolution))(c, &d) == S_OK && d == 0.5);
    CHECK(((NoArgs)SLOT(c, NUMERON_SLOT_HideControl))(c) == S_OK);
    CHECK(((GetLong)SLOT(c, NUMERON_SLOT_get_Visible))(c, &l) == S_OK && l == 0);
    /* A maximum equal to the current value leaves no room for a step up. */
    CHECK(((PutDouble)SLOT(c, NUMERON_SLOT_put_Maximum))(c, 2.5e9) == S_OK);
    CHECK(((NoArgs)SLOT(c, NUMERON_SLOT_SpoofSpinUp))(c) == NUMERON_E_STEP_REFUSED);
    /* No widget was ever made in this client, so the handle is 0. */
    CHECK(((GetLong)SLOT(c, NUMERON_SLOT_get_hWnd))(c, &l) == S_OK && l == 0);
    /* Entry 2 is Release; a return of 0 means this was the last reference. */
    CHECK(((ReleaseFn)c->lpVtbl[2])(c) == 0);

    /* The registry file and its ".lock" companion go first, because rmdir removes only an empty
       folder. */
    unlink(registry);
    char lock[300];
    snprintf(lock, sizeof lock, "%s.lock", registry);
    unlink(lock);
    rmdir(folder);
    if (failures == 0) printf("C client: the control behaves through its slots\n");
    return failures == 0 ? 0 : 1;
}
