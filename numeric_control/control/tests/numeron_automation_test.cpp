// The control through INumeron, without a window: initial state, refusals and
// their codes, limit moves, stepping and sequencing, persistence.
#include "numeron_fixture.h"
#include "property_bag.h"

using orvane::automation::BstrText;

namespace {

// Fails the test on any HRESULT but S_OK, still returning the value-initialised T in that case.
template <typename T>
T Get(INumeron* c, HRESULT (INumeron::*getter)(T*)) {
    T value{};
    const HRESULT hr = (c->*getter)(&value);
    EXPECT_EQ(hr, S_OK);
    return value;
}

// Frees the returned BSTR after converting, so each call leaves nothing allocated.
std::string GetText(INumeron* c, HRESULT (INumeron::*getter)(BSTR*)) {
    BSTR text = nullptr;
    EXPECT_EQ((c->*getter)(&text), S_OK);
    std::string s = BstrText(text);
    SysFreeString(text);
    return s;
}

TEST_F(NumeronTest, ANewControlHasThePartsInitialState) {
    EXPECT_EQ(Get(control_, &INumeron::get_UnitlessScaleFactor), 1.0);
    EXPECT_EQ(Get(control_, &INumeron::get_StepSize), 1.0);
    EXPECT_EQ(Get(control_, &INumeron::get_Minimum), -1e15);
    EXPECT_EQ(Get(control_, &INumeron::get_Maximum), 1e15);
    EXPECT_EQ(Get(control_, &INumeron::get_UnitsType), 0);
    EXPECT_EQ(Get(control_, &INumeron::get_UseSequencing), 0);
    EXPECT_EQ(GetText(control_, &INumeron::get_FormatMask), "%g");
    EXPECT_EQ(Get(control_, &INumeron::get_Enabled), 1);
    EXPECT_EQ(Get(control_, &INumeron::get_SpinButtonVisible), 1);
    EXPECT_EQ(Get(control_, &INumeron::get_TextBoxVisible), 1);
    EXPECT_EQ(Get(control_, &INumeron::get_TextBoxWidth), 47);
    EXPECT_EQ(GetText(control_, &INumeron::get_LabelCaption), "<no label>");
    EXPECT_EQ(Get(control_, &INumeron::get_LabelCaptionVisible), 1);
    EXPECT_EQ(Get(control_, &INumeron::get_LabelCaptionWidth), 55);
    EXPECT_EQ(Get(control_, &INumeron::get_ShowValueWhenDisabled), 1);
    EXPECT_EQ(Get(control_, &INumeron::get_Visible), 1);
    // A control with no widget reports 0, which no widget handle can be since widget handles start
    // at 0x1000.
    EXPECT_EQ(Get(control_, &INumeron::get_hWnd), 0);  // no window yet
    EXPECT_EQ(Value(), 0.0);
    EXPECT_EQ(Text(), "0");
    // Starts non-null so the test sees get_Font actually writing null.
    IDispatch* font = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(control_->get_Font(&font), S_OK);
    EXPECT_EQ(font, nullptr);
}

// Value 3 and the defaults must survive every refused put; the sink must record no value event.
TEST_F(NumeronTest, RefusedPutsKeepEverythingAndAnswerTheirCodes) {
    ASSERT_EQ(control_->put_Value(3), S_OK);
    Bstr empty(""), intMask("%d"), twoConversions("%g %g"), hugeWidth("%999999999g");
    const struct {
        const char* what;
        std::function<HRESULT()> put;
        HRESULT code;
    } cases[] = {
        {"Value beyond the maximum", [&] { return control_->put_Value(2e15); }, NUMERON_E_VALUE_OUT_OF_RANGE},
        {"Value below the minimum", [&] { return control_->put_Value(-2e15); }, NUMERON_E_VALUE_OUT_OF_RANGE},
        {"an empty FormatMask", [&] { return control_->put_FormatMask(empty); }, NUMERON_E_EMPTY_FORMAT_MASK},
        {"an empty LabelCaption", [&] { return control_->put_LabelCaption(empty); }, NUMERON_E_EMPTY_LABEL_CAPTION},
        {"a mask with an integer conversion", [&] { return control_->put_FormatMask(intMask); }, E_INVALIDARG},
        {"a mask with two conversions", [&] { return control_->put_FormatMask(twoConversions); }, E_INVALIDARG},
        {"a mask wider than the display", [&] { return control_->put_FormatMask(hugeWidth); }, E_INVALIDARG},
        {"a unit family that does not exist", [&] { return control_->put_UnitsType(7); }, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.put(), c.code);
        EXPECT_EQ(Value(), 3.0);
        EXPECT_EQ(GetText(control_, &INumeron::get_FormatMask), "%g");
        EXPECT_EQ(GetText(control_, &INumeron::get_LabelCaption), "<no label>");
        EXPECT_EQ(Get(control_, &INumeron::get_UnitsType), 0);
        IErrorInfo* info = nullptr;
        // S_FALSE from GetErrorInfo means no error object was set by the refused put.
        EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);  // refused puts set no error information
    }
    EXPECT_TRUE(sink_.values.empty());
}

// Moving a limit past the current value drags the value along and returns a success code that
// names the move, yet fires nothing.
TEST_F(NumeronTest, LimitMovesPullTheValueInWithoutAnEvent) {
    ASSERT_EQ(control_->put_Value(3), S_OK);
    EXPECT_EQ(control_->put_Minimum(5), NUMERON_S_RAISED_TO_MINIMUM);
    EXPECT_EQ(Value(), 5.0);
    EXPECT_EQ(control_->put_Maximum(100), S_OK);
    EXPECT_EQ(control_->put_Value(50), S_OK);
    EXPECT_EQ(control_->put_Maximum(40), NUMERON_S_LOWERED_TO_MAXIMUM);
    EXPECT_EQ(Value(), 40.0);
    EXPECT_EQ(control_->put_Minimum(0), S_OK);
    EXPECT_TRUE(sink_.values.empty());  // none of these announces a change
    double r = 0;
    // A negative resolution is read back as its magnitude, 0.5.
    EXPECT_EQ(control_->put_Resolution(-0.5), S_OK);
    EXPECT_EQ(control_->get_Resolution(&r), S_OK);
    EXPECT_EQ(r, 0.5);
}

// From 9 with maximum 10, one step up reaches 10 and fires it; the next is refused and leaves
// error text, as is stepping down from 0.
TEST_F(NumeronTest, SpoofedStepsFireAndStopAtTheLimitsWithTheirTexts) {
    ASSERT_EQ(control_->put_Minimum(0), S_OK);
    ASSERT_EQ(control_->put_Maximum(10), S_OK);
    ASSERT_EQ(control_->put_Value(9), S_OK);
    EXPECT_EQ(control_->SpoofSpinUp(), S_OK);
    EXPECT_EQ(sink_.values, std::vector<double>{10});
    // A refused step sets error information, unlike the refused puts above.
    EXPECT_EQ(control_->SpoofSpinUp(), NUMERON_E_STEP_REFUSED);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_EQ(BstrText(text), "Reached upper limit");
    SysFreeString(text);
    info->Release();
    ASSERT_EQ(control_->put_Value(0), S_OK);
    EXPECT_EQ(control_->SpoofSpinDown(), NUMERON_E_STEP_REFUSED);
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    info->GetDescription(&text);
    EXPECT_EQ(BstrText(text), "Reached lower bounds");
    SysFreeString(text);
    info->Release();
    EXPECT_EQ(sink_.values.size(), 1u);

    // Sequencing steps through the pattern's values in each decade.
    ASSERT_EQ(control_->put_Minimum(1), NUMERON_S_RAISED_TO_MINIMUM);
    // The value was 0, so setting minimum 1 raised it to 1 just before this.
    ASSERT_EQ(control_->put_Maximum(1000), S_OK);
    // Any nonzero argument turns sequencing on and reads back as 1.
    ASSERT_EQ(control_->put_UseSequencing(5), S_OK);
    EXPECT_EQ(Get(control_, &INumeron::get_UseSequencing), 1);
    // Pattern 1, 2, 5: from 1 the steps up go to 2 and then 5, following 10 fired earlier.
    for (double v : {1.0, 2.0, 5.0}) ASSERT_EQ(control_->InsertIntoSequence(v), S_OK);
    EXPECT_EQ(control_->SpoofSpinUp(), S_OK);
    EXPECT_EQ(control_->SpoofSpinUp(), S_OK);
    EXPECT_EQ(sink_.values, (std::vector<double>{10, 2, 5}));
    // Fires the current value without changing it.
    EXPECT_EQ(control_->SpoofValueChanged(), S_OK);
    EXPECT_EQ(sink_.values.back(), 5.0);
}

TEST_F(NumeronTest, UnitsShowTheValueInTheFamilysUnits) {
    ASSERT_EQ(control_->put_UnitsType(1), S_OK);  // frequency
    ASSERT_EQ(control_->put_Value(2.5e9), S_OK);
    // The frequency family shows 2.5e9 scaled as "2.5 GHz", while GetValue still returns the
    // unscaled number.
    EXPECT_EQ(Text(), "2.5 GHz");
    double v = 0;
    EXPECT_EQ(control_->GetValue(&v), S_OK);
    EXPECT_EQ(v, 2.5e9);
}

// Save must write properties in one fixed order, and Load must pass each value through its put.
TEST_F(NumeronTest, PersistenceKeepsTheListedOrderAndRunsThePuts) {
    Bstr mask("%.3f"), caption("Carrier");
    ASSERT_EQ(control_->put_UnitsType(1), S_OK);
    ASSERT_EQ(control_->put_Minimum(1e6), NUMERON_S_RAISED_TO_MINIMUM);
    ASSERT_EQ(control_->put_Maximum(6e9), S_OK);
    ASSERT_EQ(control_->put_FormatMask(mask), S_OK);
    ASSERT_EQ(control_->put_LabelCaption(caption), S_OK);
    ASSERT_EQ(control_->put_Value(2.14e9), S_OK);
    IPersistPropertyBag* persist = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)), S_OK);
    IPropertyBag* bag = nullptr;
    ASSERT_EQ(OrvaneCreatePropertyBag(&bag), S_OK);
    ASSERT_EQ(persist->Save(bag, 1, 1), S_OK);
    persist->Release();
    auto* concrete = static_cast<orvane::automation::PropertyBag*>(bag);
    // The last two names are the control's extents, written after InitialValue.
    EXPECT_EQ(concrete->Names(),
              (std::vector<std::string>{"UnitlessScaleFactor", "StepSize", "Minimum", "Maximum", "UnitsType",
                                        "UseSequencing", "FormatMask", "Enabled", "SpinButtonVisible", "TextBoxWidth",
                                        "LabelCaption", "LabelCaptionVisible", "LabelCaptionWidth", "Resolution",
                                        "InitialValue", "_cx", "_cy"}));

    // Into a new control; an out-of-range initial value is refused by its put.
    INumeron* other = nullptr;
    // A second control from the class factory loads the same bag.
    ASSERT_EQ(CoCreateInstance(&CLSID_Numeron, nullptr, CLSCTX_INPROC_SERVER, &IID_INumeron,
                               reinterpret_cast<void**>(&other)),
              S_OK);
    ASSERT_EQ(other->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)), S_OK);
    ASSERT_EQ(persist->Load(bag, nullptr), S_OK);
    EXPECT_EQ(Get(other, &INumeron::get_UnitsType), 1);
    EXPECT_EQ(Get(other, &INumeron::get_Minimum), 1e6);
    EXPECT_EQ(GetText(other, &INumeron::get_LabelCaption), "Carrier");
    double v = 0;
    EXPECT_EQ(other->GetValue(&v), S_OK);
    // EXPECT_DOUBLE_EQ allows for rounding in storing and reading back the initial value.
    EXPECT_DOUBLE_EQ(v, 2.14e9);
    BSTR text = nullptr;
    other->GetValueAsText(&text);
    // The %.3f mask is applied to the scaled number, giving three decimals before the unit.
    EXPECT_EQ(BstrText(text), "2.140 GHz");
    SysFreeString(text);
    persist->Release();
    other->Release();
    bag->Release();
}

// Reads up to 65536 bytes of the registry file and looks for each expected key or value as a
// substring.
TEST_F(NumeronTest, TheRegistryCarriesTheControlsKeys) {
    char path[4096];
    OrvaneRegistryPath(path, sizeof path);
    std::FILE* f = std::fopen(path, "r");
    ASSERT_NE(f, nullptr);
    std::string text(1 << 16, '\0');
    // The resize trims the buffer to the bytes actually read, so find does not run over trailing
    // zeros.
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    for (const char* key : {"[CLSID\\{DBFD22D6-5229-407D-A407-E15D7FF35253}\\Control]", "ThreadingModel=Apartment",
                            "[CLSID\\{DBFD22D6-5229-407D-A407-E15D7FF35253}\\MiscStatus\\1]\n@=131473",
                            "[Numeron.Numeron\\CurVer]\n@=Numeron.Numeron.1", "@=Numeron 1.0 Type Library",
                            "[CLSID\\{DBFD22D6-5229-407D-A407-E15D7FF35253}\\Insertable]"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
}

}  // namespace
