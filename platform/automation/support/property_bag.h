#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "object.h"
#include "orvane_automation.h"

namespace orvane::automation {

// A property bag: names to values, kept in the order they were first written
// (a control saves its properties in its listed order and a host keeps them so).
// Names compare without regard to case, as the platform's bags do.
class PropertyBag final : public IPropertyBag {
public:
    PropertyBag() = default;
    PropertyBag(const PropertyBag&) = delete;
    PropertyBag& operator=(const PropertyBag&) = delete;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override { return references_.Add(); }
    ULONG Release() override;

    // Read: the value converted to value->vt when the caller set one (VT_EMPTY:
    // as stored); E_INVALIDARG when the bag holds no such name.
    HRESULT Read(const OLECHAR* name, VARIANT* value, void* errorLog) override;
    HRESULT Write(const OLECHAR* name, VARIANT* value) override;

    // The entries as text, one "name=value" line each (values in their string
    // form), and back; for hosts that keep a control's bag in a file.
    std::string ToText() const;
    bool FromText(const std::string& text, std::string& why);
    std::vector<std::string> Names() const;

private:
    ~PropertyBag();
    RefCount references_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::u16string, VARIANT>> entries_;
};

}  // namespace orvane::automation
