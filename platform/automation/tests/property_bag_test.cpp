/*
 * Tests PropertyBag through the IPropertyBag that OrvaneCreatePropertyBag returns. Names are kept
 * in the order of first writing and compared without case. Reads convert to the requested type,
 * and ToText/FromText round-trip awkward values. Malformed text is refused with a line-numbered
 * reason and leaves the bag unchanged.
 */
#include <gtest/gtest.h>

#include "orvane_automation.h"
#include "property_bag.h"
#include "test_values.h"
#include "text.h"

using namespace orvane::automation;

namespace {

class PropertyBagTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OrvaneCreatePropertyBag(&bag_), S_OK); }
    void TearDown() override { bag_->Release(); }
    // The cast reaches ToText, FromText and Names, and relies on the factory returning a
    // PropertyBag.
    PropertyBag& Bag() { return *static_cast<PropertyBag*>(bag_); }

    // The VARIANT is cleared after Write, so the bag must keep its own copy of the value.
    HRESULT Write(const char* name, VARIANT v) {
        const HRESULT hr = bag_->Write(Utf16(name).c_str(), &v);
        VariantClear(&v);
        return hr;
    }
    // The requested type is set before the call. VT_EMPTY asks for the value as stored.
    HRESULT Read(const char* name, VARTYPE vt, VARIANT& out) {
        VariantInit(&out);
        out.vt = vt;
        return bag_->Read(Utf16(name).c_str(), &out, nullptr);
    }

    IPropertyBag* bag_ = nullptr;
};

TEST_F(PropertyBagTest, KeepsTheOrderOfFirstWritingAndNamesWithoutCase) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = NewBstr("dBm");
    ASSERT_EQ(Write("Value", Double(-10.5)), S_OK);
    ASSERT_EQ(Write("Units", text), S_OK);
    // A name differing only in case overwrites the entry but keeps its first spelling and place.
    ASSERT_EQ(Write("value", Double(3)), S_OK);  // the same entry
    EXPECT_EQ(Bag().Names(), (std::vector<std::string>{"Value", "Units"}));

    VARIANT out;
    ASSERT_EQ(Read("VALUE", VT_R8, out), S_OK);
    EXPECT_EQ(out.dblVal, 3);
    ASSERT_EQ(Read("Value", VT_BSTR, out), S_OK);  // converted on the way out
    EXPECT_EQ(BstrText(out.bstrVal), "3");
    VariantClear(&out);
    ASSERT_EQ(Read("Units", VT_EMPTY, out), S_OK);  // as stored
    EXPECT_EQ(out.vt, VT_BSTR);
    VariantClear(&out);
    // "dBm" cannot convert to a double, so the read is a type mismatch.
    EXPECT_EQ(Read("Units", VT_R8, out), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Read("Missing", VT_R8, out), E_INVALIDARG);
    EXPECT_EQ(bag_->Read(nullptr, &out, nullptr), E_POINTER);
    EXPECT_EQ(bag_->Write(u"", &out), E_INVALIDARG);
}

TEST_F(PropertyBagTest, TextRoundTripKeepsAwkwardValues) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // The label holds an equals sign, a newline, a backslash and a non-ASCII character, all of
    // which must survive the text form.
    text.bstrVal = NewBstr("a=b\nc\\d \xC2\xB5");
    ASSERT_EQ(Write("Label", text), S_OK);
    ASSERT_EQ(Write("Step", Double(0.1)), S_OK);
    const std::string saved = Bag().ToText();

    IPropertyBag* other = nullptr;
    ASSERT_EQ(OrvaneCreatePropertyBag(&other), S_OK);
    std::string why;
    ASSERT_TRUE(static_cast<PropertyBag*>(other)->FromText(saved, why)) << why;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(other->Read(u"Label", &out, nullptr), S_OK);
    EXPECT_EQ(BstrText(out.bstrVal), "a=b\nc\\d \xC2\xB5");
    VariantClear(&out);
    out.vt = VT_R8;
    ASSERT_EQ(other->Read(u"Step", &out, nullptr), S_OK);
    EXPECT_EQ(out.dblVal, 0.1);
    EXPECT_EQ(static_cast<PropertyBag*>(other)->Names(), (std::vector<std::string>{"Label", "Step"}));
    other->Release();

    // The refused lines are: no equals sign, an empty name, an unknown escape, and a trailing
    // backslash.
    for (const char* bad : {"novalue\n", "=x\n", "a=b\\q\n", "a=b\\\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Bag().FromText(bad, why));
        EXPECT_NE(why.find("line 1"), std::string::npos);
    }
    EXPECT_EQ(Bag().Names().size(), 2u);  // a refused text changes nothing
}

}  // namespace
