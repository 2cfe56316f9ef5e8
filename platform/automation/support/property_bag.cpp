/*
 * A named-value store behind IPropertyBag that keeps its own copy of each value in insertion
 * order, with names matched by SameName and a mutex over the entries. Read hands back a copy
 * converted to the type the caller's variant names. ToText and FromText turn the entries into
 * escaped "name=value" lines and back; values read back from text are strings.
 */
#include "property_bag.h"

#include <algorithm>

#include "text.h"

namespace orvane::automation {

namespace {

// Doubles backslashes and writes newline and carriage return as \n and \r, so every entry fits on
// one line; for example, a\b becomes a\\b.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Reverses Escape. A trailing lone backslash, or any other escape such as \t, fails the whole
// line.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        if (text[i] == '\\') out += '\\';
        else if (text[i] == 'n') out += '\n';
        else if (text[i] == 'r') out += '\r';
        else return false;
    }
    return true;
}

}  // namespace

// Each entry owns its variant, so each one is cleared here.
PropertyBag::~PropertyBag() {
    for (auto& entry : entries_) VariantClear(&entry.second);
}

HRESULT PropertyBag::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPropertyBag) return E_NOINTERFACE;
    *object = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
}

ULONG PropertyBag::Release() {
    ULONG left = 0;
    if (references_.Drop(left)) delete this;
    return left;
}

// An unknown name gives E_INVALIDARG. The caller's variant is overwritten without being cleared,
// and only on success.
HRESULT PropertyBag::Read(const OLECHAR* name, VARIANT* value, void*) {
    if (!name || !value) return E_POINTER;
    try {
        const std::u16string key = Utf16(Utf8(name));
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [entryName, stored] : entries_) {
            if (!SameName(entryName, key)) continue;
            const VARTYPE wanted = value->vt;
            VARIANT converted;
            VariantInit(&converted);
            // A VT_EMPTY request returns the value as stored. Otherwise it is converted, so a
            // stored BSTR "12" read with vt VT_I4 comes back as 12.
            const HRESULT hr = wanted == VT_EMPTY ? VariantCopy(&converted, &stored)
                                                  : VariantChangeType(&converted, &stored, 0, wanted);
            if (FAILED(hr)) return hr;
            *value = converted;  // the caller's variant held only its wanted type
            return S_OK;
        }
        return E_INVALIDARG;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// The copy is made before the lock is taken, so a failed copy leaves the bag unchanged. A matching
// name is replaced in place, keeping its position and its first spelling.
HRESULT PropertyBag::Write(const OLECHAR* name, VARIANT* value) {
    if (!name || !value) return E_POINTER;
    try {
        const std::u16string key = Utf16(Utf8(name));
        if (key.empty()) return E_INVALIDARG;
        VARIANT copy;
        VariantInit(&copy);
        const HRESULT hr = VariantCopy(&copy, value);
        if (FAILED(hr)) return hr;
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [entryName, stored] : entries_) {
            if (!SameName(entryName, key)) continue;
            VariantClear(&stored);
            stored = copy;
            return S_OK;
        }
        entries_.emplace_back(key, copy);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

std::string PropertyBag::ToText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    for (const auto& [name, stored] : entries_) {
        VARIANT asText;
        VariantInit(&asText);
        if (FAILED(VariantChangeType(&asText, &stored, 0, VT_BSTR))) continue;  // objects have no text form
        text += Escape(Utf8(name)) + "=" + Escape(BstrText(asText.bstrVal)) + "\n";
        VariantClear(&asText);
    }
    return text;
}

// Lines are numbered from one, counting empty lines. The first '=' splits the line, so a value may
// contain '=', but the name may not be empty.
bool PropertyBag::FromText(const std::string& text, std::string& why) {
    std::vector<std::pair<std::u16string, std::string>> parsed;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        std::string name, value;
        if (equals == 0 || equals == std::string::npos || !Unescape(line.substr(0, equals), name) ||
            !Unescape(line.substr(equals + 1), value)) {
            why = "line " + std::to_string(lineNumber) + " is not \"name=value\"";
            return false;
        }
        parsed.emplace_back(Utf16(name), value);
    }
    // Nothing is written until every line has parsed, so a bad line leaves the bag untouched.
    // Write's result is not checked.
    for (const auto& [name, value] : parsed) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = NewBstr(value);
        Write(name.c_str(), &v);
        VariantClear(&v);
    }
    return true;
}

// Names are returned in insertion order as UTF-8.
std::vector<std::string> PropertyBag::Names() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const auto& entry : entries_) names.push_back(Utf8(entry.first));
    return names;
}

}  // namespace orvane::automation
