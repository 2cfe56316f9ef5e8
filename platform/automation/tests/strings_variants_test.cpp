/*
 * Tests the platform's strings, variants, GUID text, per-thread error information and thread
 * initialisation, each test standing alone with no registry. The BSTR tests check the length
 * prefix and terminator layout and the conversion between UTF-8 and UTF-16. The variant tests
 * drive VariantChangeType through a table of conversions and check each result by converting it on
 * to text. The remaining tests round-trip braced GUID text, show that error information belongs to
 * one thread and is consumed by one read, and show that initialisation counts nested calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "errors.h"
#include "orvane_automation.h"
#include "test_values.h"
#include "text.h"

using namespace orvane::automation;


TEST(Bstr, CarriesItsByteLengthBeforeTheTextAndATerminator) {
    const std::u16string text = u"ab\0c";
    BSTR b = SysAllocStringLen(u"ab\0c", 4);
    ASSERT_NE(b, nullptr);
    uint32_t bytes = 0;
    // The four bytes before the returned pointer hold the length in bytes, not characters: 4
    // UTF-16 units × 2 gives 8.
    std::memcpy(&bytes, reinterpret_cast<const char*>(b) - 4, 4);
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(SysStringLen(b), 4u);  // embedded NULs count
    EXPECT_EQ(SysStringByteLen(b), 8u);
    // A terminator follows the counted characters, at index 4 here.
    EXPECT_EQ(b[4], 0);
    SysFreeString(b);

    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    BSTR blank = SysAllocStringLen(nullptr, 3);  // room for three characters, zeroed
    EXPECT_EQ(SysStringLen(blank), 3u);
    EXPECT_EQ(blank[0], 0);
    SysFreeString(blank);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr);  // a length beyond 32-bit bytes
}

TEST(Bstr, Utf8RoundTripKeepsCharactersOutsideTheBasicPlane) {
    const std::string text = "dBc \xC2\xB5s \xF0\x9F\x93\xA1";  // µ and a satellite dish
    // "dBc µs " is seven UTF-16 units and the dish adds two, giving nine.
    BSTR b = NewBstr(text);
    EXPECT_EQ(SysStringLen(b), 9u);  // the dish is a surrogate pair
    EXPECT_EQ(BstrText(b), text);
    SysFreeString(b);
    EXPECT_EQ(Utf8(Utf16("\xFF")), "\xEF\xBF\xBD");  // invalid UTF-8 becomes U+FFFD
}

// Each result is converted again to a BSTR, so expectations compare as text; Boolean results read
// as "True" or "False".
TEST(Variant, ChangeTypeConvertsBetweenTheMemberTypes) {
    struct Case {
        VARIANT from;
        VARTYPE to;
        HRESULT hr;
        std::string expected;  // the result as text, when it converted
    };
    VARIANT boolTrue;
    VariantInit(&boolTrue);
    boolTrue.vt = VT_BOOL;
    boolTrue.boolVal = VARIANT_TRUE;
    // The cases show rounding to even (2.6 gives 3, -2.5 gives -2), overflow for out-of-range
    // targets and -1 to unsigned, and trimmed strings with exponents accepted. Strings must parse
    // completely, so "12abc", "" and "nan" are refused.
    const Case cases[] = {
        {Double(2.6), VT_I4, S_OK, "3"},          // rounds
        {Double(-2.5), VT_I4, S_OK, "-2"},        // to even
        {Double(1e12), VT_I4, DISP_E_OVERFLOW, ""},
        {Double(70000), VT_I2, DISP_E_OVERFLOW, ""},
        {Long(-1), VT_UI4, DISP_E_OVERFLOW, ""},
        {Long(42), VT_R8, S_OK, "42"},
        {Long(0), VT_BOOL, S_OK, "False"},
        {Long(5), VT_BOOL, S_OK, "True"},
        {boolTrue, VT_I4, S_OK, "-1"},
        {Text("12.5"), VT_R8, S_OK, "12.5"},
        {Text(" -3 "), VT_I4, S_OK, "-3"},
        {Text("1e3"), VT_I4, S_OK, "1000"},
        {Text("abc"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {Text(""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {Text("12abc"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {Text("true"), VT_BOOL, S_OK, "True"},
        {Text("0"), VT_BOOL, S_OK, "False"},
        {Text("maybe"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
        {Double(0.1), VT_BSTR, S_OK, "0.1"},
        {Text("nan"), VT_R8, DISP_E_TYPEMISMATCH, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from vt " << c.from.vt << " to " << c.to << " expecting " << c.expected);
        VARIANT out;
        VariantInit(&out);
        // A flags argument of 0 asks for the plain conversion.
        ASSERT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.to);
            VARIANT text;
            VariantInit(&text);
            ASSERT_EQ(VariantChangeType(&text, &out, 0, VT_BSTR), S_OK);
            EXPECT_EQ(BstrText(text.bstrVal), c.expected);
            VariantClear(&text);
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY);  // a refused conversion leaves the destination alone
        }
        VariantClear(&out);
        // The const table cannot be cleared directly, so a bitwise copy is cleared to release
        // whatever the case's variant owned.
        VARIANT source = c.from;
        VariantClear(&source);
    }
}

TEST(Variant, ChangeTypeReadsThroughByReferenceAndCopiesStrings) {
    double stored = 7.25;
    VARIANT ref;
    VariantInit(&ref);
    // VT_BYREF with VT_R8 makes pdblVal point at stored, and the conversion reads 7.25 through it.
    ref.vt = VT_BYREF | VT_R8;
    ref.pdblVal = &stored;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrText(out.bstrVal), "7.25");

    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &out), S_OK);
    EXPECT_NE(copy.bstrVal, out.bstrVal);  // its own string
    VariantClear(&out);
    // The copy survives clearing the original because it owns a separate string.
    EXPECT_EQ(BstrText(copy.bstrVal), "7.25");
    VariantClear(&copy);
    // VariantClear resets the type to VT_EMPTY after freeing the string.
    EXPECT_EQ(copy.vt, VT_EMPTY);

    EXPECT_EQ(VariantChangeType(nullptr, &ref, 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&out, nullptr, 0, VT_I4), E_INVALIDARG);
}

TEST(Guid, TextRoundTripsAndMalformedTextIsRefused) {
    const GUID g = {0x3C7E51A2, 0x9B0D, 0x4E6F, {0xA1, 0x5C, 0x72, 0x0E, 0x44, 0x9D, 0x1B, 0x38}};
    OLECHAR text[39];
    // A braced GUID is 38 characters plus a terminator, so 39 units are needed and the count
    // returned includes the terminator.
    ASSERT_EQ(StringFromGUID2(&g, text, 39), 39);
    EXPECT_EQ(Utf8(text), "{3C7E51A2-9B0D-4E6F-A15C-720E449D1B38}");
    EXPECT_EQ(StringFromGUID2(&g, text, 38), 0);  // too small: nothing written
    GUID back{};
    ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_TRUE(back == g);
    GUID lower{};
    // Lowercase hex parses to the same GUID.
    ASSERT_EQ(CLSIDFromString(Utf16("{3c7e51a2-9b0d-4e6f-a15c-720e449d1b38}").c_str(), &lower), S_OK);
    EXPECT_TRUE(lower == g);
    // The bad texts are one digit short, missing the closing brace, using '+' for a hyphen, and
    // containing non-hex digits.
    for (const char* bad : {"{3C7E51A2-9B0D-4E6F-A15C-720E449D1B3}", "{3C7E51A2-9B0D-4E6F-A15C-720E449D1B38",
                            "{3C7E51A2+9B0D-4E6F-A15C-720E449D1B38}", "{3C7E51A2-9B0D-4E6F-A15C-720E449D1BXX}"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(CLSIDFromString(Utf16(bad).c_str(), &back), CO_E_CLASSSTRING);
    }
    EXPECT_EQ(CLSIDFromString(nullptr, &back), E_INVALIDARG);
}

TEST(ErrorInformation, BelongsToTheThreadAndIsTakenOnce) {
    RaiseError("here", "the description", IID_IDispatch);
    std::thread([] {
        // Starting non-null shows that GetErrorInfo clears the out pointer when the thread has no
        // error.
        IErrorInfo* info = reinterpret_cast<IErrorInfo*>(1);
        EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);  // another thread's error is not ours
        EXPECT_EQ(info, nullptr);
    }).join();
    std::string description, source;
    ASSERT_TRUE(TakeError(description, source));
    EXPECT_EQ(description, "the description");
    EXPECT_EQ(source, "here");
    // The first TakeError consumed the error, so a second one finds nothing.
    EXPECT_FALSE(TakeError(description, source));

    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    GUID guid{};
    EXPECT_EQ(info->GetGUID(&guid), S_OK);
    // A null out pointer is refused before anything is written.
    EXPECT_EQ(info->GetDescription(nullptr), E_POINTER);
    EXPECT_EQ(SetErrorInfo(0, info), S_OK);
    // Setting null clears the thread's error, so the next GetErrorInfo returns S_FALSE.
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);  // clears
    IErrorInfo* none = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
    // Both references are released: the one from QueryInterface and the one from CreateErrorInfo.
    info->Release();
    create->Release();
}

TEST(Threads, InitialisationCountsAndRefusesAChangeOfModel) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // A repeated call with the same model only counts and returns S_FALSE.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // The refused call is not counted: two CoUninitialize calls are enough before the apartment
    // model is accepted.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, 0x77), E_INVALIDARG);
}
