// VARIANTs: clearing, copying and the conversions automation members need.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "orvane_automation.h"
#include "text.h"

using orvane::automation::BstrText;
using orvane::automation::NewBstr;

namespace {

// Integer types, which VariantChangeType renders as whole decimal text; VT_BOOL is left out
// because it has its own text.
bool IsInteger(VARTYPE vt) {
    switch (vt) {
        case VT_I2: case VT_I4: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_INT: case VT_UINT:
            return true;
        default:
            return false;
    }
}

// The source's value as a double, or as text; false for a type that has neither.
bool AsDouble(const VARIANT& v, double& out) {
    // Unsigned types are read from the signed members through a cast, so a VT_UI2 holding iVal -1
    // gives 65535; VT_BOOL true gives -1; VT_I8 above 2^53 loses low digits.
    switch (v.vt) {
        case VT_EMPTY: out = 0; return true;
        case VT_I2: out = v.iVal; return true;
        case VT_I4: case VT_INT: out = v.lVal; return true;
        case VT_UI1: out = v.bVal; return true;
        case VT_UI2: out = static_cast<uint16_t>(v.iVal); return true;
        case VT_UI4: case VT_UINT: out = static_cast<uint32_t>(v.lVal); return true;
        case VT_I8: out = static_cast<double>(v.llVal); return true;
        case VT_R4: out = v.fltVal; return true;
        case VT_R8: out = v.dblVal; return true;
        case VT_BOOL: out = v.boolVal ? -1 : 0; return true;
        default: return false;
    }
}

// Text to a number in the "C" format; blanks around it allowed, nothing else.
HRESULT ParseNumber(const std::string& text, double& out) {
    // Spaces and tabs are trimmed from both ends and a leading '+' is skipped because from_chars
    // does not accept one; " +12.5\t" parses as 12.5, while blank text and "12abc" are type
    // mismatches.
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    const char* first = text.data() + a;
    const char* last = text.data() + b;
    if (first < last && *first == '+') ++first;
    if (first == last) return DISP_E_TYPEMISMATCH;
    const auto r = std::from_chars(first, last, out);
    // A value beyond double's range, such as "1e400", is reported as an overflow rather than as a
    // mismatch.
    if (r.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    if (r.ec != std::errc() || r.ptr != last || std::isnan(out)) return DISP_E_TYPEMISMATCH;
    return S_OK;
}

// Shortest text that reads back to the same double, e.g. 0.1 gives "0.1"; 64 bytes hold any such
// form.
std::string FormatNumber(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <typename T>
HRESULT ToInteger(double v, T& out) {
    // NaN has no integer value; an infinity fails the range check below and is reported as an
    // overflow.
    if (std::isnan(v)) return DISP_E_TYPEMISMATCH;
    // Integers round half to even, as the platform converts.
    const double r = std::nearbyint(v);
    // The range is checked after rounding: for int16, 32767.4 becomes 32767 and fits, while
    // 32767.5 rounds to 32768 and overflows.
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    out = static_cast<T>(r);
    return S_OK;
}

}  // namespace

extern "C" {

void VariantInit(VARIANT* v) {
    if (!v) return;
    // Zeroing the whole union leaves every pointer member null, so a following VariantClear frees
    // nothing.
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    // A by-reference variant does not own what it points to, so only the pointer is dropped.
    if (!(v->vt & VT_BYREF)) {
        switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_UNKNOWN:
                if (v->punkVal) v->punkVal->Release();
                break;
            case VT_DISPATCH:
                if (v->pdispVal) v->pdispVal->Release();
                break;
            default: break;
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
    if (!destination || !source) return E_INVALIDARG;
    // Without this check, clearing the destination would free the very string being copied.
    if (destination == source) return S_OK;
    // The copy is completed (string duplicated, interface referenced) before the destination is
    // cleared, so a failed allocation leaves the destination as it was; by-reference variants are
    // copied as the pointer alone.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt == VT_BSTR && source->bstrVal) {
            // The explicit length keeps embedded null characters.
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
            source->punkVal->AddRef();
        }
    }
    VariantClear(destination);
    *destination = copy;
    return S_OK;
}

// The flags argument is ignored; on every failure the destination is left untouched, since it is
// only cleared and written after a conversion succeeds.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT, VARTYPE vt) {
    if (!destination || !source) return E_INVALIDARG;
    // A by-reference source is converted from the value it refers to.
    VARIANT from;
    VariantInit(&from);
    if (source->vt & VT_BYREF) {
        const VARTYPE base = source->vt & ~VT_BYREF;
        // The pointer members share the union, so this one test covers each by-reference type.
        if (!source->piVal) return E_INVALIDARG;
        from.vt = base;
        switch (base) {
            case VT_I2: case VT_BOOL: from.iVal = *source->piVal; break;
            case VT_I4: case VT_INT: case VT_UI4: case VT_UINT: from.lVal = *source->plVal; break;
            case VT_R8: from.dblVal = *source->pdblVal; break;
            case VT_R4: from.fltVal = *reinterpret_cast<float*>(source->piVal); break;
            case VT_UI1: from.bVal = *reinterpret_cast<uint8_t*>(source->piVal); break;
            case VT_UI2: from.iVal = *source->piVal; break;
            case VT_I8: from.llVal = *reinterpret_cast<int64_t*>(source->piVal); break;
            case VT_BSTR: from.bstrVal = *source->pbstrVal; break;
            // A reference to a VARIANT converts the variant it points at, recursively.
            case VT_VARIANT: return VariantChangeType(destination, source->pvarVal, 0, vt);
            case VT_DISPATCH: from.pdispVal = *source->ppdispVal; break;
            default: return DISP_E_TYPEMISMATCH;
        }
    } else {
        from = *source;  // not owned: copied below where it must be
    }
    // Same type: VariantCopy duplicates the string or references the interface, so the result does
    // not share a borrowed value.
    if (from.vt == vt) return VariantCopy(destination, &from);

    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    double number = 0;
    HRESULT hr = S_OK;
    if (from.vt == VT_BSTR) {
        const std::string text = BstrText(from.bstrVal);
        if (vt == VT_BOOL) {
            std::string lower;
            // Only ASCII letters are lowered; "TRUE" and "#False#" are accepted.
            for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            if (lower == "true" || lower == "#true#") {
                out.boolVal = VARIANT_TRUE;
            } else if (lower == "false" || lower == "#false#") {
                out.boolVal = VARIANT_FALSE;
            } else {
                // Other text is read as a number: "0" gives false, " 2.5 " gives true, "yes" is a
                // mismatch.
                if ((hr = ParseNumber(text, number)) < 0) return hr;
                out.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            }
            VariantClear(destination);
            *destination = out;
            return S_OK;
        }
        if ((hr = ParseNumber(text, number)) < 0) return hr;
    } else if (vt == VT_BSTR) {
        std::string text;
        if (from.vt == VT_BOOL) {
            text = from.boolVal ? "True" : "False";
        } else if (from.vt == VT_I8) {
            // VT_I8 bypasses double so that every one of its 64 bits shows in the text.
            text = std::to_string(from.llVal);
        } else if (IsInteger(from.vt)) {
            double d = 0;
            // The remaining integer types fit a double exactly; a VT_UI4 holding lVal -1 prints as
            // "4294967295".
            AsDouble(from, d);
            text = std::to_string(static_cast<int64_t>(d));
        } else if (AsDouble(from, number)) {
            // A float is printed as the shortest text for its double value, so 0.1f shows its full
            // binary expansion rather than "0.1"; VT_EMPTY gives "0".
            text = FormatNumber(from.vt == VT_R4 ? static_cast<double>(from.fltVal) : number);
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        out.bstrVal = NewBstr(text);
        if (!out.bstrVal) return E_OUTOFMEMORY;
        VariantClear(destination);
        *destination = out;
        return S_OK;
    } else if (!AsDouble(from, number)) {
        return DISP_E_TYPEMISMATCH;
    }

    switch (vt) {
        // Converting to VT_EMPTY discards the value.
        case VT_EMPTY: break;
        case VT_I2: hr = ToInteger(number, out.iVal); break;
        case VT_I4: case VT_INT: hr = ToInteger(number, out.lVal); break;
        case VT_UI1: hr = ToInteger(number, out.bVal); break;
        case VT_UI2: {
            uint16_t u = 0;
            hr = ToInteger(number, u);
            // Unsigned results are kept in the signed members: 65535 is stored as iVal -1.
            out.iVal = static_cast<int16_t>(u);
            break;
        }
        case VT_UI4: case VT_UINT: {
            uint32_t u = 0;
            hr = ToInteger(number, u);
            out.lVal = static_cast<int32_t>(u);
            break;
        }
        case VT_I8: hr = ToInteger(number, out.llVal); break;
        case VT_R4:
            // A finite value beyond float's range, such as 1e39, overflows; an infinity passes
            // through unchanged.
            if (std::fabs(number) > std::numeric_limits<float>::max() && std::isfinite(number)) return DISP_E_OVERFLOW;
            out.fltVal = static_cast<float>(number);
            break;
        case VT_R8: out.dblVal = number; break;
        // No rounding here: 0.4 gives true.
        case VT_BOOL: out.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
        default: return DISP_E_TYPEMISMATCH;
    }
    if (hr < 0) return hr;
    VariantClear(destination);
    *destination = out;
    return S_OK;
}

}  // extern "C"
