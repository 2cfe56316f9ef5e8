/*
 * KelNumeron: the numeric entry control "Numeron.Numeron.1". INumeron is dual;
 * its slots follow IDispatch's seven in the order below. _INumeronEvents carries
 * ValueChanged(double) (DispID 1). A host gets the control's window through
 * INumeronWindow.
 */
#ifndef NUMERON_H
#define NUMERON_H

#include "orvane_automation.h"

/* The same text the control gives as the source of the errors it raises. */
#define NUMERON_PROGID "Numeron.Numeron.1"

#ifdef __cplusplus
extern "C" {
#endif

/* Because they are static, every file that includes this header gets its own copy, with no
   duplicate symbols. The control answers IID_INumeron in QueryInterface and keys its event point
   by DIID__INumeronEvents. */
static const CLSID CLSID_Numeron = {0xDBFD22D6, 0x5229, 0x407D, {0xA4, 0x07, 0xE1, 0x5D, 0x7F, 0xF3, 0x52, 0x53}};
static const IID IID_INumeron = {0x775D096D, 0x0F0F, 0x45FA, {0x8E, 0xE1, 0x4C, 0x1F, 0xD1, 0x94, 0x91, 0x0B}};
static const IID DIID__INumeronEvents = {0xBA04A117, 0x26C3, 0x4C87, {0xA3, 0xBA, 0xF3, 0xD7, 0xA1, 0xD8, 0xC4, 0xFE}};
static const GUID LIBID_NUMERONLib = {0xA222643E, 0x744A, 0x46F8, {0x85, 0xFE, 0x02, 0x88, 0x3E, 0xC5, 0xC2, 0xE3}};
static const CLSID CLSID_NumeronProperties = {0xDE2BA9C8, 0xCF2E, 0x41DF,
                                              {0x8B, 0x64, 0x44, 0x1C, 0x51, 0x6B, 0x64, 0xAE}};
/* This platform's own: how a host reaches the control's Qt widget. */
static const IID IID_INumeronWindow = {0x5B0E7F3A, 0x61C2, 0x4D8E, {0x9A, 0x37, 0x2F, 0x84, 0xC1, 0x0D, 0x6E, 0x15}};

/* The control's own result codes. */
#define NUMERON_E_STEP_REFUSED ((HRESULT)0xA0000A01)
/* Failure codes the control returns: a value outside the limits, an empty format mask and an empty
   label caption. */
#define NUMERON_E_VALUE_OUT_OF_RANGE ((HRESULT)0xA0000A02)
#define NUMERON_E_EMPTY_FORMAT_MASK ((HRESULT)0xA0000A04)
#define NUMERON_E_EMPTY_LABEL_CAPTION ((HRESULT)0xA0000A05)
/* These two have the top bit clear, so they count as success: put_Minimum or put_Maximum took the
   new limit and also moved the stored value onto it. */
#define NUMERON_S_RAISED_TO_MINIMUM ((HRESULT)0x60000A01)
#define NUMERON_S_LOWERED_TO_MAXIMUM ((HRESULT)0x60000A02)

/* Each enumerator is the zero-based position of the same-named INumeron method after IDispatch's
   seven slots, so putref_Font is 0. NUMERON_SLOT_COUNT comes out at 51, the number of INumeron's
   own methods, so the enum and the struct below must change together and keep the same order. */
enum NumeronSlot {
    NUMERON_SLOT_putref_Font, NUMERON_SLOT_put_Font, NUMERON_SLOT_get_Font,
    NUMERON_SLOT_get_UnitlessScaleFactor, NUMERON_SLOT_put_UnitlessScaleFactor,
    NUMERON_SLOT_get_StepSize, NUMERON_SLOT_put_StepSize,
    NUMERON_SLOT_get_Minimum, NUMERON_SLOT_put_Minimum,
    NUMERON_SLOT_get_Maximum, NUMERON_SLOT_put_Maximum,
    NUMERON_SLOT_get_UnitsType, NUMERON_SLOT_put_UnitsType,
    NUMERON_SLOT_get_UseSequencing, NUMERON_SLOT_put_UseSequencing,
    NUMERON_SLOT_get_FormatMask, NUMERON_SLOT_put_FormatMask,
    NUMERON_SLOT_get_Enabled, NUMERON_SLOT_put_Enabled,
    NUMERON_SLOT_get_SpinButtonVisible, NUMERON_SLOT_put_SpinButtonVisible,
    NUMERON_SLOT_get_TextBoxVisible, NUMERON_SLOT_put_TextBoxVisible,
    NUMERON_SLOT_get_TextBoxWidth, NUMERON_SLOT_put_TextBoxWidth,
    NUMERON_SLOT_get_LabelCaption, NUMERON_SLOT_put_LabelCaption,
    NUMERON_SLOT_get_LabelCaptionVisible, NUMERON_SLOT_put_LabelCaptionVisible,
    NUMERON_SLOT_get_LabelCaptionWidth, NUMERON_SLOT_put_LabelCaptionWidth,
    NUMERON_SLOT_get_ShowValueWhenDisabled, NUMERON_SLOT_put_ShowValueWhenDisabled,
    NUMERON_SLOT_get_Value, NUMERON_SLOT_put_Value,
    NUMERON_SLOT_get_Visible, NUMERON_SLOT_put_Visible,
    NUMERON_SLOT_get_Resolution, NUMERON_SLOT_put_Resolution,
    /* A LONG, not a pointer: the control returns its view's handle cut to that width, or 0 before
       it has a view. */
    NUMERON_SLOT_get_hWnd,
    NUMERON_SLOT_ClearSequence, NUMERON_SLOT_InsertIntoSequence, NUMERON_SLOT_Enable, NUMERON_SLOT_Disable,
    NUMERON_SLOT_SpoofValueChanged, NUMERON_SLOT_GetValue, NUMERON_SLOT_GetValueAsText,
    NUMERON_SLOT_SpoofSpinUp, NUMERON_SLOT_SpoofSpinDown, NUMERON_SLOT_ShowControl, NUMERON_SLOT_HideControl,
    NUMERON_SLOT_COUNT
};

#ifdef __cplusplus
}

/* The methods are pure virtual and follow the enum's order, so the C++ vtable places each one at
   the slot its enumerator names. Properties come as get_/put_ pairs, and the control takes any
   nonzero LONG flag as on and reports flags as 0 or 1. */
struct INumeron : IDispatch {
    virtual HRESULT putref_Font(IDispatch* font) = 0;
    virtual HRESULT put_Font(IDispatch* font) = 0;
    virtual HRESULT get_Font(IDispatch** font) = 0;
    virtual HRESULT get_UnitlessScaleFactor(double* value) = 0;
    virtual HRESULT put_UnitlessScaleFactor(double value) = 0;
    virtual HRESULT get_StepSize(double* value) = 0;
    virtual HRESULT put_StepSize(double value) = 0;
    virtual HRESULT get_Minimum(double* value) = 0;
    virtual HRESULT put_Minimum(double value) = 0;
    virtual HRESULT get_Maximum(double* value) = 0;
    virtual HRESULT put_Maximum(double value) = 0;
    virtual HRESULT get_UnitsType(LONG* value) = 0;
    virtual HRESULT put_UnitsType(LONG value) = 0;
    virtual HRESULT get_UseSequencing(LONG* value) = 0;
    virtual HRESULT put_UseSequencing(LONG value) = 0;
    virtual HRESULT get_FormatMask(BSTR* value) = 0;
    virtual HRESULT put_FormatMask(BSTR value) = 0;
    virtual HRESULT get_Enabled(LONG* value) = 0;
    virtual HRESULT put_Enabled(LONG value) = 0;
    virtual HRESULT get_SpinButtonVisible(LONG* value) = 0;
    virtual HRESULT put_SpinButtonVisible(LONG value) = 0;
    virtual HRESULT get_TextBoxVisible(LONG* value) = 0;
    virtual HRESULT put_TextBoxVisible(LONG value) = 0;
    virtual HRESULT get_TextBoxWidth(LONG* value) = 0;
    virtual HRESULT put_TextBoxWidth(LONG value) = 0;
    virtual HRESULT get_LabelCaption(BSTR* value) = 0;
    virtual HRESULT put_LabelCaption(BSTR value) = 0;
    virtual HRESULT get_LabelCaptionVisible(LONG* value) = 0;
    virtual HRESULT put_LabelCaptionVisible(LONG value) = 0;
    virtual HRESULT get_LabelCaptionWidth(LONG* value) = 0;
    virtual HRESULT put_LabelCaptionWidth(LONG value) = 0;
    virtual HRESULT get_ShowValueWhenDisabled(LONG* value) = 0;
    virtual HRESULT put_ShowValueWhenDisabled(LONG value) = 0;
    /* get_Value first takes the edit's current text, while GetValue reads the stored value as it
       is. */
    virtual HRESULT get_Value(double* value) = 0;
    virtual HRESULT put_Value(double value) = 0;
    virtual HRESULT get_Visible(LONG* value) = 0;
    virtual HRESULT put_Visible(LONG value) = 0;
    virtual HRESULT get_Resolution(double* value) = 0;
    virtual HRESULT put_Resolution(double value) = 0;
    virtual HRESULT get_hWnd(LONG* value) = 0;
    virtual HRESULT ClearSequence() = 0;
    virtual HRESULT InsertIntoSequence(double x) = 0;
    virtual HRESULT Enable() = 0;
    virtual HRESULT Disable() = 0;
    /* The Spoof methods act as if the user had changed or stepped the value, and fire
       ValueChanged. SpoofSpinUp and SpoofSpinDown return NUMERON_E_STEP_REFUSED at a limit. */
    virtual HRESULT SpoofValueChanged() = 0;
    virtual HRESULT GetValue(double* value) = 0;
    virtual HRESULT GetValueAsText(BSTR* value) = 0;
    virtual HRESULT SpoofSpinUp() = 0;
    virtual HRESULT SpoofSpinDown() = 0;
    virtual HRESULT ShowControl() = 0;
    virtual HRESULT HideControl() = 0;
};

/* The control's window for a Qt host: `parent` is a QWidget*, the widget comes
 * back as a QWidget* owned by `parent`. Made once; later calls hand back the same. */
struct INumeronWindow : IUnknown {
    /* A host asks for this through QueryInterface with IID_INumeronWindow. */
    virtual HRESULT CreateWidget(void* parent, void** widget) = 0;
};
#endif

#endif /* NUMERON_H */
