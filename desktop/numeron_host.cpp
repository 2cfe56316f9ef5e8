/*
 * CNumeron hosts a COM-style control inside a QWidget. The constructor creates the control,
 * registering the bundled library once if the class is not registered yet. It loads the control's
 * start-up properties from a property bag filled from the template, embeds the widget the control
 * supplies, keeps the control's IDispatch, and subscribes a Sink to the control's event connection
 * point. Setters and calls go through IDispatch::Invoke with fixed dispatch ids, and the Sink
 * turns the value-changed event into the ValueChanged signal. If creation fails, only the empty
 * layout remains and Put and Call report failure.
 */
#include "numeron_host.h"

#include <dlfcn.h>

#include <atomic>

#include <QCoreApplication>
#include <QDir>
#include <QVBoxLayout>

#include "numeron.h"
#include "text.h"
#include "variant_values.h"

namespace qarnix {
namespace {

// Passed as the reserved interface argument of every Invoke.
const IID kNoInterface = {};

// Dispatch ids of the members the form uses.
enum : DISPID {
    kStepSize = 2,
    kMinimum = 3,
    kMaximum = 4,
    kEnabled = 8,
    kValue = 20,
    kEnable = 24,
    kDisable = 25,
    kGetValue = 27,
    kValueChangedEvent = 1,
};

using orvane::automation::DoubleVariant;
using orvane::automation::LongVariant;
using orvane::automation::TextVariant;

// The VARIANT is taken by value and cleared after the write, so callers can pass temporaries such
// as DoubleVariant(...) and whatever those temporaries hold is released here.
void Write(IPropertyBag* bag, const char16_t* name, VARIANT value) {
    bag->Write(name, &value);
    VariantClear(&value);
}

// Our libraries sit in ../lib beside the program's bin folder, in the build tree
// and once installed alike.
std::string BundledControlLibrary() {
    // A program in <dir>/bin loads <dir>/lib/libkelnumeron.so.
    return QDir(QCoreApplication::applicationDirPath() + "/../lib").absoluteFilePath("libkelnumeron.so").toStdString();
}

// The control's class is registered when the program is installed. A program
// run from its build tree registers the control it was built with, once.
HRESULT CreateControl(IUnknown** control) {
    HRESULT hr = CoCreateInstance(&CLSID_Numeron, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown,
                                  reinterpret_cast<void**>(control));
    // Success, and any failure other than class-not-registered, is returned as it is; only an
    // unregistered class leads to self-registration.
    if (hr != REGDB_E_CLASSNOTREG) return hr;
    void* library = ::dlopen(BundledControlLibrary().c_str(), RTLD_NOW);
    // When loading fails, the entry point is missing or registration fails, the caller gets the
    // first REGDB_E_CLASSNOTREG rather than the registration error.
    if (!library) return hr;
    auto registerServer = reinterpret_cast<HRESULT (*)()>(::dlsym(library, "DllRegisterServer"));
    const HRESULT registered = registerServer ? registerServer() : E_FAIL;
    ::dlclose(library);
    if (FAILED(registered)) return hr;
    return CoCreateInstance(&CLSID_Numeron, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown,
                            reinterpret_cast<void**>(control));
}

}  // namespace

// Receives the control's events; ValueChanged becomes the host's signal.
class CNumeron::Sink final : public IDispatch {
public:
    // The Sink starts with one reference, which the host owns through sink_. Detach cuts the link
    // back to the host.
    explicit Sink(CNumeron* host) : host_(host) {}
    void Detach() { host_ = nullptr; }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        // The same pointer is handed out for all three interfaces, and each success adds a
        // reference.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__INumeronEvents) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count_; }
    ULONG Release() override {
        const ULONG left = --count_;
        // The Sink deletes itself when the host's reference and any reference taken by the
        // connection point have all been released.
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID&, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        // Other ids, missing parameters or any argument count other than one are acknowledged with
        // S_OK and ignored.
        if (id != kValueChangedEvent || !params || params->cArgs != 1) return S_OK;
        VARIANT value;
        VariantInit(&value);
        // The argument is converted to a double, so an integer argument still reaches the signal:
        // a VT_I4 of 5 arrives as 5.0.
        if (FAILED(VariantChangeType(&value, &params->rgvarg[0], 0, VT_R8))) return DISP_E_TYPEMISMATCH;
        // host_ is null after Detach, so an event arriving during teardown emits nothing.
        if (host_) emit host_->ValueChanged(value.dblVal);
        return S_OK;
    }

private:
    std::atomic<ULONG> count_{1};
    CNumeron* host_;
};

CNumeron::CNumeron(const QString& id, const NumeronTemplate& properties, QWidget* parent) : QWidget(parent) {
    setObjectName(id);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    IUnknown* control = nullptr;
    // On failure the widget stays empty, and every later setter and call becomes a no-op.
    if (FAILED(CreateControl(&control)) || !control) return;

    // The template's properties, as a dialog resource would restore them.
    IPersistPropertyBag* persist = nullptr;
    IPropertyBag* bag = nullptr;
    // Properties are written only if the control supports bag persistence and a bag can be
    // created. The caption and resolution are always 0, and the spin button flag is written as 1
    // or 0.
    if (SUCCEEDED(control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(OrvaneCreatePropertyBag(&bag))) {
        Write(bag, u"UnitsType", LongVariant(properties.unitsType));
        Write(bag, u"Minimum", DoubleVariant(properties.minimum));
        Write(bag, u"Maximum", DoubleVariant(properties.maximum));
        Write(bag, u"FormatMask", TextVariant(properties.formatMask));
        Write(bag, u"SpinButtonVisible", LongVariant(properties.spinButton ? 1 : 0));
        Write(bag, u"LabelCaptionVisible", LongVariant(0));
        Write(bag, u"LabelCaptionWidth", LongVariant(0));
        Write(bag, u"TextBoxWidth", LongVariant(properties.textBoxWidth));
        Write(bag, u"Resolution", DoubleVariant(0));
        Write(bag, u"InitialValue", DoubleVariant(properties.value));
        persist->Load(bag, nullptr);
    }
    if (bag) bag->Release();
    if (persist) persist->Release();

    INumeronWindow* window = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_INumeronWindow, reinterpret_cast<void**>(&window)))) {
        void* widget = nullptr;
        // The control's widget is created with this host as parent and added to the layout only if
        // one was returned.
        if (SUCCEEDED(window->CreateWidget(this, &widget))) widget_ = static_cast<QWidget*>(widget);
        window->Release();
    }
    if (widget_) layout->addWidget(widget_);

    // dispatch_ holds its own reference, which keeps the control alive after the release at the
    // end of the constructor.
    control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        IConnectionPoint* point = nullptr;
        if (SUCCEEDED(container->FindConnectionPoint(DIID__INumeronEvents, &point))) {
            // sink_ exists even if Advise fails. cookie_ then stays unset, and the destructor
            // skips Unadvise but still releases the Sink.
            sink_ = new Sink(this);
            DWORD cookie = 0;
            if (SUCCEEDED(point->Advise(sink_, &cookie))) cookie_ = cookie;
            point->Release();
        }
        container->Release();
    }
    // This drops the reference returned by CreateControl; dispatch_ and the embedded widget
    // remain.
    control->Release();
}

CNumeron::~CNumeron() {
    // The Sink is detached first so no event can emit on a host that is being destroyed. Then the
    // subscription is removed through dispatch_ and the host's reference is dropped.
    if (sink_) {
        sink_->Detach();
        IConnectionPointContainer* container = nullptr;
        if (dispatch_ && cookie_ &&
            SUCCEEDED(dispatch_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
            IConnectionPoint* point = nullptr;
            if (SUCCEEDED(container->FindConnectionPoint(DIID__INumeronEvents, &point))) {
                point->Unadvise(cookie_);
                point->Release();
            }
            container->Release();
        }
        sink_->Release();
    }
    if (dispatch_) dispatch_->Release();
}

bool CNumeron::Put(DISPID id, VARIANT value) {
    if (!dispatch_) return false;
    DISPID named = DISPID_PROPERTYPUT;
    // A property put needs its single argument to be named DISPID_PROPERTYPUT, so cArgs and
    // cNamedArgs are both 1.
    DISPPARAMS params{&value, &named, 1, 1};
    const HRESULT hr = dispatch_->Invoke(id, kNoInterface, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    // The value is cleared after the call, as in Write, so temporaries passed in are released.
    VariantClear(&value);
    return SUCCEEDED(hr);
}

bool CNumeron::Call(DISPID id, VARIANT* argument) const {
    if (!dispatch_) return false;
    // Methods take zero or one positional argument and no named ones. No result VARIANT is
    // requested, so only success or failure comes back.
    DISPPARAMS params{argument, nullptr, argument ? 1u : 0u, 0};
    return SUCCEEDED(dispatch_->Invoke(id, kNoInterface, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
}

void CNumeron::SetStepSize(double x) { Put(kStepSize, DoubleVariant(x)); }
void CNumeron::SetMinimum(double x) { Put(kMinimum, DoubleVariant(x)); }
void CNumeron::SetMaximum(double x) { Put(kMaximum, DoubleVariant(x)); }
void CNumeron::SetEnabledProperty(bool on) { Put(kEnabled, LongVariant(on ? 1 : 0)); }
void CNumeron::SetValue(double x) { Put(kValue, DoubleVariant(x)); }
void CNumeron::Enable() { Call(kEnable, nullptr); }
void CNumeron::Disable() { Call(kDisable, nullptr); }

double CNumeron::GetValue() const {
    double value = 0;
    VARIANT out;
    VariantInit(&out);
    // The double is passed by reference so the control writes its result straight into value. If
    // there is no dispatch or the call fails, 0 is returned.
    out.vt = VT_R8 | VT_BYREF;
    out.pdblVal = &value;
    Call(kGetValue, &out);
    return value;
}

}  // namespace qarnix
