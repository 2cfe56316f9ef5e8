// Threads, ProgIDs and creating objects from the class registry.
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "guid_text.h"
#include "orvane_automation.h"
#include "registry.h"
#include "support/errors.h"
#include "text.h"

using namespace orvane::automation;

namespace {

// Per-thread initialisation state: initialised counts CoInitializeEx calls not yet matched by
// CoUninitialize, and model is the concurrency model those calls asked for while that count is
// above zero.
struct ThreadState {
    int initialised = 0;
    DWORD model = 0;
};
thread_local ThreadState t_thread;

// A ProgID as the platform allows it: 1 to 39 characters, letters, digits and
// periods, not starting with a digit.
bool WellFormedProgId(const std::string& p) {
    // A leading digit and an empty name both fail, so "1Word.Application" is rejected; every
    // accepted character is ASCII, so the size test caps the name at 39 characters.
    if (p.empty() || p.size() > 39 || (p[0] >= '0' && p[0] <= '9')) return false;
    for (char c : p)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'))
            return false;
    return true;
}

using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);

// Server libraries stay loaded once an object came from them.
GetClassObject LoadServer(const std::string& library, std::string& why, HRESULT& hr) {
    // One cache for the whole process, guarded by the mutex, so two threads creating objects from
    // the same path load it once; a failed load is not cached and is tried again on the next call.
    static std::mutex mutex;
    static std::map<std::string, GetClassObject> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = loaded.find(library); it != loaded.end()) return it->second;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = ::dlerror();
        why = "the server library " + library + " cannot be loaded: " + (e ? e : "unknown reason");
        hr = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    auto entry = reinterpret_cast<GetClassObject>(::dlsym(handle, "DllGetClassObject"));
    if (!entry) {
        why = "the server library " + library + " has no DllGetClassObject";
        hr = CO_E_ERRORINDLL;
        ::dlclose(handle);
        return nullptr;
    }
    // Keyed by the path text as registered, so two different spellings of one file make two
    // entries.
    loaded[library] = entry;
    return entry;
}

}  // namespace

extern "C" {

HRESULT CoInitializeEx(void*, DWORD model) {
    if (model != COINIT_MULTITHREADED && model != COINIT_APARTMENTTHREADED) return E_INVALIDARG;
    // A nested call must ask for the same model: after a multithreaded call, an apartment-threaded
    // one fails with RPC_E_CHANGED_MODE until the count returns to zero.
    if (t_thread.initialised > 0 && t_thread.model != model) return RPC_E_CHANGED_MODE;
    t_thread.model = model;
    // The first call on a thread returns S_OK and each nested one S_FALSE; all of them raise the
    // count that CoUninitialize lowers.
    return t_thread.initialised++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize(void) {
    // Calls beyond the count are ignored, so the count does not go below zero.
    if (t_thread.initialised > 0) --t_thread.initialised;
}

size_t OrvaneRegistryPath(char* path, size_t size) {
    const std::string p = Registry::Path();
    if (path && size > 0) {
        // Returns the full length, like snprintf: with a 10-byte buffer and a 40-character path, 9
        // characters and a terminator are copied and 40 is returned, so the caller can retry with
        // 41 bytes; a null buffer or zero size only asks for the length.
        const size_t n = std::min(size - 1, p.size());
        std::memcpy(path, p.data(), n);
        path[n] = '\0';
    }
    return p.size();
}

HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid) {
    if (!progid || !clsid) return E_INVALIDARG;
    try {
        std::string name = Utf8(progid);
        if (!WellFormedProgId(name)) {
            RaiseError("CLSIDFromProgID", "\"" + name + "\" is not a valid ProgID");
            return CO_E_CLASSSTRING;
        }
        std::vector<RegistryKey> keys;
        std::string why;
        if (!Registry::Load(Registry::Path(), keys, why)) {
            RaiseError("CLSIDFromProgID", why);
            return REGDB_E_READREGDB;
        }
        // A version-independent ProgID leads to its current version.
        for (int hop = 0; hop < 2; ++hop) {
            if (const std::string* id = Registry::Find(keys, name + "\\CLSID")) {
                if (ParseGuid(*id, *clsid)) return S_OK;
                RaiseError("CLSIDFromProgID", "the registry holds no valid CLSID for " + name);
                return REGDB_E_READREGDB;
            }
            const std::string* current = Registry::Find(keys, name + "\\CurVer");
            if (!current) break;
            name = *current;
        }
        // The message names the ProgID as the caller gave it, not the CurVer target looked up
        // last.
        RaiseError("CLSIDFromProgID", "no class is registered as " + Utf8(progid) + " in " + Registry::Path());
        return REGDB_E_CLASSNOTREG;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CoCreateInstance(const CLSID* clsid, IUnknown* outer, DWORD, const IID* iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The output pointer was cleared just before, so this and every later early return leaves it
    // null.
    if (!clsid || !iid) return E_INVALIDARG;
    try {
        std::vector<RegistryKey> keys;
        std::string why;
        if (!Registry::Load(Registry::Path(), keys, why)) {
            RaiseError("CoCreateInstance", why);
            return REGDB_E_READREGDB;
        }
        // The server path is the default value of CLSID\{guid}\InprocServer32, as
        // RegisterClassObject writes it.
        const std::string* library = Registry::Find(keys, "CLSID\\" + GuidText(*clsid) + "\\InprocServer32");
        if (!library || library->empty()) {
            RaiseError("CoCreateInstance",
                       "the class " + GuidText(*clsid) + " is not registered in " + Registry::Path());
            return REGDB_E_CLASSNOTREG;
        }
        HRESULT hr = S_OK;
        const GetClassObject entry = LoadServer(*library, why, hr);
        if (!entry) {
            RaiseError("CoCreateInstance", why);
            return hr;
        }
        IClassFactory* factory = nullptr;
        // The factory is asked for first and released after the one instance is made; any
        // reference to the new object goes to the caller.
        hr = entry(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        // A success code that comes with no factory is reported as E_UNEXPECTED rather than passed
        // on as success.
        if (FAILED(hr) || !factory) return FAILED(hr) ? hr : E_UNEXPECTED;
        hr = factory->CreateInstance(outer, *iid, object);
        factory->Release();
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // extern "C"
