// GetIDsOfNames and Invoke served from a member table.
#include "dispatch.h"

#include <cstring>

#include "text.h"

namespace orvane::automation {

namespace {

const Member* FindByName(const MemberTable& table, const std::u16string& name) {
    const Member* found = nullptr;
    for (const Member& m : table) {
        if (!SameName(Utf16(m.name), name)) continue;
        // A property's get and put share the name; prefer the entry with
        // parameters so their names resolve too.
        if (!found || m.params.size() > found->params.size()) found = &m;
    }
    return found;
}

// The member for an id and the kind of call the flags ask for. A client that
// cannot tell a method from a property get passes both flags.
const Member* FindForCall(const MemberTable& table, DISPID id, WORD flags) {
    const Member* method = nullptr;
    const Member* get = nullptr;
    const Member* put = nullptr;
    const Member* putRef = nullptr;
    for (const Member& m : table) {
        if (m.id != id || !m.call) continue;
        switch (m.kind) {
            case kMethod: method = &m; break;
            case kGet: get = &m; break;
            case kPut: put = &m; break;
            case kPutRef: putRef = &m; break;
        }
    }
    if (flags & DISPATCH_PROPERTYPUTREF) return putRef ? putRef : put;
    if (flags & DISPATCH_PROPERTYPUT) return put;
    if ((flags & DISPATCH_METHOD) && method) return method;
    if (flags & DISPATCH_PROPERTYGET) return get;
    return nullptr;
}

bool IsPut(const Member& m) { return m.kind == kPut || m.kind == kPutRef; }

// The declared index of the value a put receives: its last [in] parameter.
int PutValueIndex(const Member& m) {
    for (size_t i = m.params.size(); i-- > 0;)
        if (m.params[i].dir == Dir::kIn) return static_cast<int>(i);
    return -1;
}

// Takes the error information the member left into `exception`. Without an
// EXCEPINFO to fill the information stays with the thread and the member's own
// result is returned.
HRESULT ReportFailure(HRESULT hr, EXCEPINFO* exception) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return hr;
    if (!exception) {
        SetErrorInfo(0, info);
        info->Release();
        return hr;
    }
    std::memset(exception, 0, sizeof *exception);
    info->GetSource(&exception->bstrSource);
    info->GetDescription(&exception->bstrDescription);
    info->GetHelpFile(&exception->bstrHelpFile);
    info->GetHelpContext(&exception->dwHelpContext);
    exception->scode = hr;
    info->Release();
    return DISP_E_EXCEPTION;
}

// Converts an [in] argument to the parameter's type (a by-reference argument is
// read through its reference).
HRESULT TakeIn(const VARIANT& given, VARTYPE vt, VARIANT& into) {
    VariantInit(&into);
    if (vt == VT_VARIANT) {
        const VARIANT* source = &given;
        if (given.vt == (VT_BYREF | VT_VARIANT)) {
            if (!given.pvarVal) return DISP_E_TYPEMISMATCH;
            source = given.pvarVal;
        }
        return VariantCopy(&into, source);
    }
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        // Object parameters pass as they are, or as null for an empty argument.
        VARTYPE base = given.vt & ~VT_BYREF;
        if (base != VT_DISPATCH && base != VT_UNKNOWN && base != VT_EMPTY && base != VT_NULL)
            return DISP_E_TYPEMISMATCH;
        IUnknown* object = nullptr;
        if (given.vt & VT_BYREF) {
            if (base == VT_DISPATCH || base == VT_UNKNOWN) {
                if (!given.ppdispVal) return DISP_E_TYPEMISMATCH;
                object = reinterpret_cast<IUnknown*>(*given.ppdispVal);
            }
        } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
            object = given.punkVal;
        }
        into.vt = vt;
        into.punkVal = object;
        if (object) object->AddRef();
        return S_OK;
    }
    return VariantChangeType(&into, &given, 0, vt);
}

// An [out] argument: the caller's storage, by reference, of the parameter's
// type or a VARIANT.
bool OutTarget(const VARIANT& given, VARTYPE vt) {
    if (!(given.vt & VT_BYREF) || !given.pvarVal) return false;
    const VARTYPE base = given.vt & ~VT_BYREF;
    return base == vt || base == VT_VARIANT || (vt == VT_VARIANT && base == VT_VARIANT);
}

void StoreOut(VARIANT& value, const VARIANT& target) {
    const VARTYPE base = target.vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        VariantClear(target.pvarVal);
        *target.pvarVal = value;  // ownership moves
        VariantInit(&value);
        return;
    }
    switch (base) {
        case VT_I2: case VT_BOOL: case VT_UI2: *target.piVal = value.iVal; break;
        case VT_I4: case VT_INT: case VT_UI4: case VT_UINT: *target.plVal = value.lVal; break;
        case VT_R8: *target.pdblVal = value.dblVal; break;
        case VT_R4: std::memcpy(target.piVal, &value.fltVal, sizeof(float)); break;
        case VT_UI1: std::memcpy(target.piVal, &value.bVal, 1); break;
        case VT_I8: std::memcpy(target.piVal, &value.llVal, sizeof(int64_t)); break;
        case VT_BSTR:
            *target.pbstrVal = value.bstrVal;  // [out]: the caller's slot held nothing to free
            VariantInit(&value);
            return;
        case VT_DISPATCH: case VT_UNKNOWN:
            *target.ppdispVal = value.pdispVal;
            VariantInit(&value);
            return;
        default: break;
    }
    VariantClear(&value);
}

// The arguments of one call, one VARIANT per declared parameter.
class CallArguments {
public:
    explicit CallArguments(size_t count) : values_(count), pointers_(count) {
        for (size_t i = 0; i < count; ++i) {
            VariantInit(&values_[i]);
            pointers_[i] = &values_[i];
        }
    }
    ~CallArguments() {
        for (VARIANT& v : values_) VariantClear(&v);
    }
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;

    VARIANT& operator[](size_t i) { return values_[i]; }
    VARIANT* const* Pointers() { return pointers_.data(); }

private:
    std::vector<VARIANT> values_;
    std::vector<VARIANT*> pointers_;
};

HRESULT Refuse(HRESULT hr, UINT* argError, UINT position) {
    if (argError) *argError = position;
    return hr;
}

}  // namespace

HRESULT IdsOfNames(const MemberTable& table, OLECHAR** names, UINT count, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return E_INVALIDARG;
    try {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        if (!names[0]) return DISP_E_UNKNOWNNAME;
        const Member* member = FindByName(table, Utf16(Utf8(names[0])));
        if (!member) return DISP_E_UNKNOWNNAME;
        ids[0] = member->id;
        HRESULT hr = S_OK;
        for (UINT i = 1; i < count; ++i) {
            const std::u16string name = names[i] ? Utf16(Utf8(names[i])) : std::u16string();
            for (size_t p = 0; p < member->params.size(); ++p)
                if (SameName(Utf16(member->params[p].name), name)) ids[i] = static_cast<DISPID>(p);
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT InvokeMember(const MemberTable& table, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, UINT* argError) {
    if (!params || !self) return E_INVALIDARG;
    if ((params->cArgs > 0 && !params->rgvarg) || (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) ||
        params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;
    if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) == 0)
        return E_INVALIDARG;
    try {
        const Member* member = FindForCall(table, id, flags);
        if (!member) return DISP_E_MEMBERNOTFOUND;
        const std::vector<Param>& declared = member->params;
        const size_t n = declared.size();

        // Which rgvarg entry feeds each declared parameter (-1: none yet).
        std::vector<int> source(n, -1);
        size_t expected = 0;
        for (const Param& p : declared)
            if (p.dir != Dir::kRetval) ++expected;
        if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;

        const int putValue = IsPut(*member) ? PutValueIndex(*member) : -1;
        bool putGiven = false;
        for (UINT i = 0; i < params->cNamedArgs; ++i) {
            const DISPID named = params->rgdispidNamedArgs[i];
            int target = -1;
            if (named == DISPID_PROPERTYPUT && putValue >= 0) {
                target = putValue;
                putGiven = true;
            } else if (named >= 0 && static_cast<size_t>(named) < n && declared[named].dir != Dir::kRetval &&
                       named != putValue) {
                target = named;
            }
            if (target < 0 || source[target] >= 0) return Refuse(DISP_E_PARAMNOTFOUND, argError, i);
            source[target] = static_cast<int>(i);
        }
        if (putValue >= 0 && !putGiven) return DISP_E_PARAMNOTFOUND;

        // Positional arguments fill the remaining parameters in declared order;
        // they sit in reverse order after the named ones.
        UINT next = params->cArgs;
        for (size_t p = 0; p < n && next > params->cNamedArgs; ++p) {
            if (declared[p].dir == Dir::kRetval || source[p] >= 0 || static_cast<int>(p) == putValue) continue;
            source[p] = static_cast<int>(--next);
        }
        if (next > params->cNamedArgs) return DISP_E_BADPARAMCOUNT;
        for (size_t p = 0; p < n; ++p)
            if (declared[p].dir != Dir::kRetval && source[p] < 0) return DISP_E_PARAMNOTOPTIONAL;

        CallArguments args(n);
        for (size_t p = 0; p < n; ++p) {
            const Param& param = declared[p];
            if (param.dir == Dir::kIn) {
                const HRESULT hr = TakeIn(params->rgvarg[source[p]], param.vt, args[p]);
                if (FAILED(hr)) {
                    const HRESULT refusal = hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
                    return Refuse(refusal, argError, static_cast<UINT>(source[p]));
                }
            } else {
                if (param.dir == Dir::kOut && !OutTarget(params->rgvarg[source[p]], param.vt))
                    return Refuse(DISP_E_TYPEMISMATCH, argError, static_cast<UINT>(source[p]));
                args[p].vt = param.vt == VT_VARIANT ? static_cast<VARTYPE>(VT_EMPTY) : param.vt;
            }
        }

        if (result) VariantInit(result);
        SetErrorInfo(0, nullptr);  // what is set from here on belongs to this call
        const HRESULT hr = member->call(self, args.Pointers());
        if (FAILED(hr)) {
            // A failed member hands back nothing; what it may have put in its
            // out slots is not the caller's.
            for (size_t p = 0; p < n; ++p)
                if (declared[p].dir != Dir::kIn) VariantInit(&args[p]);
            return ReportFailure(hr, exception);
        }
        for (size_t p = 0; p < n; ++p) {
            if (declared[p].dir == Dir::kOut) {
                StoreOut(args[p], params->rgvarg[source[p]]);
            } else if (declared[p].dir == Dir::kRetval && result) {
                *result = args[p];  // ownership moves to the caller
                VariantInit(&args[p]);
            }
        }
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT DescribeMember(const MemberTable& table, UINT index, BSTR* name, DISPID* id, UINT* kind, BSTR* parameters,
                       BSTR* help) {
    if (index >= table.size()) return E_INVALIDARG;
    try {
        const Member& m = table[index];
        if (name) *name = NewBstr(std::string(m.name));
        if (id) *id = m.id;
        if (kind) *kind = m.kind;
        if (parameters) {
            std::string text;
            for (const Param& p : m.params) {
                text += p.dir == Dir::kIn ? "in " : p.dir == Dir::kOut ? "out " : "retval ";
                text += std::to_string(p.vt) + " " + p.name + "\n";
            }
            *parameters = NewBstr(text);
        }
        if (help) *help = NewBstr(std::string(m.help ? m.help : ""));
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace orvane::automation
