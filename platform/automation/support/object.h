#pragma once

#include <atomic>

#include "orvane_automation.h"

namespace orvane::automation {

// The reference count of an object that derives from several interfaces; the
// object's QueryInterface, AddRef and Release forward here. The count starts at
// one for the creator.
class RefCount {
public:
    ULONG Add() { return ++count_; }
    // True when the last reference went: the owner deletes itself.
    bool Drop(ULONG& left) {
        left = --count_;
        return left == 0;
    }

private:
    std::atomic<ULONG> count_{1};
};

// QueryInterface for one interface: when iid names I (or IUnknown, answered with
// the first interface the object lists), hands out `object` as I with a reference.
template <typename I, typename T>
bool Offer(T* object, const IID& iid, const IID& offered, void** out) {
    if (iid != offered) return false;
    *out = static_cast<I*>(object);
    static_cast<I*>(object)->AddRef();
    return true;
}

// Objects alive in a server library and locks of its class factories, for
// DllCanUnloadNow.
class ServerLocks {
public:
    static void Lock() { ++Count(); }
    static void Unlock() { --Count(); }
    static bool Idle() { return Count().load() == 0; }

private:
    static std::atomic<long>& Count() {
        static std::atomic<long> count{0};
        return count;
    }
};

}  // namespace orvane::automation
