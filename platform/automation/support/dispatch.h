#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "orvane_automation.h"

namespace orvane::automation {

#ifndef DISP_E_NONAMEDARGS
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)
#endif

// One parameter of a member: its variant type, whether it goes in, comes out
// through the caller's by-reference argument, or is the call's result.
enum class Dir { kIn, kOut, kRetval };
struct Param {
    VARTYPE vt;
    Dir dir;
    const char* name;
};
inline Param In(VARTYPE vt, const char* name) { return {vt, Dir::kIn, name}; }
inline Param Out(VARTYPE vt, const char* name) { return {vt, Dir::kOut, name}; }
inline Param Retval(VARTYPE vt, const char* name = "value") { return {vt, Dir::kRetval, name}; }

enum MemberKind : UINT { kMethod = 1, kGet = 2, kPut = 4, kPutRef = 8 };

// One member of an interface's table: what GetIDsOfNames, Invoke and scripting
// clients know of it. `call` receives one VARIANT per parameter in declared order
// (in parameters already of their type; out and retval ones typed and empty, to
// be filled).
struct Member {
    const char* name;
    DISPID id;
    MemberKind kind;
    std::vector<Param> params;
    const char* help;
    HRESULT (*call)(void* self, VARIANT* const* args);
};
using MemberTable = std::vector<Member>;

namespace detail {

// Pointer parameters that are values in themselves rather than [out] slots.
template <typename T>
constexpr bool kValuePointer =
    std::is_same_v<T, BSTR> || std::is_same_v<T, IDispatch*> || std::is_same_v<T, IUnknown*>;

// How one C++ parameter of a vtable method is taken from / given back to its
// VARIANT: a value for [in], a pointer to the slot for [out] and [retval].
template <typename T, bool kSlot = std::is_pointer_v<T> && !kValuePointer<T>>
struct Arg {
    static_assert(std::is_trivially_copyable_v<T>, "parameters are plain values or pointers");
    T value{};
    explicit Arg(VARIANT* v) {
        if constexpr (std::is_same_v<T, double>) value = v->dblVal;
        else if constexpr (std::is_same_v<T, float>) value = v->fltVal;
        else if constexpr (std::is_same_v<T, int16_t>) value = v->iVal;  // VT_I2 and VT_BOOL alike
        else if constexpr (std::is_same_v<T, int32_t>) value = v->lVal;
        else if constexpr (std::is_same_v<T, uint8_t>) value = v->bVal;
        else if constexpr (std::is_same_v<T, BSTR>) value = v->bstrVal;
        else if constexpr (std::is_same_v<T, IDispatch*>) value = v->pdispVal;
        else if constexpr (std::is_same_v<T, IUnknown*>) value = v->punkVal;
        else if constexpr (std::is_same_v<T, VARIANT>) value = *v;  // borrowed; the table's copy is freed after the call
        else static_assert(sizeof(T) == 0, "no variant field for this parameter type");
    }
    T Get() { return value; }
    void Store(VARIANT*) {}
};

template <typename P>
struct Arg<P, true> {
    using T = std::remove_pointer_t<P>;
    T value{};
    explicit Arg(VARIANT*) {}
    T* Get() { return &value; }
    void Store(VARIANT* v) {
        if constexpr (std::is_same_v<T, double>) v->dblVal = value;
        else if constexpr (std::is_same_v<T, float>) v->fltVal = value;
        else if constexpr (std::is_same_v<T, int16_t>) v->iVal = value;
        else if constexpr (std::is_same_v<T, int32_t>) v->lVal = value;
        else if constexpr (std::is_same_v<T, uint8_t>) v->bVal = value;
        else if constexpr (std::is_same_v<T, BSTR>) v->bstrVal = value;
        else if constexpr (std::is_same_v<T, IDispatch*>) v->pdispVal = value;
        else if constexpr (std::is_same_v<T, IUnknown*>) v->punkVal = value;
        else if constexpr (std::is_same_v<T, VARIANT>) *v = value;
        else static_assert(sizeof(T) == 0, "no variant field for this parameter type");
    }
};

template <auto Fn>
struct Thunk;

template <typename C, typename... A, HRESULT (C::*Fn)(A...)>
struct Thunk<Fn> {
    static HRESULT Call(void* self, VARIANT* const* args) {
        return Apply(static_cast<C*>(self), args, std::index_sequence_for<A...>{});
    }
    template <size_t... I>
    static HRESULT Apply(C* c, VARIANT* const* args, std::index_sequence<I...>) {
        std::tuple<Arg<A>...> taken{Arg<A>(args[I])...};
        const HRESULT hr = (c->*Fn)(std::get<I>(taken).Get()...);
        if (hr >= 0) (std::get<I>(taken).Store(args[I]), ...);
        return hr;
    }
};

}  // namespace detail

// A member of the table, bound to the vtable method that implements it:
//   Bind<&CServer::get_ToneCount>("ToneCount", 1, kGet, {Retval(VT_I4)}, "...")
template <auto Fn>
Member Bind(const char* name, DISPID id, MemberKind kind, std::vector<Param> params, const char* help) {
    return {name, id, kind, std::move(params), help, &detail::Thunk<Fn>::Call};
}
// A member of an event interface: no implementation here, only its description.
inline Member Event(const char* name, DISPID id, std::vector<Param> params, const char* help) {
    return {name, id, kMethod, std::move(params), help, nullptr};
}

// IDispatch's GetIDsOfNames over a table: names compared without regard to case;
// further names are the member's parameter names.
HRESULT IdsOfNames(const MemberTable& table, OLECHAR** names, UINT count, DISPID* ids);

// IDispatch's Invoke over a table: picks the member by id and flags, checks the
// argument count, converts the arguments (reverse order, the put value as the
// named DISPID_PROPERTYPUT argument, [out] ones by reference), calls it, and
// hands back results. A failure that left error information becomes
// DISP_E_EXCEPTION with `exception` filled; nothing thrown leaves (E_UNEXPECTED).
HRESULT InvokeMember(const MemberTable& table, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, UINT* argError);

// IMemberDirectory's answers for one table.
HRESULT DescribeMember(const MemberTable& table, UINT index, BSTR* name, DISPID* id, UINT* kind, BSTR* parameters,
                       BSTR* help);

// The IDispatch part of a dual interface I, for a class T with
//   static const MemberTable& Members();
template <typename T, typename I>
class DualInterface : public I {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;  // the member table stands in for type information
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR** names, UINT count, LCID, DISPID* ids) override {
        return IdsOfNames(T::Members(), names, count, ids);
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override {
        return InvokeMember(T::Members(), static_cast<T*>(this), id, flags, params, result, exception, argError);
    }
};

}  // namespace orvane::automation

namespace orvane::automation {

// IMemberDirectory for a class T with
//   static const MemberTable& Members();  static const IID& Iid();
//   static const MemberTable& Events();   static const IID& EventIid();
template <typename T>
class MemberDirectoryOf : public IMemberDirectory {
public:
    HRESULT EventInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = T::EventIid();
        return S_OK;
    }
    HRESULT MemberCount(const IID* iid, UINT* count) override {
        if (!count) return E_POINTER;
        const MemberTable* table = Table(iid);
        if (!table) return E_INVALIDARG;
        *count = static_cast<UINT>(table->size());
        return S_OK;
    }
    HRESULT Member(const IID* iid, UINT index, BSTR* name, DISPID* id, UINT* kind, BSTR* parameters,
                   BSTR* help) override {
        const MemberTable* table = Table(iid);
        if (!table) return E_INVALIDARG;
        return DescribeMember(*table, index, name, id, kind, parameters, help);
    }

private:
    static const MemberTable* Table(const IID* iid) {
        if (!iid || *iid == T::Iid() || *iid == IID_IDispatch) return &T::Members();
        if (*iid == T::EventIid()) return &T::Events();
        return nullptr;
    }
};

}  // namespace orvane::automation
