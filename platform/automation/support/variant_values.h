#pragma once

#include <cstdint>
#include <string>

#include "orvane_automation.h"
#include "text.h"

namespace orvane::automation {

// VARIANTs holding one value; the caller owns them (VariantClear for text).
inline VARIANT DoubleVariant(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

inline VARIANT LongVariant(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

inline VARIANT TextVariant(const std::string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = NewBstr(text);
    return v;
}

}  // namespace orvane::automation
