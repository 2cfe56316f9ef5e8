#pragma once

#include <atomic>

#include "orvane_automation.h"

// The IUnknown and IDispatch plumbing of a test object that lives on the test's
// stack: it answers IUnknown, IDispatch and one more interface (an event
// interface, say), counts references without ever deleting itself, and has no
// type information or names. Tests write Invoke, and GetIDsOfNames where needed.
class StackDispatch : public IDispatch {
public:
    explicit StackDispatch(const IID& also = IID_IDispatch) : also_(also) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != also_) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    std::atomic<ULONG> references{1};

private:
    IID also_;
};
