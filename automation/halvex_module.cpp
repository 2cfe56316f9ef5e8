// The library's entry points: the class factory of the one object, unloading,
// and self-registration.
#include "class_factory.h"
#include "dravix/zef.h"
#include "errors.h"
#include "guid_text.h"
#include "halvex_server.h"
#include "registry.h"

namespace {

using namespace orvane;
using namespace orvane::automation;
using orvane::halvex::CHalvexServer;

// Every request gets the process's one object.
HRESULT HandOutServer(const IID& iid, void** object) { return CHalvexServer::Instance().QueryInterface(iid, object); }

ClassFactory g_factory(&HandOutServer);

ClassRegistration Registration() {
    ClassRegistration r;
    r.clsid = CLSID_HalvexServer;
    r.description = "HalvexServer Class";
    r.library = LibraryPathOf(reinterpret_cast<const void*>(&Registration));
    r.threadingModel = "Free";
    r.progId = HALVEX_PROGID;
    r.versionIndependentProgId = HALVEX_VERSION_INDEPENDENT_PROGID;
    r.classKeys = {{"Programmable", ""}};
    r.typeLibraryId = GuidText(LIBID_HALVEXLib);
    r.typeLibraryVersion = "1.0";
    r.typeLibraryHelp = "Orvane Wavedeck Corvella";
    r.typeLibraryLocale = "409";
    return r;
}

}  // namespace

extern "C" {

ORA_API HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_HalvexServer) return CLASS_E_CLASSNOTAVAILABLE;
    try {
        return g_factory.QueryInterface(iid, object);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Unloadable when no client holds a reference or a lock and nothing runs.
ORA_API HRESULT DllCanUnloadNow() { return ServerLocks::Idle() && !ZefIsBusy() ? S_OK : S_FALSE; }

ORA_API HRESULT DllRegisterServer() { return RegisterServerClass(Registration(), false); }

ORA_API HRESULT DllUnregisterServer() { return RegisterServerClass(Registration(), true); }

}  // extern "C"
