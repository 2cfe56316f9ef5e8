/* Creates the test object by ProgID from a registry in a temporary file and
 * calls it through its vtable slots, as a C program would. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "test_object.h"

/* The object's own methods come after the three IUnknown entries and the four IDispatch entries in
   the vtable, so its own slot 0 is vtable entry 7. */
#define DISPATCH_SLOTS 7

/* This layout matches a COM interface pointer from C: the first field points to the vtable. */
typedef struct {
    const void** lpVtbl;
} Object;

/* In C each method takes the object explicitly as its first argument. */
typedef HRESULT (*QueryInterfaceFn)(Object*, const IID*, void**);
typedef ULONG (*ReleaseFn)(Object*);
typedef HRESULT (*GetDoubleFn)(Object*, double*);
typedef HRESULT (*PutDoubleFn)(Object*, double);
typedef HRESULT (*GetItemFn)(Object*, LONG, double*);
typedef HRESULT (*PutItemFn)(Object*, LONG, double);
typedef HRESULT (*DivideFn)(Object*, LONG, LONG, LONG*, LONG*);
typedef HRESULT (*GetBstrFn)(Object*, BSTR*);
typedef HRESULT (*PutBstrFn)(Object*, BSTR);
typedef HRESULT (*GetDescriptionFn)(Object*, BSTR*);

static int failures = 0;
#define CHECK(condition)                                                \
    do {                                                                \
        if (!(condition)) {                                             \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                 \
        }                                                               \
    } while (0)

/* The indices used below are 0/1 for getting and putting the name, 2/3 for the level, 4/5 for the
   item, and 6 for Divide. */
static const void* Slot(Object* o, int mine) { return o->lpVtbl[DISPATCH_SLOTS + mine]; }

/* The conversion only widens each byte to one unit, so it suits ASCII only. It truncates to size -
   1 units and always writes the terminator. */
static void Utf16(const char* text, OLECHAR* out, size_t size) {
    size_t i = 0;
    for (; text[i] && i + 1 < size; ++i) out[i] = (OLECHAR)(unsigned char)text[i];
    out[i] = 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s TEST-OBJECT-LIBRARY\n", argv[0]);
        return 2;
    }
    /* mkstemp creates an empty file. Its path goes into the environment before the server is
       loaded, so registration writes into that file. */
    char registry[] = "/tmp/orvane-c-client-XXXXXX";
    int fd = mkstemp(registry);
    if (fd < 0) return 2;
    close(fd);
    setenv("ORVANE_AUTOMATION_REGISTRY", registry, 1);

    void* server = dlopen(argv[1], RTLD_NOW);
    CHECK(server != NULL);
    if (!server) return 1;
    /* The C-style registration entry must put the ProgID and CLSID into the registry file before
       the lookup below can succeed. */
    HRESULT (*registerServer)(void) = (HRESULT(*)(void))dlsym(server, "DllRegisterServer");
    CHECK(registerServer && registerServer() == S_OK);

    OLECHAR progid[64];
    Utf16(TEST_OBJECT_PROGID, progid, 64);
    CLSID clsid;
    CHECK(CLSIDFromProgID(progid, &clsid) == S_OK);
    CHECK(memcmp(&clsid, &CLSID_TestObject, sizeof clsid) == 0);

    Object* object = NULL;
    CHECK(CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_ITestObject, (void**)&object) == S_OK);
    if (!object) return 1;

    double level = 1;
    /* The level is put first and then read back. level starts at 1 so that a get which writes
       nothing still fails the check. */
    CHECK(((PutDoubleFn)Slot(object, 3))(object, -42.5) == S_OK);
    CHECK(((GetDoubleFn)Slot(object, 2))(object, &level) == S_OK && level == -42.5);

    CHECK(((PutItemFn)Slot(object, 5))(object, 7, 3.25) == S_OK);
    double item = 0;
    CHECK(((GetItemFn)Slot(object, 4))(object, 7, &item) == S_OK && item == 3.25);

    LONG quotient = 0, remainder = 0;
    /* 17 divided by 5 gives quotient 3 and remainder 2 through the two out pointers. */
    CHECK(((DivideFn)Slot(object, 6))(object, 17, 5, &quotient, &remainder) == S_OK);
    CHECK(quotient == 3 && remainder == 2);

    OLECHAR text[16];
    Utf16("bench 1", text, 16);
    BSTR name = SysAllocString(text);
    CHECK(((PutBstrFn)Slot(object, 1))(object, name) == S_OK);
    SysFreeString(name);
    name = NULL;
    CHECK(((GetBstrFn)Slot(object, 0))(object, &name) == S_OK);
    /* "bench 1" is 7 units long. The returned BSTR must match it unit for unit. */
    CHECK(SysStringLen(name) == 7 && memcmp(name, text, 7 * sizeof(OLECHAR)) == 0);
    SysFreeString(name);

    /* A refusal leaves error information for the thread. */
    CHECK(FAILED(((PutDoubleFn)Slot(object, 3))(object, 1000)));
    IErrorInfo* info = NULL;
    CHECK(GetErrorInfo(0, &info) == S_OK && info);
    if (info) {
        Object* error = (Object*)info;
        BSTR description = NULL;
        /* IErrorInfo entry 5 is GetDescription: three IUnknown entries, then GetGUID, GetSource,
           GetDescription. */
        CHECK(((GetDescriptionFn)error->lpVtbl[5])(error, &description) == S_OK);
        CHECK(SysStringLen(description) > 0);
        SysFreeString(description);
        ((ReleaseFn)error->lpVtbl[2])(error);
    }
    /* GetErrorInfo hands over the thread's error object and clears it, so a second call finds
       nothing. */
    CHECK(GetErrorInfo(0, &info) == S_FALSE && info == NULL);

    /* The same object through IUnknown::QueryInterface. */
    Object* dispatch = NULL;
    CHECK(((QueryInterfaceFn)object->lpVtbl[0])(object, &IID_IDispatch, (void**)&dispatch) == S_OK);
    if (dispatch) ((ReleaseFn)dispatch->lpVtbl[2])(dispatch);
    /* The dispatch reference was already released, so this Release must drop the count to zero. */
    CHECK(((ReleaseFn)object->lpVtbl[2])(object) == 0);

    HRESULT (*unregisterServer)(void) = (HRESULT(*)(void))dlsym(server, "DllUnregisterServer");
    CHECK(unregisterServer && unregisterServer() == S_OK);
    /* After unregistering, the ProgID must no longer resolve. */
    CHECK(CLSIDFromProgID(progid, &clsid) == REGDB_E_CLASSNOTREG);
    unlink(registry);
    if (failures == 0) printf("C client: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
