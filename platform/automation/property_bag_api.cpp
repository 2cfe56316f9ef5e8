// A property bag for hosts that keep a control's properties (C and scripting
// callers; C++ hosts may use PropertyBag directly).
#include <new>

#include "orvane_automation.h"
#include "support/property_bag.h"

extern "C" ORA_API HRESULT OrvaneCreatePropertyBag(IPropertyBag** bag) {
    if (!bag) return E_POINTER;
    *bag = new (std::nothrow) orvane::automation::PropertyBag();
    return *bag ? S_OK : E_OUTOFMEMORY;
}
