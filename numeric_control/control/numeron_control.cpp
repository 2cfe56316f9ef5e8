// The control's state and members, ValueChanged, and persistence.
#include "numeron_control.h"

#include <cmath>
#include <new>

#include "errors.h"
#include "numeric_locale.h"
#include "text.h"

namespace orvane::numeric {

namespace {

// The source name on errors raised by SpoofStep, equal to NUMERON_PROGID.
constexpr const char* kSource = "Numeron.Numeron.1";

// Writes a result through the caller's out-pointer, and returns E_POINTER when that pointer is
// null.
template <typename T>
HRESULT Give(T* slot, T value) {
    if (!slot) return E_POINTER;
    *slot = value;
    return S_OK;
}

// Hands the caller a new BSTR that the caller then owns. A failed allocation returns E_OUTOFMEMORY
// and leaves the slot null.
HRESULT GiveText(BSTR* slot, const std::string& text) {
    if (!slot) return E_POINTER;
    *slot = automation::NewBstr(text);
    return *slot ? S_OK : E_OUTOFMEMORY;
}

// LONG flags come out as exactly 0 or 1.
LONG Flag(bool on) { return on ? 1 : 0; }

}  // namespace

// The server lock taken here is given back in the destructor, so the server stays loaded while any
// control lives. The model is built under the user's locale, and the value is set last so it meets
// the limits, step and mask already in place.
CNumeron::CNumeron() : events_(this, DIID__INumeronEvents) {
    automation::ServerLocks::Lock();
    UserNumericLocale locale;
    // Built in the order units type, limits, step size, format mask, value.
    model_.SetUnitsType(unitsType_);
    model_.SetScaleFactor(scaleFactor_);
    model_.SetLimits(minimum_, maximum_);
    model_.SetStepSize(stepSize_);
    model_.SetFormatMask(formatMask_);
    model_.SetValue(lastValue_);
}

CNumeron::~CNumeron() {
    // Event sinks are disconnected and the font reference dropped before the server lock taken in
    // the constructor is released.
    events_.DisconnectAll();
    if (font_) font_->Release();
    automation::ServerLocks::Unlock();
}

ULONG CNumeron::Release() {
    ULONG left = 0;
    // The object is deleted only when the count reaches zero, and `left` is a local, so returning
    // it touches no freed memory.
    if (references_.Drop(left)) delete this;
    return left;
}

// Every member: the user's numeric conventions for its length, and nothing
// thrown leaves it (E_UNEXPECTED, busy cleared).
template <typename F>
HRESULT CNumeron::Guard(F&& f) {
    // f's HRESULT passes through unchanged. An exception from the model or view is caught so it
    // never leaves a COM member. busy_ is reset because a raised busy_ would make every later
    // CommitText and Spin return at once.
    try {
        UserNumericLocale locale;
        return f();
    } catch (...) {
        busy_ = false;
        return E_UNEXPECTED;
    }
}

HRESULT CNumeron::QueryInterface(const IID& iid, void** object) {
    using automation::Offer;
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown, IDispatch and INumeron are all served by the same INumeron pointer, so comparing
    // identities through IUnknown works.
    if (Offer<INumeron>(this, iid, IID_IUnknown, object) || Offer<INumeron>(this, iid, IID_IDispatch, object) ||
        Offer<INumeron>(this, iid, IID_INumeron, object) ||
        Offer<ISupportErrorInfo>(this, iid, IID_ISupportErrorInfo, object) ||
        Offer<IConnectionPointContainer>(this, iid, IID_IConnectionPointContainer, object) ||
        Offer<IPersistPropertyBag>(this, iid, IID_IPersistPropertyBag, object) ||
        Offer<INumeronWindow>(this, iid, IID_INumeronWindow, object) ||
        Offer<IMemberDirectory>(this, iid, IID_IMemberDirectory, object))
        return S_OK;
    return E_NOINTERFACE;
}

// Only INumeron raises rich error information, as SpoofStep does through RaiseError.
HRESULT CNumeron::InterfaceSupportsErrorInfo(const IID& iid) { return iid == IID_INumeron ? S_OK : S_FALSE; }

HRESULT CNumeron::EnumConnectionPoints(void** points) {
    if (points) *points = nullptr;
    // Point enumeration is not offered, so a host must ask for the event interface by IID through
    // FindConnectionPoint.
    return E_NOTIMPL;
}

HRESULT CNumeron::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
    return automation::FindPoint({&events_}, iid, point);
}

void CNumeron::FireValueChanged(double x) {
    // A VT_R8 variant owns no memory, so it needs no clearing after the event fires.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = x;
    events_.Fire(1, {v});
}

// ---------------------------------------------------------------- the window

void CNumeron::AttachView(NumeronView* view) {
    UserNumericLocale locale;
    // Relayout and Refresh do nothing without a view, so properties set before attaching take
    // effect here. A control that was disabled beforehand is disabled again so its parts match.
    view_ = view;
    Relayout();
    Refresh(true);
    view_->SetCaption(caption_);
    if (!enabled_) Disable();
}

void CNumeron::Relayout() {
    if (view_)
        view_->Arrange(hidden_, captionVisible_, textBoxVisible_, spinVisible_, captionWidth_, textBoxWidth_);
}

void CNumeron::Refresh(bool withFocus) {
    if (!view_) return;
    // Disabled and not showing its value, the edit gets a single space. busy_ stays raised around
    // each SetEditText, so a CommitText or Spin arriving meanwhile returns without acting.
    if (enabled_ || showValueWhenDisabled_) {
        // Unchanged text is not rewritten, and focus is not moved.
        if (view_->EditText() != model_.Text()) {
            busy_ = true;
            view_->SetEditText(model_.Text());
            if (withFocus) view_->FocusEditAndSelectAll();
            busy_ = false;
        }
    } else {
        busy_ = true;
        view_->SetEditText(" ");
        busy_ = false;
    }
}

void CNumeron::TakeEditText() {
    if (!view_) return;
    // Parses the edit into the model without firing ValueChanged or touching lastValue_.
    model_.SetFromText(view_->EditText());
    Refresh(true);
}

void CNumeron::CommitText(bool enter) {
    if (busy_ || !view_) return;
    // ValueChanged fires only when the parsed value differs from lastValue_. The value is then
    // re-read from the displayed text. If the mask prints two decimals, a typed 1.234 is reported
    // as 1.234 and then stored as 1.23, while lastValue_ keeps 1.234.
    Guard([&] {
        model_.SetFromText(view_->EditText());
        const double value = model_.Value();
        if (value != lastValue_) {
            lastValue_ = value;
            FireValueChanged(value);
        }
        if (!view_) return S_OK;  // a handler may have closed the window
        // The value becomes that of what is displayed, to the mask's precision.
        const std::string shown = model_.Text();
        model_.SetFromText(shown);
        if (shown != view_->EditText()) {
            busy_ = true;
            view_->SetEditText(shown);
            busy_ = false;
        }
        if (enter) view_->FocusEditAndSelectAll();
        return S_OK;
    });
}

void CNumeron::Spin(int change) {
    if (busy_) return;
    Guard([&] {
        busy_ = true;
        // A change of 0 or less steps up and a positive change steps down. A refused step
        // refreshes nothing and fires nothing.
        const bool stepped = change <= 0 ? model_.StepUp() : model_.StepDown();
        if (stepped) {
            Refresh(true);
            // Refresh lowers busy_ when it rewrites the edit, so it is raised again to cover the
            // event and its handlers.
            busy_ = true;
            lastValue_ = model_.Value();
            FireValueChanged(lastValue_);
        }
        busy_ = false;
        return S_OK;
    });
}

// ---------------------------------------------------------------- properties

HRESULT CNumeron::putref_Font(IDispatch* font) {
    return Guard([&] {
        // The new font is AddRef'd before the old one is released, so putting the same font again
        // cannot free it in between.
        if (font) font->AddRef();
        if (font_) font_->Release();
        font_ = font;
        if (view_ && font_) {
            // The stock font's Name, Size, Bold and Italic, read by name.
            std::string family;
            double points = 0;
            bool bold = false, italic = false;
            for (const char* property : {"Name", "Size", "Bold", "Italic"}) {
                std::u16string name = automation::Utf16(property);
                OLECHAR* names[] = {name.data()};
                DISPID id = 0;
                // A property the font does not name or cannot read is skipped and keeps its
                // default: empty family, 0 points, not bold, not italic.
                if (font_->GetIDsOfNames(IID_IUnknown, names, 1, 0, &id) != S_OK) continue;
                DISPPARAMS none{nullptr, nullptr, 0, 0};
                VARIANT value;
                VariantInit(&value);
                if (font_->Invoke(id, IID_IUnknown, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr) != S_OK)
                    continue;
                VARIANT converted;
                VariantInit(&converted);
                // The first letter picks the type: Name as text, Size as a double, Bold and Italic
                // as booleans, which the letter B then tells apart.
                const VARTYPE want = property[0] == 'N' ? VT_BSTR : property[0] == 'S' ? VT_R8 : VT_BOOL;
                if (VariantChangeType(&converted, &value, 0, want) == S_OK) {
                    if (want == VT_BSTR) family = automation::BstrText(converted.bstrVal);
                    else if (want == VT_R8) points = converted.dblVal;
                    else if (property[0] == 'B') bold = converted.boolVal != 0;
                    else italic = converted.boolVal != 0;
                }
                // Clearing both variants frees any BSTR that reading Name produced.
                VariantClear(&converted);
                VariantClear(&value);
            }
            view_->SetCaptionFont(family, points, bold, italic);
            view_->SetCaption(caption_);
        }
        return S_OK;
    });
}
// put_Font keeps a reference to the caller's font object, just as putref_Font does.
HRESULT CNumeron::put_Font(IDispatch* font) { return putref_Font(font); }
HRESULT CNumeron::get_Font(IDispatch** font) {
    // The caller gets the font with a reference added for it, or null when none is set.
    if (!font) return E_POINTER;
    *font = font_;
    if (font_) font_->AddRef();
    return S_OK;
}

HRESULT CNumeron::get_UnitlessScaleFactor(double* value) { return Give(value, scaleFactor_); }
HRESULT CNumeron::put_UnitlessScaleFactor(double value) {
    return Guard([&] {
        scaleFactor_ = value;
        model_.SetScaleFactor(value);
        return S_OK;
    });
}
HRESULT CNumeron::get_StepSize(double* value) { return Give(value, stepSize_); }
HRESULT CNumeron::put_StepSize(double value) {
    return Guard([&] {
        stepSize_ = value;
        model_.SetStepSize(value);
        return S_OK;
    });
}
HRESULT CNumeron::get_Minimum(double* value) { return Give(value, minimum_); }
HRESULT CNumeron::put_Minimum(double value) {
    return Guard([&] {
        minimum_ = value;
        model_.SetLimits(minimum_, maximum_);
        // With limits 0..10, a stored 2 and a new minimum of 5, the model stores 5 and the call
        // returns NUMERON_S_RAISED_TO_MINIMUM, while lastValue_ stays 2.
        if (model_.StoredValue() < value) {
            model_.SetValue(value);  // no event, and the edit keeps its text
            return NUMERON_S_RAISED_TO_MINIMUM;
        }
        return S_OK;
    });
}
HRESULT CNumeron::get_Maximum(double* value) { return Give(value, maximum_); }
HRESULT CNumeron::put_Maximum(double value) {
    return Guard([&] {
        maximum_ = value;
        model_.SetLimits(minimum_, maximum_);
        // This mirrors put_Minimum: a stored 8 under a new maximum of 5 becomes 5, with
        // NUMERON_S_LOWERED_TO_MAXIMUM.
        if (model_.StoredValue() > value) {
            model_.SetValue(value);
            return NUMERON_S_LOWERED_TO_MAXIMUM;
        }
        return S_OK;
    });
}
HRESULT CNumeron::get_UnitsType(LONG* value) { return Give<LONG>(value, unitsType_); }
HRESULT CNumeron::put_UnitsType(LONG value) {
    return Guard([&] {
        // Values outside the range from _NONE to _TIME return E_INVALIDARG and leave the units as
        // they were.
        if (value < _NONE || value > _TIME) return E_INVALIDARG;  // no such family
        unitsType_ = value;
        model_.SetUnitsType(value);
        model_.SetValue(model_.StoredValue());  // shown in the new units
        Refresh(true);
        return S_OK;
    });
}
HRESULT CNumeron::get_UseSequencing(LONG* value) { return Give(value, Flag(useSequencing_)); }
HRESULT CNumeron::put_UseSequencing(LONG value) {
    return Guard([&] {
        useSequencing_ = value != 0;
        model_.SetUseSequencing(useSequencing_);
        return S_OK;
    });
}
HRESULT CNumeron::get_FormatMask(BSTR* value) { return GiveText(value, formatMask_); }
HRESULT CNumeron::put_FormatMask(BSTR value) {
    return Guard([&] {
        const std::string mask = automation::BstrText(value);
        // An empty mask gets its own code before the general check.
        if (mask.empty()) return NUMERON_E_EMPTY_FORMAT_MASK;
        // A mask the model would not use as it is (not one floating conversion,
        // or a width beyond the display) is refused rather than silently replaced.
        if (SafeFormatMask(mask) != mask) return E_INVALIDARG;
        formatMask_ = mask;
        model_.SetFormatMask(mask);
        // The value is re-set from lastValue_, the last value committed or put, so rounding by the
        // old mask is not carried into the new one.
        model_.SetValue(lastValue_);
        Refresh(false);
        return S_OK;
    });
}
HRESULT CNumeron::get_Enabled(LONG* value) { return Give(value, Flag(enabled_)); }
HRESULT CNumeron::put_Enabled(LONG value) {
    return Guard([&] {
        enabled_ = value != 0;
        // With no view the flag is only stored, and AttachView applies it later.
        if (view_) return enabled_ ? Enable() : Disable();
        return S_OK;
    });
}

HRESULT CNumeron::get_SpinButtonVisible(LONG* value) { return Give(value, Flag(spinVisible_)); }
HRESULT CNumeron::put_SpinButtonVisible(LONG value) {
    return Guard([&] {
        spinVisible_ = value != 0;
        Relayout();
        return S_OK;
    });
}
HRESULT CNumeron::get_TextBoxVisible(LONG* value) { return Give(value, Flag(textBoxVisible_)); }
HRESULT CNumeron::put_TextBoxVisible(LONG value) {
    return Guard([&] {
        textBoxVisible_ = value != 0;
        Relayout();
        return S_OK;
    });
}
HRESULT CNumeron::get_TextBoxWidth(LONG* value) { return Give<LONG>(value, textBoxWidth_); }
HRESULT CNumeron::put_TextBoxWidth(LONG value) {
    return Guard([&] {
        if (value < 0) return E_INVALIDARG;  // a width cannot be negative
        textBoxWidth_ = value;
        Relayout();
        return S_OK;
    });
}
HRESULT CNumeron::get_LabelCaption(BSTR* value) { return GiveText(value, caption_); }
HRESULT CNumeron::put_LabelCaption(BSTR value) {
    return Guard([&] {
        const std::string caption = automation::BstrText(value);
        // A caption set while the caption is hidden is only stored, and AttachView and putref_Font
        // pass caption_ to the view.
        if (caption.empty()) return NUMERON_E_EMPTY_LABEL_CAPTION;
        caption_ = caption;
        if (captionVisible_ && view_) view_->SetCaption(caption_);
        return S_OK;
    });
}
HRESULT CNumeron::get_LabelCaptionVisible(LONG* value) { return Give(value, Flag(captionVisible_)); }
HRESULT CNumeron::put_LabelCaptionVisible(LONG value) {
    return Guard([&] {
        captionVisible_ = value != 0;
        Relayout();
        return S_OK;
    });
}
HRESULT CNumeron::get_LabelCaptionWidth(LONG* value) { return Give<LONG>(value, captionWidth_); }
HRESULT CNumeron::put_LabelCaptionWidth(LONG value) {
    return Guard([&] {
        if (value < 0) return E_INVALIDARG;
        captionWidth_ = value;
        Relayout();
        return S_OK;
    });
}
HRESULT CNumeron::get_ShowValueWhenDisabled(LONG* value) { return Give(value, Flag(showValueWhenDisabled_)); }
HRESULT CNumeron::put_ShowValueWhenDisabled(LONG value) {
    return Guard([&] {
        showValueWhenDisabled_ = value != 0;
        Refresh(false);
        return S_OK;
    });
}
HRESULT CNumeron::get_Value(double* value) {
    if (!value) return E_POINTER;
    return Guard([&] {
        // A typed but uncommitted entry is what the caller gets back, and no event fires.
        TakeEditText();
        *value = model_.Value();
        return S_OK;
    });
}
HRESULT CNumeron::put_Value(double value) {
    return Guard([&] {
        // An accepted value also becomes lastValue_, so the next commit raises no event unless the
        // user changes it.
        if (!model_.InRange(value)) return NUMERON_E_VALUE_OUT_OF_RANGE;
        lastValue_ = value;
        model_.SetValue(value);
        Refresh(false);
        return S_OK;
    });
}
HRESULT CNumeron::get_Visible(LONG* value) { return Give(value, Flag(!hidden_)); }
// Visible goes through ShowControl or HideControl, so all three share hidden_ and the layout.
HRESULT CNumeron::put_Visible(LONG value) { return value ? ShowControl() : HideControl(); }
HRESULT CNumeron::get_Resolution(double* value) { return Give(value, model_.Resolution()); }
HRESULT CNumeron::put_Resolution(double value) {
    return Guard([&] {
        // Only the magnitude is kept, so -0.01 and 0.01 behave alike.
        model_.SetResolution(std::fabs(value));
        model_.SetLimits(minimum_, maximum_);  // so the sequence gets it
        return S_OK;
    });
}
// The view's handle is cut to a LONG, and 0 is returned before a view is attached.
HRESULT CNumeron::get_hWnd(LONG* value) { return Give<LONG>(value, view_ ? static_cast<LONG>(view_->Handle()) : 0); }

// ---------------------------------------------------------------- methods

HRESULT CNumeron::ClearSequence() {
    return Guard([&] {
        model_.ClearSequence();
        return S_OK;
    });
}
HRESULT CNumeron::InsertIntoSequence(double x) {
    return Guard([&] {
        model_.InsertIntoSequence(x);
        return S_OK;
    });
}
HRESULT CNumeron::Enable() {
    return Guard([&] {
        if (view_) view_->SetPartsEnabled(true);
        enabled_ = true;
        Refresh(false);
        return S_OK;
    });
}
HRESULT CNumeron::Disable() {
    return Guard([&] {
        if (view_) view_->SetPartsEnabled(false);
        enabled_ = false;
        Refresh(false);
        return S_OK;
    });
}
HRESULT CNumeron::SpoofValueChanged() {
    return Guard([&] {
        // The current value fires without updating lastValue_, so the next commit still compares
        // against the older value.
        FireValueChanged(model_.Value());
        return S_OK;
    });
}
// Reads the model as it stands, without taking the edit's text first as get_Value does.
HRESULT CNumeron::GetValue(double* value) { return Give(value, model_.Value()); }
HRESULT CNumeron::GetValueAsText(BSTR* value) {
    return Guard([&] { return GiveText(value, model_.Text()); });
}
HRESULT CNumeron::SpoofStep(bool up) {
    return Guard([&] {
        busy_ = true;
        if (view_) model_.SetFromText(view_->EditText());  // without an event
        const bool stepped = up ? model_.StepUp() : model_.StepDown();
        if (!stepped) {
            busy_ = false;
            // The comma operator records the error information first, then returns the failure
            // code. The model and lastValue_ are left as they were, and nothing fires.
            return automation::RaiseError(kSource, up ? "Reached upper limit" : "Reached lower bounds", IID_INumeron),
                   NUMERON_E_STEP_REFUSED;
        }
        Refresh(true);
        // Raised again because Refresh lowers busy_ when it rewrites the edit.
        busy_ = true;
        lastValue_ = model_.Value();
        FireValueChanged(lastValue_);
        busy_ = false;
        return S_OK;
    });
}
HRESULT CNumeron::SpoofSpinUp() { return SpoofStep(true); }
HRESULT CNumeron::SpoofSpinDown() { return SpoofStep(false); }
HRESULT CNumeron::ShowControl() {
    return Guard([&] {
        hidden_ = false;
        Relayout();
        return S_OK;
    });
}
HRESULT CNumeron::HideControl() {
    return Guard([&] {
        hidden_ = true;
        Relayout();
        return S_OK;
    });
}

}  // namespace orvane::numeric
