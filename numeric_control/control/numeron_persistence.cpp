// Persistence through a property bag: the listed properties in their order, by
// name, through the automation accessors (so loading runs the checks of a put),
// and the extent as "_cx"/"_cy".
#include "numeron_control.h"
#include "text.h"

namespace orvane::numeric {

namespace {

using Accessor = HRESULT (*)(CNumeron&, VARIANT&, bool save);

// Adapts one get/put pair to the bag's VARIANT. Saving calls Get into a zeroed T, stamps vt,
// stores the value in the matching union member even if Get failed, and returns Get's result.
// Loading passes the union member for Vt to Put. For VT_BSTR the variant takes over the string Get
// returned, and the caller's VariantClear frees it.
template <typename T, HRESULT (CNumeron::*Get)(T*), HRESULT (CNumeron::*Put)(T), VARTYPE Vt>
HRESULT Through(CNumeron& c, VARIANT& v, bool save) {
    if (save) {
        T value{};
        const HRESULT hr = (c.*Get)(&value);
        v.vt = Vt;
        if constexpr (Vt == VT_R8) v.dblVal = value;
        else if constexpr (Vt == VT_I4) v.lVal = value;
        else if constexpr (Vt == VT_BSTR) v.bstrVal = value;
        return hr;
    }
    if constexpr (Vt == VT_R8) return (c.*Put)(v.dblVal);
    else if constexpr (Vt == VT_I4) return (c.*Put)(v.lVal);
    else return (c.*Put)(v.bstrVal);
}

struct Persisted {
    const char16_t* name;
    VARTYPE vt;
    Accessor access;
};

using C = CNumeron;
// InitialValue carries the control's Value and comes last, after Minimum, Maximum and Resolution.
// On load, the puts that the member help says move the value therefore run before the saved value
// is put back.
const Persisted kOrder[] = {
    {u"UnitlessScaleFactor", VT_R8, &Through<double, &C::get_UnitlessScaleFactor, &C::put_UnitlessScaleFactor, VT_R8>},
    {u"StepSize", VT_R8, &Through<double, &C::get_StepSize, &C::put_StepSize, VT_R8>},
    {u"Minimum", VT_R8, &Through<double, &C::get_Minimum, &C::put_Minimum, VT_R8>},
    {u"Maximum", VT_R8, &Through<double, &C::get_Maximum, &C::put_Maximum, VT_R8>},
    {u"UnitsType", VT_I4, &Through<LONG, &C::get_UnitsType, &C::put_UnitsType, VT_I4>},
    {u"UseSequencing", VT_I4, &Through<LONG, &C::get_UseSequencing, &C::put_UseSequencing, VT_I4>},
    {u"FormatMask", VT_BSTR, &Through<BSTR, &C::get_FormatMask, &C::put_FormatMask, VT_BSTR>},
    {u"Enabled", VT_I4, &Through<LONG, &C::get_Enabled, &C::put_Enabled, VT_I4>},
    {u"SpinButtonVisible", VT_I4, &Through<LONG, &C::get_SpinButtonVisible, &C::put_SpinButtonVisible, VT_I4>},
    {u"TextBoxWidth", VT_I4, &Through<LONG, &C::get_TextBoxWidth, &C::put_TextBoxWidth, VT_I4>},
    {u"LabelCaption", VT_BSTR, &Through<BSTR, &C::get_LabelCaption, &C::put_LabelCaption, VT_BSTR>},
    {u"LabelCaptionVisible", VT_I4, &Through<LONG, &C::get_LabelCaptionVisible, &C::put_LabelCaptionVisible, VT_I4>},
    {u"LabelCaptionWidth", VT_I4, &Through<LONG, &C::get_LabelCaptionWidth, &C::put_LabelCaptionWidth, VT_I4>},
    {u"Resolution", VT_R8, &Through<double, &C::get_Resolution, &C::put_Resolution, VT_R8>},
    {u"InitialValue", VT_R8, &Through<double, &C::get_Value, &C::put_Value, VT_R8>},
};

}  // namespace

HRESULT CNumeron::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_Numeron;
    return S_OK;
}

// There is nothing to do, because a new instance keeps the defaults its fields are initialised
// with.
HRESULT CNumeron::InitNew() { return S_OK; }

// Writes every kOrder entry, then Font if one is set, then the extent. The first failing get or
// write returns at once, leaving earlier entries already in the bag. The two flags are ignored.
HRESULT CNumeron::Save(IPropertyBag* bag, int32_t, int32_t) {
    if (!bag) return E_POINTER;
    try {
        for (const Persisted& p : kOrder) {
            VARIANT v;
            VariantInit(&v);
            const HRESULT got = p.access(*this, v, true);
            const HRESULT wrote = SUCCEEDED(got) ? bag->Write(p.name, &v) : got;
            VariantClear(&v);
            if (FAILED(wrote)) return wrote;
        }
        if (font_) {
            VARIANT v;
            VariantInit(&v);
            // The variant borrows font_ without AddRef and is never cleared, so the font's
            // reference count is left as it was.
            v.vt = VT_DISPATCH;
            v.pdispVal = font_;
            if (const HRESULT hr = bag->Write(u"Font", &v); FAILED(hr)) return hr;
        }
        for (const auto& [name, extent] : {std::pair{u"_cx", cx_}, std::pair{u"_cy", cy_}}) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            // The extent is narrowed to LONG to fit VT_I4.
            v.lVal = static_cast<LONG>(extent);
            if (const HRESULT hr = bag->Write(name, &v); FAILED(hr)) return hr;
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CNumeron::Load(IPropertyBag* bag, void* errorLog) {
    if (!bag) return E_POINTER;
    try {
        for (const Persisted& p : kOrder) {
            VARIANT v;
            VariantInit(&v);
            // vt is set to the wanted type before Read, which tells the bag what type to hand
            // back.
            v.vt = p.vt;
            // A property the bag lacks keeps its value; one a put refuses too.
            if (bag->Read(p.name, &v, errorLog) == S_OK) (void)p.access(*this, v, false);
            VariantClear(&v);
        }
        VARIANT font;
        VariantInit(&font);
        font.vt = VT_DISPATCH;
        // The font is taken only if it came back as a dispatch pointer. VariantClear then drops
        // the variant's own reference, so the control keeps the font only through what putref_Font
        // holds.
        if (bag->Read(u"Font", &font, errorLog) == S_OK && font.vt == VT_DISPATCH) putref_Font(font.pdispVal);
        VariantClear(&font);
        for (auto [name, extent] : {std::pair{u"_cx", &cx_}, std::pair{u"_cy", &cy_}}) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            // A missing _cx or _cy leaves that extent as it was.
            if (bag->Read(name, &v, errorLog) == S_OK) *extent = v.lVal;
            VariantClear(&v);
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace orvane::numeric
