// The test object's server library.
#include "test_object.h"

#include <array>
#include <mutex>
#include <string>
#include <thread>

#include "class_factory.h"
#include "connection_point.h"
#include "dispatch.h"
#include "errors.h"
#include "object.h"
#include "registry.h"
#include "text.h"

namespace {

using namespace orvane::automation;

// Implements ITestObject as a dual interface dispatched through the Members table. It reports
// error information for ITestObject only and offers one connection point, for ITestObjectEvents.
class TestObject final : public DualInterface<TestObject, ITestObject>,
                   public ISupportErrorInfo,
                   public IConnectionPointContainer,
                   public MemberDirectoryOf<TestObject> {
public:
    // Each live object holds a server lock, dropped in the destructor, so DllCanUnloadNow answers
    // S_FALSE while any object exists.
    TestObject() : events_(this, DIID_ITestObjectEvents) { ServerLocks::Lock(); }

    static const MemberTable& Members();
    static const MemberTable& Events();
    static const IID& Iid() { return IID_ITestObject; }
    static const IID& EventIid() { return DIID_ITestObjectEvents; }

    // IUnknown
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown and IDispatch are both handed out through the ITestObject base, so every
        // request for either yields the same pointer. The chain stops at the first Offer that
        // matches.
        if (Offer<ITestObject>(this, iid, IID_IUnknown, object) || Offer<ITestObject>(this, iid, IID_IDispatch, object) ||
            Offer<ITestObject>(this, iid, IID_ITestObject, object) ||
            Offer<ISupportErrorInfo>(this, iid, IID_ISupportErrorInfo, object) ||
            Offer<IConnectionPointContainer>(this, iid, IID_IConnectionPointContainer, object) ||
            Offer<IMemberDirectory>(this, iid, IID_IMemberDirectory, object))
            return S_OK;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return references_.Add(); }
    // Deletes the object only when Drop reports the last reference gone. It returns the local
    // count, never a member read after delete.
    ULONG Release() override {
        ULONG left = 0;
        if (references_.Drop(left)) delete this;
        return left;
    }

    // ITestObject
    HRESULT get_Name(BSTR* value) override {
        if (!value) return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        *value = NewBstr(name_);
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_Name(BSTR value) override {
        std::lock_guard<std::mutex> lock(mutex_);
        name_ = BstrText(value);
        return S_OK;
    }
    HRESULT get_Level(double* value) override {
        if (!value) return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        *value = level_;
        return S_OK;
    }
    HRESULT put_Level(double value) override {
        // The range test is written as a negation, so NaN, which fails both comparisons, is
        // refused too.
        if (!(value >= -100 && value <= 100))
            return RaiseError("Orvane.TestObject", "Level must lie between -100 and 100", IID_ITestObject);
        std::lock_guard<std::mutex> lock(mutex_);
        level_ = value;
        return S_OK;
    }
    HRESULT get_Item(LONG index, double* value) override {
        if (!value) return E_POINTER;
        // items_ is a fixed array of 8, so the bounds check needs no lock; index 8 or -1 raises
        // "no item ...".
        if (index < 0 || index >= static_cast<LONG>(items_.size())) return RefuseIndex(index);
        std::lock_guard<std::mutex> lock(mutex_);
        *value = items_[static_cast<size_t>(index)];
        return S_OK;
    }
    HRESULT put_Item(LONG index, double value) override {
        if (index < 0 || index >= static_cast<LONG>(items_.size())) return RefuseIndex(index);
        std::lock_guard<std::mutex> lock(mutex_);
        items_[static_cast<size_t>(index)] = value;
        return S_OK;
    }
    HRESULT Divide(LONG dividend, LONG divisor, LONG* quotient, LONG* remainder) override {
        if (!quotient || !remainder) return E_POINTER;
        if (divisor == 0) return RaiseError("Orvane.TestObject", "cannot divide by zero", IID_ITestObject);
        // -2147483648 / -1 would be 2147483648, which does not fit a LONG, so that case is refused
        // before dividing.
        if (dividend == INT32_MIN && divisor == -1)
            return RaiseError("Orvane.TestObject", "the quotient does not fit", IID_ITestObject);
        *quotient = dividend / divisor;
        *remainder = dividend % divisor;
        return S_OK;
    }
    HRESULT Fire(LONG count) override {
        // A count of 0 or less fires nothing. Each event carries the number n first and the text
        // "tick n" second.
        for (LONG n = 1; n <= count; ++n) {
            std::vector<VARIANT> args(2);
            args[0].vt = VT_I4;
            args[0].lVal = n;
            args[1].vt = VT_BSTR;
            args[1].bstrVal = NewBstr("tick " + std::to_string(n));
            events_.Fire(1, std::move(args));
        }
        return S_OK;
    }
    HRESULT FireFromThread(LONG count) override {
        // The join makes the call synchronous: it returns only after every event has fired on the
        // other thread, so capturing this stays valid.
        std::thread([this, count] { Fire(count); }).join();
        return S_OK;
    }
    HRESULT get_Enabled(VARIANT_BOOL* value) override {
        if (!value) return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        *value = enabled_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_Enabled(VARIANT_BOOL value) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Any value other than VARIANT_FALSE counts as enabled, not only VARIANT_TRUE.
        enabled_ = value != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Describe(VARIANT value, BSTR* text) override {
        if (!text) return E_POINTER;
        VARIANT asText;
        VariantInit(&asText);
        // A value that cannot be shown as text appears as "?". The result is the type number, a
        // colon and the text, so a VT_I4 42 gives "3:42".
        const HRESULT hr = VariantChangeType(&asText, &value, 0, VT_BSTR);
        const std::string shown = SUCCEEDED(hr) ? BstrText(asText.bstrVal) : "?";
        VariantClear(&asText);
        *text = NewBstr(std::to_string(value.vt) + ":" + shown);
        return S_OK;
    }

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(const IID& iid) override { return iid == IID_ITestObject ? S_OK : S_FALSE; }

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(void** points) override {
        // No enumerator is offered; the out pointer is still cleared when one was given.
        if (points) *points = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        // events_ is the only connection point, so any other IID is left to FindPoint to refuse.
        return FindPoint({&events_}, iid, point);
    }

private:
    // The destructor is private so that only Release can delete the object. Sinks are disconnected
    // before the server lock is dropped.
    ~TestObject() {
        events_.DisconnectAll();
        ServerLocks::Unlock();
    }
    HRESULT RefuseIndex(LONG index) {
        // The range in the message comes from items_ having 8 elements.
        return RaiseError("Orvane.TestObject", "no item " + std::to_string(index) + " (0 to 7)", IID_ITestObject);
    }

    RefCount references_;
    ConnectionPoint events_;
    std::mutex mutex_;
    std::string name_ = "test";
    double level_ = 0;
    bool enabled_ = true;
    // The empty braces zero every item.
    std::array<double, 8> items_{};
};

// Each entry binds a method to a name, DISPID, kind and parameter list. The get and put halves of
// a property share one DISPID. The table is built once, on first use.
const MemberTable& TestObject::Members() {
    static const MemberTable table = {
        Bind<&TestObject::get_Name>("Name", 1, kGet, {Retval(VT_BSTR)}, "The object's name."),
        Bind<&TestObject::put_Name>("Name", 1, kPut, {In(VT_BSTR, "value")}, "The object's name."),
        Bind<&TestObject::get_Level>("Level", 2, kGet, {Retval(VT_R8)}, "A level, -100 to 100."),
        Bind<&TestObject::put_Level>("Level", 2, kPut, {In(VT_R8, "value")}, "A level, -100 to 100."),
        Bind<&TestObject::get_Item>("Item", 3, kGet, {In(VT_I4, "index"), Retval(VT_R8)}, "Item 0 to 7."),
        Bind<&TestObject::put_Item>("Item", 3, kPut, {In(VT_I4, "index"), In(VT_R8, "value")}, "Item 0 to 7."),
        Bind<&TestObject::Divide>("Divide", 4, kMethod,
                                  {In(VT_I4, "dividend"), In(VT_I4, "divisor"), Out(VT_I4, "quotient"),
                                   Out(VT_I4, "remainder")},
                                  "Integer division: the quotient and the remainder."),
        Bind<&TestObject::Fire>("Fire", 5, kMethod, {In(VT_I4, "count")}, "Fires Ticked count times."),
        Bind<&TestObject::FireFromThread>("FireFromThread", 6, kMethod, {In(VT_I4, "count")},
                                          "Fires Ticked count times from another thread."),
        Bind<&TestObject::get_Enabled>("Enabled", 7, kGet, {Retval(VT_BOOL)}, "A switch."),
        Bind<&TestObject::put_Enabled>("Enabled", 7, kPut, {In(VT_BOOL, "value")}, "A switch."),
        Bind<&TestObject::Describe>("Describe", 8, kMethod, {In(VT_VARIANT, "value"), Retval(VT_BSTR, "text")},
                                    "The type and text of any value."),
    };
    return table;
}

// Ticked's DISPID 1 is the one Fire passes to events_.Fire.
const MemberTable& TestObject::Events() {
    static const MemberTable table = {
        Event("Ticked", 1, {In(VT_I4, "number"), In(VT_BSTR, "text")}, "One tick of Fire."),
    };
    return table;
}

// g_factory creates TestObject instances, and DllGetClassObject hands out this single factory.
ClassFactory g_factory(&CreateObject<TestObject>);

ClassRegistration Registration() {
    ClassRegistration r;
    r.clsid = CLSID_TestObject;
    r.description = "Orvane automation test object";
    // The path is found from this function's own address, so the registration names this library
    // wherever it was loaded from.
    r.library = LibraryPathOf(reinterpret_cast<const void*>(&Registration));
    r.threadingModel = "Both";
    r.progId = TEST_OBJECT_PROGID;
    r.versionIndependentProgId = "Orvane.TestObject";
    r.classKeys = {{"Programmable", ""}};
    return r;
}

}  // namespace

extern "C" {

// Any other CLSID is refused before the factory is asked for the interface.
ORA_API HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_TestObject) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

// Answers S_OK only when no server lock is held, for example no TestObject alive.
ORA_API HRESULT DllCanUnloadNow() { return ServerLocks::Idle() ? S_OK : S_FALSE; }

// Registering and unregistering share one description; the flag false registers and true removes
// it.
ORA_API HRESULT DllRegisterServer() { return RegisterServerClass(Registration(), false); }

ORA_API HRESULT DllUnregisterServer() { return RegisterServerClass(Registration(), true); }

}  // extern "C"
