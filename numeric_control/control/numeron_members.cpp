// INumeron's member table in slot order, and _INumeronEvents.
#include "numeron_control.h"

namespace orvane::numeric {

using automation::Bind;
using automation::Event;
using automation::In;
using automation::kGet;
using automation::kMethod;
using automation::kPut;
using automation::kPutRef;
using automation::Out;
using automation::Retval;

namespace {

// The unit families as property browsers list them.
constexpr const char* kUnitsTypeHelp =
    "Unit family: (0) None, (1) Frequency, (2) Power, (3) Voltage, (4) Length, (5) Short Time, (6) Long Time.";

}  // namespace

// Each Bind entry couples a member-function pointer with the automation name, dispid, access kind,
// parameter list and help text. A property's get and put, plus putref for Font, share one name and
// dispid and differ only in the kind. Font uses -512, the standard stock dispid for a control's
// font. Both UnitsType entries share kUnitsTypeHelp, while the put entries of Minimum and Maximum
// carry help text that differs from their getters, noting that they move the value.
const MemberTable& CNumeron::Members() {
    using C = CNumeron;
    // The table is built once, on the first call, as a function-local static; C++ makes that
    // initialisation thread-safe, so every caller sees the same table. The dispids do not rise
    // with the entries: ShowValueWhenDisabled is 17, then Value is 20, Visible 19 and Resolution
    // 18, and 15 and 16 are not used. Late-bound callers reach a member by its dispid, so
    // renumbering one changes what they reach. Value's getter returns through Retval, so scripts
    // see a return value, while GetValue and GetValueAsText hand theirs back through an Out
    // parameter named Value.
    static const MemberTable table = {
        Bind<&C::putref_Font>("Font", -512, kPutRef, {In(VT_DISPATCH, "font")}, "The caption's font."),
        Bind<&C::put_Font>("Font", -512, kPut, {In(VT_DISPATCH, "font")}, "The caption's font."),
        Bind<&C::get_Font>("Font", -512, kGet, {Retval(VT_DISPATCH)}, "The caption's font."),
        Bind<&C::get_UnitlessScaleFactor>("UnitlessScaleFactor", 1, kGet, {Retval(VT_R8)},
                                          "Multiplier of the unitless family's one unit."),
        Bind<&C::put_UnitlessScaleFactor>("UnitlessScaleFactor", 1, kPut, {In(VT_R8, "value")},
                                          "Multiplier of the unitless family's one unit."),
        Bind<&C::get_StepSize>("StepSize", 2, kGet, {Retval(VT_R8)}, "Step of the spin button, in base units."),
        Bind<&C::put_StepSize>("StepSize", 2, kPut, {In(VT_R8, "value")}, "Step of the spin button, in base units."),
        Bind<&C::get_Minimum>("Minimum", 3, kGet, {Retval(VT_R8)}, "Smallest value."),
        Bind<&C::put_Minimum>("Minimum", 3, kPut, {In(VT_R8, "value")}, "Smallest value; raises the value to it."),
        Bind<&C::get_Maximum>("Maximum", 4, kGet, {Retval(VT_R8)}, "Largest value."),
        Bind<&C::put_Maximum>("Maximum", 4, kPut, {In(VT_R8, "value")}, "Largest value; lowers the value to it."),
        Bind<&C::get_UnitsType>("UnitsType", 5, kGet, {Retval(VT_I4)},
                                kUnitsTypeHelp),
        Bind<&C::put_UnitsType>("UnitsType", 5, kPut, {In(VT_I4, "value")},
                                kUnitsTypeHelp),
        Bind<&C::get_UseSequencing>("UseSequencing", 6, kGet, {Retval(VT_I4)}, "Step through a sequence of values."),
        Bind<&C::put_UseSequencing>("UseSequencing", 6, kPut, {In(VT_I4, "value")},
                                    "Step through a sequence of values."),
        Bind<&C::get_FormatMask>("FormatMask", 7, kGet, {Retval(VT_BSTR)}, "printf mask of the number (\"%g\")."),
        Bind<&C::put_FormatMask>("FormatMask", 7, kPut, {In(VT_BSTR, "value")}, "printf mask of the number (\"%g\")."),
        Bind<&C::get_Enabled>("Enabled", 8, kGet, {Retval(VT_I4)}, "Whether the control takes input."),
        Bind<&C::put_Enabled>("Enabled", 8, kPut, {In(VT_I4, "value")}, "Whether the control takes input."),
        Bind<&C::get_SpinButtonVisible>("SpinButtonVisible", 9, kGet, {Retval(VT_I4)}, "Shows the spin button."),
        Bind<&C::put_SpinButtonVisible>("SpinButtonVisible", 9, kPut, {In(VT_I4, "value")}, "Shows the spin button."),
        Bind<&C::get_TextBoxVisible>("TextBoxVisible", 10, kGet, {Retval(VT_I4)}, "Shows the edit box."),
        Bind<&C::put_TextBoxVisible>("TextBoxVisible", 10, kPut, {In(VT_I4, "value")}, "Shows the edit box."),
        Bind<&C::get_TextBoxWidth>("TextBoxWidth", 11, kGet, {Retval(VT_I4)}, "Width of the edit, dialog units."),
        Bind<&C::put_TextBoxWidth>("TextBoxWidth", 11, kPut, {In(VT_I4, "value")}, "Width of the edit, dialog units."),
        Bind<&C::get_LabelCaption>("LabelCaption", 12, kGet, {Retval(VT_BSTR)}, "The caption's text."),
        Bind<&C::put_LabelCaption>("LabelCaption", 12, kPut, {In(VT_BSTR, "value")}, "The caption's text."),
        Bind<&C::get_LabelCaptionVisible>("LabelCaptionVisible", 13, kGet, {Retval(VT_I4)}, "Shows the caption."),
        Bind<&C::put_LabelCaptionVisible>("LabelCaptionVisible", 13, kPut, {In(VT_I4, "value")}, "Shows the caption."),
        Bind<&C::get_LabelCaptionWidth>("LabelCaptionWidth", 14, kGet, {Retval(VT_I4)},
                                        "Width of the caption, dialog units."),
        Bind<&C::put_LabelCaptionWidth>("LabelCaptionWidth", 14, kPut, {In(VT_I4, "value")},
                                        "Width of the caption, dialog units."),
        Bind<&C::get_ShowValueWhenDisabled>("ShowValueWhenDisabled", 17, kGet, {Retval(VT_I4)},
                                            "Shows the value while disabled."),
        Bind<&C::put_ShowValueWhenDisabled>("ShowValueWhenDisabled", 17, kPut, {In(VT_I4, "value")},
                                            "Shows the value while disabled."),
        Bind<&C::get_Value>("Value", 20, kGet, {Retval(VT_R8)}, "The value, in base units (typed text taken first)."),
        Bind<&C::put_Value>("Value", 20, kPut, {In(VT_R8, "value")}, "The value, in base units; no event."),
        Bind<&C::get_Visible>("Visible", 19, kGet, {Retval(VT_I4)}, "Whether the control is shown."),
        Bind<&C::put_Visible>("Visible", 19, kPut, {In(VT_I4, "value")}, "Whether the control is shown."),
        Bind<&C::get_Resolution>("Resolution", 18, kGet, {Retval(VT_R8)}, "Quantum of the value (0: none)."),
        Bind<&C::put_Resolution>("Resolution", 18, kPut, {In(VT_R8, "value")}, "Quantum of the value (0: none)."),
        Bind<&C::get_hWnd>("hWnd", 21, kGet, {Retval(VT_I4)}, "Handle of the control's window (0: none yet)."),
        Bind<&C::ClearSequence>("ClearSequence", 22, kMethod, {}, "Empties the sequence."),
        Bind<&C::InsertIntoSequence>("InsertIntoSequence", 23, kMethod, {In(VT_R8, "x")}, "Adds a value to the sequence."),
        Bind<&C::Enable>("Enable", 24, kMethod, {}, "Enables the control."),
        Bind<&C::Disable>("Disable", 25, kMethod, {}, "Disables the control."),
        Bind<&C::SpoofValueChanged>("SpoofValueChanged", 26, kMethod, {}, "Fires ValueChanged with the value."),
        Bind<&C::GetValue>("GetValue", 27, kMethod, {Out(VT_R8, "Value")}, "The value, without reading the edit."),
        Bind<&C::GetValueAsText>("GetValueAsText", 28, kMethod, {Out(VT_BSTR, "Value")}, "The value as displayed."),
        Bind<&C::SpoofSpinUp>("SpoofSpinUp", 29, kMethod, {}, "One step up, as the spin button."),
        Bind<&C::SpoofSpinDown>("SpoofSpinDown", 30, kMethod, {}, "One step down, as the spin button."),
        Bind<&C::ShowControl>("ShowControl", 31, kMethod, {}, "Shows the control's visible parts."),
        Bind<&C::HideControl>("HideControl", 32, kMethod, {}, "Hides the control."),
    };
    // The reference is to the static itself, which outlives every caller.
    return table;
}

// ValueChanged is the outgoing interface's only member: dispid 1, passing the new value as one
// double named x. Its help text ties it to typing and stepping. The help text for put_Value says
// it raises no event, and SpoofValueChanged fires the event on demand.
const MemberTable& CNumeron::Events() {
    // This is the same kind of once-built static as in Members(), so every caller shares one event
    // description.
    static const MemberTable table = {
        Event("ValueChanged", 1, {In(VT_R8, "x")}, "The value changed by typing or stepping."),
    };
    return table;
}

}  // namespace orvane::numeric
