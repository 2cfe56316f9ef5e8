#pragma once

#include <string>

#include "orvane_automation.h"
#include "text.h"
#include "variant_values.h"

// Arguments for tests of automation objects: variants of each type, and a BSTR
// that lives for a scope.
inline VARIANT Long(int32_t value) { return orvane::automation::LongVariant(value); }
inline VARIANT Short(int16_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}
inline VARIANT Double(double value) { return orvane::automation::DoubleVariant(value); }
inline VARIANT Text(const std::string& value) { return orvane::automation::TextVariant(value); }

class Bstr {
public:
    explicit Bstr(const std::string& text) : value_(orvane::automation::NewBstr(text)) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return value_; }

private:
    BSTR value_;
};
