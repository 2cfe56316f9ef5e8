/*
 * Declares CNumeron, a reference-counted control object that serves a dual automation interface,
 * error-info queries, connection points, property-bag persistence and a request for its window.
 * Clients read and write its settings through the get_/put_ pairs, which Members() also lists by
 * name and dispid for late-bound callers. The settings live in the fields below and in the value
 * model. Once a host has asked for a window, the window calls back through CommitText, Spin,
 * AttachView and SetExtent, and detaches through ViewGone. Value changes reach sinks as the
 * ValueChanged event that Events() describes.
 */
#pragma once

#include <string>

#include "connection_point.h"
#include "dispatch.h"
#include "numeron.h"
#include "numeron_view.h"
#include "object.h"
#include "value_model.h"

namespace orvane::numeric {

using automation::MemberTable;

// The numeric entry control: the value model, the properties round it, the
// automation interface, ValueChanged, persistence, and the window once a host
// asks for one (until then puts only store and update the model).
class CNumeron final : public automation::DualInterface<CNumeron, INumeron>,
                       public ISupportErrorInfo,
                       public IConnectionPointContainer,
                       public IPersistPropertyBag,
                       public INumeronWindow,
                       public automation::MemberDirectoryOf<CNumeron> {
public:
    CNumeron();

    // Both tables are built in numeron_members.cpp. Members() lists every INumeron accessor and
    // method with its dispid, and Events() lists the single ValueChanged event. Iid and EventIid
    // name the interfaces those tables describe.
    static const MemberTable& Members();
    static const MemberTable& Events();
    static const IID& Iid() { return IID_INumeron; }
    static const IID& EventIid() { return DIID__INumeronEvents; }

    // IUnknown
    HRESULT QueryInterface(const IID& iid, void** object) override;
    // AddRef returns whatever references_.Add() reports, so the count lives only in references_.
    ULONG AddRef() override { return references_.Add(); }
    ULONG Release() override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(const IID& iid) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(void** points) override;
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;
    // IPersistPropertyBag
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag* bag, void* errorLog) override;
    HRESULT Save(IPropertyBag* bag, int32_t clearDirty, int32_t saveAll) override;
    // INumeronWindow
    HRESULT CreateWidget(void* parent, void** widget) override;

    // INumeron, in slot order
    HRESULT putref_Font(IDispatch* font) override;
    HRESULT put_Font(IDispatch* font) override;
    HRESULT get_Font(IDispatch** font) override;
    HRESULT get_UnitlessScaleFactor(double* value) override;
    HRESULT put_UnitlessScaleFactor(double value) override;
    HRESULT get_StepSize(double* value) override;
    HRESULT put_StepSize(double value) override;
    HRESULT get_Minimum(double* value) override;
    HRESULT put_Minimum(double value) override;
    HRESULT get_Maximum(double* value) override;
    HRESULT put_Maximum(double value) override;
    HRESULT get_UnitsType(LONG* value) override;
    HRESULT put_UnitsType(LONG value) override;
    HRESULT get_UseSequencing(LONG* value) override;
    HRESULT put_UseSequencing(LONG value) override;
    HRESULT get_FormatMask(BSTR* value) override;
    HRESULT put_FormatMask(BSTR value) override;
    HRESULT get_Enabled(LONG* value) override;
    HRESULT put_Enabled(LONG value) override;
    HRESULT get_SpinButtonVisible(LONG* value) override;
    HRESULT put_SpinButtonVisible(LONG value) override;
    HRESULT get_TextBoxVisible(LONG* value) override;
    HRESULT put_TextBoxVisible(LONG value) override;
    HRESULT get_TextBoxWidth(LONG* value) override;
    HRESULT put_TextBoxWidth(LONG value) override;
    HRESULT get_LabelCaption(BSTR* value) override;
    HRESULT put_LabelCaption(BSTR value) override;
    HRESULT get_LabelCaptionVisible(LONG* value) override;
    HRESULT put_LabelCaptionVisible(LONG value) override;
    HRESULT get_LabelCaptionWidth(LONG* value) override;
    HRESULT put_LabelCaptionWidth(LONG value) override;
    HRESULT get_ShowValueWhenDisabled(LONG* value) override;
    HRESULT put_ShowValueWhenDisabled(LONG value) override;
    HRESULT get_Value(double* value) override;
    HRESULT put_Value(double value) override;
    HRESULT get_Visible(LONG* value) override;
    HRESULT put_Visible(LONG value) override;
    HRESULT get_Resolution(double* value) override;
    HRESULT put_Resolution(double value) override;
    HRESULT get_hWnd(LONG* value) override;
    HRESULT ClearSequence() override;
    HRESULT InsertIntoSequence(double x) override;
    HRESULT Enable() override;
    HRESULT Disable() override;
    HRESULT SpoofValueChanged() override;
    HRESULT GetValue(double* value) override;
    HRESULT GetValueAsText(BSTR* value) override;
    HRESULT SpoofSpinUp() override;
    HRESULT SpoofSpinDown() override;
    HRESULT ShowControl() override;
    HRESULT HideControl() override;

    // From the window.
    void CommitText(bool enter);
    void Spin(int change);
    // After this call view_ is null again. CreateWidget builds a window only when view_ is null,
    // so a later call will build a fresh one.
    void ViewGone() { view_ = nullptr; }
    void AttachView(NumeronView* view);
    // The control's extent in pixels, saved as "_cx"/"_cy".
    void SetExtent(long cx, long cy) {
        cx_ = cx;
        cy_ = cy;
    }

private:
    // The destructor is private, so only the class's own members, such as Release, can destroy an
    // instance. An instance cannot live on the stack or be deleted by a client.
    ~CNumeron();
    template <typename F>
    HRESULT Guard(F&& f);
    void Refresh(bool withFocus);
    void Relayout();
    void FireValueChanged(double x);
    void TakeEditText();  // the edit's text into the model, without an event
    HRESULT SpoofStep(bool up);

    automation::RefCount references_;
    automation::ConnectionPoint events_;
    // Null until a host calls CreateWidget, which hands the new window to AttachView; ViewGone
    // sets it back to null.
    NumeronView* view_ = nullptr;
    ValueModel model_;
    double scaleFactor_ = 1.0;
    double stepSize_ = 1;
    // The default limits of plus and minus 1e15 leave nearly every finite value in range until a
    // host narrows them through Minimum and Maximum.
    double minimum_ = -1e15;
    double maximum_ = 1e15;
    int32_t unitsType_ = _NONE;
    bool useSequencing_ = false;
    // A printf-style mask used to show the number, as the FormatMask help text states.
    std::string formatMask_ = "%g";
    bool enabled_ = true;
    bool spinVisible_ = true;
    bool textBoxVisible_ = true;
    // Both widths are in dialog units, as the member table's help text states: 47 for the edit box
    // and 55 for the caption.
    int32_t textBoxWidth_ = 47;
    std::string caption_ = "<no label>";
    bool captionVisible_ = true;
    int32_t captionWidth_ = 55;
    bool showValueWhenDisabled_ = true;
    bool hidden_ = false;
    double lastValue_ = 0;
    bool busy_ = false;
    // Null until a font is put or loaded. Save writes a Font entry only when this is non-null.
    IDispatch* font_ = nullptr;
    long cx_ = 0, cy_ = 0;
};

}  // namespace orvane::numeric
