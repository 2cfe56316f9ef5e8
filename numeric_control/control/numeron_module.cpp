// The library's entry points: the control's class factory, creating its window
// for a host, and self-registration.
#include <QWidget>

#include "class_factory.h"
#include "errors.h"
#include "guid_text.h"
#include "numeron_control.h"
#include "numeron_widget.h"
#include "registry.h"

namespace orvane::numeric {

// The window is built only on the first call; later calls hand back the same widget and ignore
// parent. view_ is cast down to NumeronWidget and then up to QWidget, so the host receives the
// address of the QWidget base. Any exception, such as a failed allocation, leaves *widget null and
// returns E_UNEXPECTED.
HRESULT CNumeron::CreateWidget(void* parent, void** widget) {
    if (!widget) return E_POINTER;
    *widget = nullptr;
    try {
        if (!view_) {
            auto* made = new NumeronWidget(this, static_cast<QWidget*>(parent));
            AttachView(made);
        }
        *widget = static_cast<QWidget*>(static_cast<NumeronWidget*>(view_));
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace orvane::numeric

namespace {

using namespace orvane::automation;
using orvane::numeric::CNumeron;

// One factory serves the whole module and makes CNumeron instances through CreateObject.
ClassFactory g_factory(&CreateObject<CNumeron>);

ClassRegistration Registration() {
    // Taking the address of this function locates the module that contains it, so the registered
    // library path is this library's own file.
    const std::string library = LibraryPathOf(reinterpret_cast<const void*>(&Registration));
    ClassRegistration r;
    r.clsid = CLSID_Numeron;
    r.description = "Numeron Class";
    r.library = library;
    r.threadingModel = "Apartment";
    r.progId = NUMERON_PROGID;
    r.versionIndependentProgId = "Numeron.Numeron";
    r.classKeys = {{"Programmable", ""}, {"Control", ""},         {"Insertable", ""},
                   {"ToolboxBitmap32", library + ", 101"},        {"MiscStatus", "0"},
                   {"MiscStatus\\1", "131473"},                   {"Version", "1.0"}};
    r.typeLibraryId = GuidText(LIBID_NUMERONLib);
    r.typeLibraryVersion = "1.0";
    r.typeLibraryHelp = "Numeron 1.0 Type Library";
    return r;
}

}  // namespace

extern "C" {

// Only CLSID_Numeron is served. Any other class id gets CLASS_E_CLASSNOTAVAILABLE, with *object
// already set to null.
ORA_API HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_Numeron) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

ORA_API HRESULT DllCanUnloadNow() { return ServerLocks::Idle() ? S_OK : S_FALSE; }

// Registration and unregistration share one description, and the boolean chooses removal.
ORA_API HRESULT DllRegisterServer() { return RegisterServerClass(Registration(), false); }

ORA_API HRESULT DllUnregisterServer() { return RegisterServerClass(Registration(), true); }

}  // extern "C"
