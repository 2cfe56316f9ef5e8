// The test object through IDispatch: names, Invoke's argument rules, refusals
// and the member directory, and bad input answered with result codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temporary_registry.h"
#include "test_values.h"
#include "text.h"

using namespace orvane::automation;

namespace {

// One Invoke with arguments in declared order, reversed as the platform passes them.
struct Call {
    // argError starts at 99, a sentinel that shows whether Invoke wrote the argument index.
    HRESULT hr = S_OK;
    VARIANT result{};
    EXCEPINFO exception{};
    UINT argError = 99;

    // Frees whatever Invoke left in the result and the exception strings. SysFreeString accepts
    // null for the strings that were never set.
    ~Call() {
        VariantClear(&result);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
    }
};

class DispatchTest : public TemporaryRegistry {
protected:
    void SetUp() override {
        TemporaryRegistry::SetUp();
        object_ = Create();
        ASSERT_NE(object_, nullptr);
    }
    void TearDown() override {
        if (object_) object_->Release();
        TemporaryRegistry::TearDown();
    }

    // Resolves one member name with LCID 0x0409. The value 1234 only survives if the lookup fails,
    // and the failed expectation then names the member.
    DISPID Id(const std::string& name) {
        std::u16string n = Utf16(name);
        OLECHAR* names[] = {n.data()};
        DISPID id = 1234;
        EXPECT_EQ(object_->GetIDsOfNames(IID_IUnknown, names, 1, 0x0409, &id), S_OK) << name;
        return id;
    }

    // DISPPARAMS keeps arguments last-first, so declared order is reversed here. For a put, the
    // single named DISPID_PROPERTYPUT refers to rgvarg[0], which is the last declared argument.
    // For example, Item put {2, 4.5} becomes {4.5, 2}, with 4.5 as the value.
    void Invoke(Call& call, const std::string& name, WORD flags, std::vector<VARIANT> args, bool putValue = false) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), putValue ? &put : nullptr, static_cast<UINT>(reversed.size()),
                          putValue ? 1u : 0u};
        // Initialising the result first keeps the VariantClear in ~Call valid even when Invoke
        // writes nothing.
        VariantInit(&call.result);
        call.hr = object_->Invoke(Id(name), IID_IUnknown, 0x0409, flags, &params, &call.result, &call.exception,
                                  &call.argError);
        // Arguments the helper owns, such as BSTRs from Text, are freed. By-reference ones point
        // at the caller's storage and are left alone.
        for (VARIANT& v : reversed)
            if (!(v.vt & VT_BYREF)) VariantClear(&v);
    }

    ITestObject* object_ = nullptr;
};

// The first name is the member and the rest are its parameters. The parameter IDs come back as
// positions: "REMAINDER" is 3 and "dividend" is 0.
TEST_F(DispatchTest, NamesResolveWithoutRegardToCaseWithTheirParameters) {
    std::u16string member = u"dIvIdE", second = u"REMAINDER", first = u"dividend", unknown = u"nope";
    OLECHAR* names[] = {member.data(), second.data(), first.data()};
    DISPID ids[3] = {};
    ASSERT_EQ(object_->GetIDsOfNames(IID_IUnknown, names, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(ids[2], 0);

    OLECHAR* bad[] = {unknown.data()};
    DISPID id = 0;
    EXPECT_EQ(object_->GetIDsOfNames(IID_IUnknown, bad, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // An unknown parameter name still lets the member resolve. Only that parameter's slot is set
    // to DISPID_UNKNOWN.
    OLECHAR* badParameter[] = {member.data(), unknown.data()};
    EXPECT_EQ(object_->GetIDsOfNames(IID_IUnknown, badParameter, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(object_->GetIDsOfNames(IID_IUnknown, nullptr, 1, 0, ids), E_POINTER);
    EXPECT_EQ(object_->GetIDsOfNames(IID_IUnknown, names, 1, 0, nullptr), E_POINTER);
}

TEST_F(DispatchTest, PropertiesGetAndPutWithConversion) {
    {
        Call put;
        // The text "-12.5" has to be converted to the property's double.
        Invoke(put, "Level", DISPATCH_PROPERTYPUT, {Text("-12.5")}, true);
        ASSERT_EQ(put.hr, S_OK);
    }
    Call get;
    // Scripting clients ask for get and method together, and the property get must accept that
    // combination.
    Invoke(get, "level", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
    ASSERT_EQ(get.hr, S_OK);
    ASSERT_EQ(get.result.vt, VT_R8);
    EXPECT_EQ(get.result.dblVal, -12.5);

    Call putItem;
    // Item is indexed: index 2, then the value 4.5. The get below passes the index as text "2",
    // which has to be converted.
    Invoke(putItem, "Item", DISPATCH_PROPERTYPUT, {Long(2), Double(4.5)}, true);
    ASSERT_EQ(putItem.hr, S_OK);
    Call getItem;
    Invoke(getItem, "Item", DISPATCH_PROPERTYGET, {Text("2")});
    ASSERT_EQ(getItem.hr, S_OK);
    EXPECT_EQ(getItem.result.dblVal, 4.5);

    Call name;
    // A long given where text is expected is stored as its string form, "17".
    Invoke(name, "Name", DISPATCH_PROPERTYPUT, {Long(17)}, true);  // a number where text is wanted
    ASSERT_EQ(name.hr, S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(object_->get_Name(&text), S_OK);
    EXPECT_EQ(BstrText(text), "17");
    SysFreeString(text);

    Call variant;
    Invoke(variant, "Describe", DISPATCH_METHOD, {Double(0.25)});
    ASSERT_EQ(variant.hr, S_OK);
    EXPECT_EQ(BstrText(variant.result.bstrVal), "5:0.25");
}

// The quotient goes through a by-reference long and the remainder through a by-reference VARIANT.
// -17 divided by 5 gives -3 and -2, truncating toward zero. The result stays empty because Divide
// returns nothing.
TEST_F(DispatchTest, OutParametersAreWrittenThroughTheCallersReferences) {
    LONG quotient = 0;
    VARIANT remainder;
    VariantInit(&remainder);
    VARIANT q, r;
    VariantInit(&q);
    VariantInit(&r);
    q.vt = VT_BYREF | VT_I4;
    q.plVal = &quotient;
    r.vt = VT_BYREF | VT_VARIANT;  // a scripting client's usual [out] slot
    r.pvarVal = &remainder;
    Call call;
    Invoke(call, "Divide", DISPATCH_METHOD, {Long(-17), Long(5), q, r});
    ASSERT_EQ(call.hr, S_OK);
    EXPECT_EQ(quotient, -3);
    ASSERT_EQ(remainder.vt, VT_I4);
    EXPECT_EQ(remainder.lVal, -2);
    EXPECT_EQ(call.result.vt, VT_EMPTY);
}

TEST_F(DispatchTest, ARefusalWithErrorInformationBecomesAnException) {
    Call call;
    Invoke(call, "Level", DISPATCH_PROPERTYPUT, {Double(1000)}, true);
    ASSERT_EQ(call.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(BstrText(call.exception.bstrDescription), "Level must lie between -100 and 100");
    EXPECT_EQ(BstrText(call.exception.bstrSource), "Orvane.TestObject");
    EXPECT_EQ(call.exception.scode, E_FAIL);
    IErrorInfo* left = nullptr;
    // Taking the error information into the EXCEPINFO also clears it from the thread.
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);  // taken into the EXCEPINFO

    // Without an EXCEPINFO the member's own result comes back and the
    // information stays with the thread.
    DISPID put = DISPID_PROPERTYPUT;
    VARIANT value = Double(500);
    // One argument and one named argument: the value 500 is the put value, which is still outside
    // the allowed range.
    DISPPARAMS params{&value, &put, 1, 1};
    EXPECT_EQ(object_->Invoke(Id("Level"), IID_IUnknown, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
              E_FAIL);
    ASSERT_EQ(GetErrorInfo(0, &left), S_OK);
    left->Release();

    // Error information is supported for the object's own interface only.
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(object_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITestObject), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IPropertyBag), S_FALSE);
    support->Release();
}

TEST_F(DispatchTest, BadInvocationsAreAnsweredWithResultCodes) {
    // slot is the out target. It is also used as the bogus named-ID array further down, and must
    // still be 0 at the end.
    LONG slot = 0;
    VARIANT byValue = Long(1);
    VARIANT outSlot;
    VariantInit(&outSlot);
    outSlot.vt = VT_BYREF | VT_I4;
    outSlot.plVal = &slot;
    VARIANT wrongOut;
    VariantInit(&wrongOut);
    wrongOut.vt = VT_BYREF | VT_BSTR;
    BSTR holder = nullptr;
    wrongOut.pbstrVal = &holder;
    struct Case {
        const char* what;
        DISPID id;
        WORD flags;
        std::vector<VARIANT> args;  // declared order
        bool putNamed;
        HRESULT hr;
        // Where an index is expected, it counts in rgvarg order. {1, 2, byValue, outSlot} reverses
        // so byValue sits at 1, and wrongOut likewise lands at 0.
        UINT argError;  // 99: not set
    };
    const Case cases[] = {
        {"unknown DispID", 777, DISPATCH_METHOD, {}, false, DISP_E_MEMBERNOTFOUND, 99},
        {"too few arguments", 4, DISPATCH_METHOD, {Long(1), Long(2)}, false, DISP_E_BADPARAMCOUNT, 99},
        {"too many arguments", 5, DISPATCH_METHOD, {Long(1), Long(2)}, false, DISP_E_BADPARAMCOUNT, 99},
        {"text that is no number", 5, DISPATCH_METHOD, {Text("many")}, false, DISP_E_TYPEMISMATCH, 0},
        {"a number out of range", 5, DISPATCH_METHOD, {Double(1e20)}, false, DISP_E_OVERFLOW, 0},
        {"an [out] argument by value", 4, DISPATCH_METHOD, {Long(1), Long(2), byValue, outSlot}, false,
         DISP_E_TYPEMISMATCH, 1},
        {"an [out] argument of another type", 4, DISPATCH_METHOD, {Long(1), Long(2), outSlot, wrongOut}, false,
         DISP_E_TYPEMISMATCH, 0},
        {"a put without the named value", 2, DISPATCH_PROPERTYPUT, {Double(1)}, false, DISP_E_PARAMNOTFOUND, 99},
        {"a put of a method", 4, DISPATCH_PROPERTYPUT, {Double(1)}, true, DISP_E_MEMBERNOTFOUND, 99},
        {"a method call of a property", 2, DISPATCH_METHOD, {}, false, DISP_E_MEMBERNOTFOUND, 99},
        {"no flags", 2, 0, {}, false, E_INVALIDARG, 99},
        {"a get with a put value", 2, DISPATCH_PROPERTYGET, {Double(1)}, false, DISP_E_BADPARAMCOUNT, 99},
    };
    // Each case goes through Invoke with the same reversed layout, and a failure must leave the
    // result VT_EMPTY.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<VARIANT> reversed(c.args.rbegin(), c.args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), c.putNamed ? &put : nullptr, static_cast<UINT>(reversed.size()),
                          c.putNamed ? 1u : 0u};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        UINT argError = 99;
        EXPECT_EQ(object_->Invoke(c.id, IID_IUnknown, 0, c.flags, &params, &result, &exception, &argError), c.hr);
        EXPECT_EQ(argError, c.argError);
        EXPECT_EQ(result.vt, VT_EMPTY);
    }
    // Each copy shares its BSTR with the table entry, so clearing the copy frees the Text value
    // once.
    for (const Case& c : cases)
        for (VARIANT v : c.args)
            if (!(v.vt & VT_BYREF)) VariantClear(&v);

    // Malformed DISPPARAMS must be refused: none at all, a count with no array, named arguments
    // with no names, and more named arguments than arguments.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(object_->Invoke(2, IID_IUnknown, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr),
              E_INVALIDARG);
    DISPPARAMS noArray{nullptr, nullptr, 1, 0};
    EXPECT_EQ(object_->Invoke(2, IID_IUnknown, 0, DISPATCH_PROPERTYGET, &noArray, &result, nullptr, nullptr),
              E_INVALIDARG);
    VARIANT one = Long(1);
    DISPPARAMS noNames{&one, nullptr, 1, 1};
    EXPECT_EQ(object_->Invoke(5, IID_IUnknown, 0, DISPATCH_METHOD, &noNames, &result, nullptr, nullptr),
              E_INVALIDARG);
    // The named-ID pointer aims at slot with cNamedArgs 2 > cArgs 1. slot staying 0 below shows
    // nothing was written through it.
    DISPPARAMS moreNamedThanGiven{&one, reinterpret_cast<DISPID*>(&slot), 1, 2};
    EXPECT_EQ(object_->Invoke(5, IID_IUnknown, 0, DISPATCH_METHOD, &moreNamedThanGiven, &result, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(object_->QueryInterface(IID_ITestObject, nullptr), E_POINTER);
    // none starts non-null so the test can see that a refused QueryInterface clears the out
    // pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(object_->QueryInterface(IID_IPropertyBag, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

// Named arguments come first in rgvarg, and the positional ones follow last-first. Here divisor 4
// is named, and the positional arguments read back as dividend 22, quotient, remainder. 22 / 4
// gives 5 with remainder 2.
TEST_F(DispatchTest, NamedArgumentsGoToTheirParameters) {
    LONG quotient = 0, remainder = 0;
    VARIANT q, r;
    VariantInit(&q);
    VariantInit(&r);
    q.vt = VT_BYREF | VT_I4;
    q.plVal = &quotient;
    r.vt = VT_BYREF | VT_I4;
    r.plVal = &remainder;
    // divisor named (parameter 1), the rest positional: dividend, quotient, remainder.
    VARIANT args[4] = {Long(4), r, q, Long(22)};
    DISPID named[] = {1};
    DISPPARAMS params{args, named, 4, 1};
    ASSERT_EQ(object_->Invoke(4, IID_IUnknown, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(quotient, 5);
    EXPECT_EQ(remainder, 2);

    // A named ID that matches no parameter gives DISP_E_PARAMNOTFOUND, and argError points at that
    // named argument, index 0.
    DISPID unknown[] = {9};
    DISPPARAMS noSuchParameter{args, unknown, 4, 1};
    UINT argError = 99;
    EXPECT_EQ(object_->Invoke(4, IID_IUnknown, 0, DISPATCH_METHOD, &noSuchParameter, nullptr, nullptr, &argError),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(argError, 0u);
}

// The directory reports the events interface. A null interface counts the object's own members,
// and each member gives its name, DispID, kind, parameter list and help text.
TEST_F(DispatchTest, TheMemberDirectoryListsMembersAndEvents) {
    IMemberDirectory* directory = nullptr;
    ASSERT_EQ(object_->QueryInterface(IID_IMemberDirectory, reinterpret_cast<void**>(&directory)), S_OK);
    IID events{};
    ASSERT_EQ(directory->EventInterface(&events), S_OK);
    EXPECT_TRUE(events == DIID_ITestObjectEvents);
    UINT count = 0;
    ASSERT_EQ(directory->MemberCount(nullptr, &count), S_OK);
    bool sawDivide = false;
    for (UINT i = 0; i < count; ++i) {
        BSTR name = nullptr, parameters = nullptr, help = nullptr;
        DISPID id = 0;
        UINT kind = 0;
        ASSERT_EQ(directory->Member(nullptr, i, &name, &id, &kind, &parameters, &help), S_OK);
        if (BstrText(name) == "Divide") {
            sawDivide = true;
            EXPECT_EQ(id, 4);
            EXPECT_EQ(kind, 1u);
            EXPECT_EQ(BstrText(parameters), "in 3 dividend\nin 3 divisor\nout 3 quotient\nout 3 remainder\n");
            EXPECT_FALSE(BstrText(help).empty());
        }
        SysFreeString(name);
        SysFreeString(parameters);
        SysFreeString(help);
    }
    EXPECT_TRUE(sawDivide);
    // The events interface has one member. An interface the object doesn't have, or an index past
    // the count, gives E_INVALIDARG.
    ASSERT_EQ(directory->MemberCount(&events, &count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(directory->MemberCount(&IID_IPropertyBag, &count), E_INVALIDARG);
    EXPECT_EQ(directory->Member(nullptr, 1000, nullptr, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    directory->Release();
}

TEST_F(DispatchTest, TheServerCanUnloadOnlyWhenNoObjectIsAlive) {
    // DllCanUnloadNow must say S_FALSE while the fixture's object is alive and S_OK once it is
    // released.
    EXPECT_EQ(ServerEntry("DllCanUnloadNow"), S_FALSE);
    object_->Release();
    object_ = nullptr;
    EXPECT_EQ(ServerEntry("DllCanUnloadNow"), S_OK);
}

}  // namespace
