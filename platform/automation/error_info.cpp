// Error information: one object per error, the calling thread's latest in a slot.
#include <atomic>
#include <new>
#include <string>

#include "orvane_automation.h"
#include "text.h"

namespace {

using orvane::automation::NewBstr;
using orvane::automation::Utf8;

class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
public:
    // IUnknown (both bases share these through the overriders below).
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown is answered with the IErrorInfo base, so every request for IUnknown yields the
        // same address.
        if (iid == IID_IUnknown || iid == IID_IErrorInfo)
            *object = static_cast<IErrorInfo*>(this);
        else if (iid == IID_ICreateErrorInfo)
            *object = static_cast<ICreateErrorInfo*>(this);
        else
            return E_NOINTERFACE;
        // Each interface handed out carries its own reference, which the caller releases.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        // The object deletes itself when the count reaches zero; the count starts at 1, held by
        // the creator.
        if (left == 0) delete this;
        return left;
    }

    // IErrorInfo
    HRESULT GetGUID(GUID* guid) override {
        if (!guid) return E_POINTER;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Out(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return Out(description_, description); }
    HRESULT GetHelpFile(BSTR* file) override { return Out(helpFile_, file); }
    HRESULT GetHelpContext(DWORD* context) override {
        if (!context) return E_POINTER;
        *context = helpContext_;
        return S_OK;
    }

    // ICreateErrorInfo
    HRESULT SetGUID(const GUID& guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(const OLECHAR* source) override { return In(source, source_); }
    HRESULT SetDescription(const OLECHAR* description) override { return In(description, description_); }
    HRESULT SetHelpFile(const OLECHAR* file) override { return In(file, helpFile_); }
    HRESULT SetHelpContext(DWORD context) override {
        helpContext_ = context;
        return S_OK;
    }

private:
    static HRESULT Out(const std::string& text, BSTR* out) {
        if (!out) return E_POINTER;
        *out = NewBstr(text);
        // A null BSTR counts as a failure only when the text is not empty.
        return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT In(const OLECHAR* text, std::string& slot) {
        // Text is stored as UTF-8 and turned back into a BSTR on each read, so every getter call
        // yields a new string.
        slot = Utf8(text);
        return S_OK;
    }

    // The atomic count lets AddRef and Release run on different threads.
    std::atomic<ULONG> references_{1};
    GUID guid_{};
    std::string source_, description_, helpFile_;
    DWORD helpContext_ = 0;
};

// The thread's error information; released when the thread ends.
struct Slot {
    IErrorInfo* info = nullptr;
    ~Slot() {
        if (info) info->Release();
    }
};
// One slot per thread; its destructor releases any error info still held when the thread ends.
thread_local Slot t_error;

}  // namespace

extern "C" {

HRESULT SetErrorInfo(DWORD, IErrorInfo* info) {
    // AddRef runs before the old object is released, so setting the same object again never drops
    // it to zero. A null argument simply clears the slot.
    if (info) info->AddRef();
    IErrorInfo* old = t_error.info;
    t_error.info = info;
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** info) {
    if (!info) return E_POINTER;
    *info = t_error.info;  // the slot's reference goes to the caller
    // Clearing the slot makes a second call return S_FALSE and null until a new error is set.
    t_error.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
    if (!info) return E_POINTER;
    // The new object starts with one reference, handed to the caller through the ICreateErrorInfo
    // pointer.
    auto* created = new (std::nothrow) ErrorInfo();
    if (!created) return E_OUTOFMEMORY;
    *info = created;
    return S_OK;
}

}  // extern "C"
