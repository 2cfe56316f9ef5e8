#pragma once

#include <new>

#include "object.h"
#include "orvane_automation.h"

namespace orvane::automation {

// The class factory of one class. `Create(iid, object)` makes an instance and
// hands out the asked interface (for a single shared instance, it hands out
// that one). The factory is a static object of the server library: its
// references are the library's locks.
class ClassFactory : public IClassFactory {
public:
    using Creator = HRESULT (*)(const IID& iid, void** object);
    constexpr explicit ClassFactory(Creator create) : create_(create) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override {
        ServerLocks::Lock();
        return 2;
    }
    ULONG Release() override {
        ServerLocks::Unlock();
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            return create_(iid, object);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
    HRESULT LockServer(int32_t lock) override {
        if (lock) ServerLocks::Lock();
        else ServerLocks::Unlock();
        return S_OK;
    }

private:
    Creator create_;
};

// Makes a T (reference count one), asks it for `iid` and drops the creator's
// reference: the usual body of a Creator.
template <typename T, typename... A>
HRESULT CreateObject(const IID& iid, void** object, A&&... args) {
    T* created = new T(std::forward<A>(args)...);
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

}  // namespace orvane::automation
