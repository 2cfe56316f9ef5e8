// IHalvexServer's members through Invoke by DispID and through the vtable: every
// refusal with its text and check order, the accepted edges, conversions, files,
// connections and the one object of the process.
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "halvex_fixture.h"
#include "test_values.h"

using orvane::automation::BstrText;
using orvane::automation::NewBstr;

namespace {

std::string Format(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Reads a whole file as bytes. Two saved setups are compared byte for byte with it, and the
// registry file is searched as text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A refusal: the member (by DispID), how it is called, its arguments in declared
// order, and what it must answer.
struct Refusal {
    // Label given to SCOPED_TRACE, so a failed expectation names its case.
    const char* what;
    // DispID passed to Invoke, so the member is reached through IDispatch rather than the vtable.
    DISPID id;
    // One of kPut, kGet or kCall. kPut also decides whether the named DISPID_PROPERTYPUT argument
    // is supplied.
    WORD flags;
    // Arguments in declared order. ExpectRefused reverses them and then clears each value that is
    // not by-reference, so each case can be run only once.
    std::vector<VARIANT> args;
    // Exact bstrDescription expected, including its newlines and any space before them.
    std::string text;
    // E_FAIL for ordinary refusals. The not-implemented properties override it with E_NOTIMPL.
    HRESULT scode = E_FAIL;
};

constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kCall = DISPATCH_METHOD;

class HalvexMembers : public HalvexTest {
protected:
    // Invokes a case, returning the exception's description; `scode` and the
    // result code are checked here.
    void ExpectRefused(Refusal& c) {
        // Every failure reported inside this call carries the case label.
        SCOPED_TRACE(c.what);
        // IDispatch takes arguments last-first. A TonePower put declared {index, power} therefore
        // goes in with power in rgvarg[0] and index in rgvarg[1]. For a put, the new value is last
        // in declared order, so it lands in rgvarg[0], which is the slot the single named
        // DISPID_PROPERTYPUT argument describes.
        std::vector<VARIANT> reversed(c.args.rbegin(), c.args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), c.flags == kPut ? &put : nullptr, static_cast<UINT>(reversed.size()),
                          c.flags == kPut ? 1u : 0u};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        // A refusal through Invoke must come back as DISP_E_EXCEPTION with the EXCEPINFO filled
        // in. The null last argument asks for no bad-argument index.
        const HRESULT hr = server_->Invoke(c.id, IID_IUnknown, 0x0409, c.flags, &params, &result, &exception, nullptr);
        EXPECT_EQ(hr, DISP_E_EXCEPTION);
        EXPECT_EQ(BstrText(exception.bstrDescription), c.text);
        EXPECT_EQ(exception.scode, c.scode);
        // The exception's source must be the ProgID the fixture created the server by.
        EXPECT_EQ(BstrText(exception.bstrSource), HALVEX_PROGID);
        // All three BSTRs the server may have filled are freed. SysFreeString on a null BSTR does
        // nothing.
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrHelpFile);
        // By-reference slots point at the caller's own doubles, so only values owned by the case,
        // such as BSTR arguments, are cleared.
        for (VARIANT& v : c.args)
            if (!(v.vt & VT_BYREF)) VariantClear(&v);
        VariantClear(&result);
    }

    // Every case refused, and the setup the same afterwards as before.
    void ExpectAllRefused(std::vector<Refusal>& cases) {
        // The setup is saved before and after the whole batch and the two files are compared, so a
        // refusal that half-applied a value shows up as a byte difference.
        Bstr before(Path("before.zef")), after(Path("after.zef"));
        ASSERT_EQ(server_->FileSave(before), S_OK);
        for (Refusal& c : cases) ExpectRefused(c);
        ASSERT_EQ(server_->FileSave(after), S_OK);
        EXPECT_EQ(ReadFile(Path("before.zef")), ReadFile(Path("after.zef")));
    }

    // The value of a getter, checked to succeed.
    template <typename T, typename Getter>
    T Read(Getter getter) {
        // Value-initialised, so a failing getter leaves zero and the EXPECT reports the failure
        // without stopping the test.
        T value{};
        EXPECT_EQ(getter(&value), S_OK);
        return value;
    }
};

// Shared text for tone-index refusals. `property` holds the wording in front of the range. With
// index 4 and 4 tones it reads "4 is an invalid value for property ToneEnable." and ends "There
// is/are currently 4 tone(s).". The space before the second newline is part of the expected text.
std::string ToneIndexText(const char* property, int index, int count) {
    return Format("%d is an invalid value for %s.\nValid range is from 0 through (number of tones - 1). \nThere "
                  "is/are currently %d tone(s).",
                  index, property, count);
}

TEST_F(HalvexMembers, EveryPropertyRefusalHasItsTextAndChangesNothing) {
    // Limits are read from the running setup rather than written in, so the expected texts follow
    // whichever bench the fixture selected.
    const int tones = Read<LONG>([&](LONG* v) { return server_->get_ToneCount(v); });
    const double spacingMax = Read<double>([&](double* v) { return server_->get_ToneSpacingMax(v); });
    const int markerMax = Read<LONG>([&](LONG* v) { return server_->get_MarkerMax(v); });
    const int markerLength = Read<LONG>([&](LONG* v) { return server_->get_MarkerLength(v); });
    const double spanMax = Read<double>([&](double* v) { return server_->get_SASpanMax(v); });
    const double rbwMax = Read<double>([&](double* v) { return server_->get_SARBWMax(v); });
    const double vbwMax = Read<double>([&](double* v) { return server_->get_SAVBWMax(v); });
    const double fMin = Read<double>([&](double* v) { return server_->get_FrequencyMin(v); }), fMax = Read<double>([&](double* v) { return server_->get_FrequencyMax(v); });
    const double pMin = Read<double>([&](double* v) { return server_->get_PowerMin(v); }), pMax = Read<double>([&](double* v) { return server_->get_PowerMax(v); });
    SHORT attenMin = 0;
    ASSERT_EQ(server_->get_SAAttenMin(&attenMin), S_OK);
    const int ccdf = Read<LONG>([&](LONG* v) { return server_->get_CCDFLength(v); });
    // Highest accepted MarkerStart. For example, MarkerMax 1000 and MarkerLength 10 give 989: the
    // case below expects 990 to be refused, and the edges test expects 989 to be accepted.
    const int markerBound = markerMax - markerLength - 1;

    // Several cases pin the order of checks. For TonePower and TonePhase, an index at the tone
    // count combined with a bad power or set must report the index. An index equal to the tone
    // count is one past the last tone. Number formats differ by member: ToneSpacing prints with
    // %.0f, while SASpan, SARBW, SAVBW, Frequency and Power print the value with %f and the limits
    // with %.0f.
    std::vector<Refusal> cases = {
        {"ToneCount 1", 1, kPut, {Long(1)}, "1 is an invalid value for property ToneCount.\nValid range is from 2 through 1024."},
        {"ToneCount 1025", 1, kPut, {Long(1025)},
         "1025 is an invalid value for property ToneCount.\nValid range is from 2 through 1024."},
        {"ToneSpacing 999", 3, kPut, {Double(999)},
         Format("999 is an invalid value for property ToneSpacing.\nValid range is from 1000 through %.0f.", spacingMax)},
        {"ToneSpacing above its maximum", 3, kPut, {Double(spacingMax * 2)},
         Format("%.0f is an invalid value for property ToneSpacing.\nValid range is from 1000 through %.0f.",
                spacingMax * 2, spacingMax)},
        {"PhaseSeed -1", 8, kPut, {Long(-1)},
         "-1 is an invalid value for property PhaseSeed.\nValid range is any positive integer."},
        {"PhaseDistribution 0", 9, kPut, {Long(0)},
         "0 is an invalid value for property PhaseDistribution.\nValid range is Constant, Random, or Parabolic (1, "
         "2, or 3)."},
        {"PhaseDistribution 4", 9, kPut, {Long(4)},
         "4 is an invalid value for property PhaseDistribution.\nValid range is Constant, Random, or Parabolic (1, "
         "2, or 3)."},
        {"ToneEnable get at the tone count", 99, kGet, {Long(tones)}, ToneIndexText("property ToneEnable", tones, tones)},
        {"ToneEnable put at -1", 99, kPut, {Long(-1), Long(1)}, ToneIndexText("property ToneEnable", -1, tones)},
        {"ToneFrequency -1", 108, kGet, {Long(-1)}, ToneIndexText("property ToneFrequency", -1, tones)},
        {"TonePower: the index is tested before the power", 100, kPut, {Long(tones), Double(-60)},
         ToneIndexText("property TonePower", tones, tones)},
        {"TonePower -50.5", 100, kPut, {Long(0), Double(-50.5)},
         "-50.500000 is an invalid value for power in the property TonePower. \nValid range is from -50 through 0."},
        {"TonePower 0.5", 100, kPut, {Long(0), Double(0.5)},
         "0.500000 is an invalid value for power in the property TonePower. \nValid range is from -50 through 0."},
        {"TonePhase set 1", 101, kGet, {Long(0), Short(1)},
         "1 is an invalid value for set index in the property TonePhase.\nThe valid value should be 0 which "
         "references the first phase set."},
        {"TonePhase: the tone index first", 101, kPut, {Long(tones), Short(1), Double(10)},
         ToneIndexText("tone index in the property TonePhase", tones, tones)},
        {"MarkerLength -1", 106, kPut, {Long(-1)},
         Format("-1 is an invalid value the property MarkerLength.\nValid range is from 0 through %d.", markerMax)},
        {"MarkerLength above MarkerMax", 106, kPut, {Long(markerMax + 1)},
         Format("%d is an invalid value the property MarkerLength.\nValid range is from 0 through %d.", markerMax + 1,
                markerMax)},
        {"MarkerStart one past its bound", 28, kPut, {Long(markerBound + 1)},
         Format("%d is an invalid value for property MarkerStart.\nValid range is from 0 through %d.", markerBound + 1,
                markerBound)},
        {"SASpan 99", 31, kPut, {Double(99)},
         Format("99.000000 is an invalid value for property SASpan.\nValid range is from 100 through %.0f.", spanMax)},
        {"SARBW above", 34, kPut, {Double(rbwMax + 1)},
         Format("%f is an invalid value for property SARBW.\nValid range is from 100 through %.0f.", rbwMax + 1, rbwMax)},
        {"SAVBW 0", 37, kPut, {Double(0)},
         Format("0.000000 is an invalid value for property SAVBW.\nValid range is from 100 through %.0f.", vbwMax)},
        {"SATrigger 4", 47, kPut, {Long(4)},
         "4 is an invalid value for property SATrigger.\nValid range is FreeRun, ExternalFront, or ExternalRear (1, "
         "2, or 3)."},
        {"Frequency below", 48, kPut, {Double(fMin - 1)},
         Format("%f is an invalid value for property Frequency.\nValid range is from %.0f through %.0f.", fMin - 1,
                fMin, fMax)},
        {"Power above", 52, kPut, {Double(pMax + 1)},
         Format("%f is an invalid value for property Power.\nValid range is from %.0f through %.0f.", pMax + 1, pMin,
                pMax)},
        {"FrequencyOffset get", 110, kGet, {}, "The property FrequencyOffset is not currently implemented.", E_NOTIMPL},
        {"FrequencyOffset put", 110, kPut, {Double(1)}, "The property FrequencyOffset is not currently implemented.",
         E_NOTIMPL},
        {"PowerOffset get", 111, kGet, {}, "The property PowerOffset is not currently implemented.", E_NOTIMPL},
        {"PowerOffset put", 111, kPut, {Double(1)}, "The property PowerOffset is not currently implemented.", E_NOTIMPL},
        {"CCDFCalculate 0", 69, kCall, {Short(0)},
         "0 is an invalid value for the method CCDFCalculate.\nValid value should be -1 to show all sets"},
        {"CCDFData at its length", 72, kGet, {Long(ccdf)},
         Format("%d is an invalid value for property CCDFData.\nValid range is from 0 through %d.", ccdf, ccdf - 1)},
        {"SAAtten below its minimum", 40, kPut, {Short(static_cast<int16_t>(attenMin - 1))},
         Format("%d is an invalid value of the property SAAtten.\nValid range is from %d through 70.", attenMin - 1,
                attenMin)},
        {"SAAtten 71", 40, kPut, {Short(71)},
         Format("71 is an invalid value of the property SAAtten.\nValid range is from %d through 70.", attenMin)},
        {"SAAverages 17", 43, kPut, {Short(17)},
         "17 is an invalid value the property SAAverages.\nValid range is from 0 through 16."},
        {"SADetector 6", 46, kPut, {Long(6)},
         "6 is an invalid value for property SADetector.\nValid range is Normal, Average, Sample, PositivePeak, or "
         "NegativePeak (1, 2, 3, 4 or 5)."},
        {"SADetector 0", 46, kPut, {Long(0)},
         "0 is an invalid value for property SADetector.\nValid range is Normal, Average, Sample, PositivePeak, or "
         "NegativePeak (1, 2, 3, 4 or 5)."},
    };
    // All the cases run against one setup, which is checked unchanged at the end.
    ExpectAllRefused(cases);
}

TEST_F(HalvexMembers, BandChecksComeInTheirOrder) {
    // Band edges are accepted within plus or minus half of BandwidthMax, so -bw and bw are each
    // outside. With bw = 100e6 the range text reads -50000000 through 50000000.
    double bw = Read<double>([&](double* v) { return server_->get_BandwidthMax(v); });
    // With no bands yet, BandEdit and BandInfo both answer with the edit text and BandRemove with
    // its own, whatever index is given.
    std::vector<Refusal> noBands = {
        {"BandEdit without bands", 102, kCall, {Short(0), Double(2e6), Double(1e6), Double(-20)},
         "There are no bands to edit"},
        {"BandInfo without bands", 103, kCall, {Short(0)}, "There are no bands to edit"},
        {"BandRemove without bands", 57, kCall, {Short(0)}, "There are no bands to remove"},
    };
    // BandInfo's [out] slots would follow; a refusal is decided before they are looked at.
    double edges[3] = {};
    // BandInfo is called with its index followed by three by-reference doubles. The edges array
    // outlives ExpectAllRefused, so the pointers stay valid, and ExpectRefused leaves these slots
    // alone when clearing.
    for (Refusal& c : noBands) {
        if (c.id != 103) continue;
        for (double& edge : edges) {
            VARIANT slot;
            VariantInit(&slot);
            slot.vt = VT_BYREF | VT_R8;
            slot.pdblVal = &edge;
            c.args.push_back(slot);
        }
    }
    ExpectAllRefused(noBands);

    // One band is added so that the index refusals report a count of 1.
    ASSERT_EQ(server_->BandAdd(5e6, 6e6, -60), S_OK);
    // The first case of each method fixes the order. BandAdd checks start against stop before the
    // edge range. BandEdit checks start against stop before the index, then the index before the
    // edges. BandEdit prints edges with %.0f and a space before the newline, while BandAdd uses %f
    // with no space.
    std::vector<Refusal> cases = {
        {"BandAdd: start above stop before the edges", 56, kCall, {Double(5e9), Double(-5e9), Double(0)},
         "Start frequency must be less than the stop frequency in BandAdd."},
        {"BandAdd start outside", 56, kCall, {Double(-bw), Double(0), Double(-60)},
         Format("%f is an invalid value for start frequency in the method BandAdd.\nValid range is from %.0f through "
                "%.0f.",
                -bw, -bw / 2, bw / 2)},
        {"BandAdd stop outside", 56, kCall, {Double(0), Double(bw), Double(-60)},
         Format("%f is an invalid value for stop frequency in the method BandAdd.\nValid range is from %.0f through "
                "%.0f.",
                bw, -bw / 2, bw / 2)},
        {"BandAdd level -40", 56, kCall, {Double(0), Double(1e6), Double(-40)},
         "-40.000000 is an invalid value for product level in the method BandAdd. \nValid range is from -90 through "
         "-50."},
        {"BandEdit: start above stop before the index", 102, kCall, {Short(5), Double(2e6), Double(1e6), Double(-60)},
         "Start frequency must be less than the stop frequency in BandEdit."},
        {"BandEdit index", 102, kCall, {Short(5), Double(1e6), Double(2e6), Double(-60)},
         "5 is an invalid value for band index in the method BandEdit.\nValid range is from 0 through (number of "
         "bands - 1). \nThere is/are currently 1 band(s)."},
        {"BandEdit: the index before the edges", 102, kCall, {Short(-1), Double(-bw), Double(bw), Double(0)},
         "-1 is an invalid value for band index in the method BandEdit.\nValid range is from 0 through (number of "
         "bands - 1). \nThere is/are currently 1 band(s)."},
        {"BandEdit start outside", 102, kCall, {Short(0), Double(-bw), Double(0), Double(-60)},
         Format("%.0f is an invalid value for start frequency in the method BandEdit. \nValid range is from %.0f "
                "through %.0f.",
                -bw, -bw / 2, bw / 2)},
        {"BandEdit stop outside", 102, kCall, {Short(0), Double(0), Double(bw), Double(-60)},
         Format("%.0f is an invalid value for stop frequency in the method BandEdit. \nValid range is from %.0f "
                "through %.0f.",
                bw, -bw / 2, bw / 2)},
        {"BandEdit level", 102, kCall, {Short(0), Double(0), Double(1e6), Double(-95)},
         "-95.000000 is an invalid value for product level in the method BandEdit. \nValid range is from -90 through "
         "-50."},
        {"BandRemove index", 57, kCall, {Short(1)},
         "1 is an invalid value for band index in the method BandRemove.\nValid range is from 0 through (number of "
         "bands - 1). \nThere is/are currently 1 band(s)."},
        {"BandAddDefault level", 109, kCall, {Double(-91)},
         "-91.000000 is an invalid value for product level in the method BandAddDefault. \nValid range is from -90 "
         "through -50."},
    };
    ExpectAllRefused(cases);
}

TEST_F(HalvexMembers, ConnectionAndFileRefusals) {
    // Two thousand characters. The same string must be echoed in a TCP/IP refusal and must make
    // detection report nothing found.
    const std::string longAddress(2000, 'a');
    // GPIB checks go board, then primary, then secondary, then a connection attempt. The board -1
    // case also carries bad addresses yet names only the board. Address 5 is in range, so only the
    // connection attempt can fail there. The embedded NUL shows in the message as a backslash and
    // 0, and that name still counts as lacking the extension.
    std::vector<Refusal> cases = {
        {"board 9", 78, kCall, {Short(9), Short(18), Short(0)},
         "9 is an invalid value for board in the method SAGPIBPropertiesSet.\nValid range is from 0 through 8."},
        {"board before primary", 80, kCall, {Short(-1), Short(99), Short(99)},
         "-1 is an invalid value for board in the method SGGPIBPropertiesSet.\nValid range is from 0 through 8."},
        {"primary 32", 80, kCall, {Short(0), Short(32), Short(0)},
         "32 is an invalid value for the primary address in the method SGGPIBPropertiesSet.\nValid range is from 0 "
         "through 31."},
        {"secondary 32", 78, kCall, {Short(0), Short(18), Short(32)},
         "32 is an invalid value for the secondary address in the method SAGPIBPropertiesSet.\nValid range is from 0 "
         "through 31."},
        {"nothing at that address", 78, kCall, {Short(0), Short(5), Short(0)},
         "Unable to establish a connection with the input GPIB properties in the method SAGPIBPropertiesSet."},
        {"nothing at that address for the generator", 80, kCall, {Short(0), Short(5), Short(0)},
         "Unable to establish a connection with the input GPIB properties in the method SGGPIBPropertiesSet."},
        {"an address longer than the engine holds", 82, kCall, {Text(longAddress)},
         longAddress + " is an invalid address in the method SATCPIPPropertiesSet.  Unable to establish a connection"},
        {"an empty address", 84, kCall, {Text("")},
         " is an invalid address in the method SGTCPIPPropertiesSet.  Unable to establish a connection"},
        {"a file name without .zef", 67, kCall, {Text(Path("setup.txt"))},
         Path("setup.txt") + " is an invalid file format.  The file format must have a .zef extension."},
        {"a file name with a NUL before .zef", 67, kCall, {Text(std::string("x\0.zef", 6))},
         "x\\0.zef is an invalid file format.  The file format must have a .zef extension."},
        {"opening a missing file", 68, kCall, {Text(Path("missing.zef"))},
         Path("missing.zef") + " cannot be opened.  Check to see if the file exists."},
    };
    ExpectAllRefused(cases);

    // Detection with bad GPIB numbers names the detect method.
    VARIANT_BOOL found = 7;
    // Through the vtable a refusal is just E_FAIL. Its text is taken from the thread's error info
    // instead of an EXCEPINFO.
    EXPECT_EQ(server_->SAGPIBDetect(0, 40, 0, &found), E_FAIL);
    EXPECT_EQ(ErrorText(),
              "40 is an invalid value for the primary address in the method SAGPIBDetect.\nValid range is from 0 "
              "through 31.");
    EXPECT_EQ(server_->SGGPIBDetect(0, 1, -2, &found), E_FAIL);
    EXPECT_EQ(ErrorText(),
              "-2 is an invalid value for the secondary address in the method SGGPIBDetect.\nValid range is from 0 "
              "through 31.");
    // An address that cannot be held cannot answer either.
    Bstr tooLong(longAddress);
    // The over-long address is not refused here: detection succeeds and reports not found.
    EXPECT_EQ(server_->SATCPIPDetect(tooLong, &found), S_OK);
    EXPECT_EQ(found, 0);
    // The connections in use stayed.
    SHORT board = -1, primary = -1, secondary = -1;
    EXPECT_EQ(server_->SAGPIBPropertiesGet(&board, &primary, &secondary), S_OK);
    // After the refused SAGPIBPropertiesSet calls, the analyser's primary address is still 18.
    EXPECT_EQ(primary, 18);
}

TEST_F(HalvexMembers, AFailedSaveOrLoadIsNeverReportedAsSuccess) {
    // A folder named like a setup: it "opens for reading", but nothing can be saved there.
    ASSERT_EQ(::mkdir(Path("folder.zef").c_str(), 0755), 0);
    Bstr folder(Path("folder.zef"));
    EXPECT_EQ(server_->FileSave(folder), E_FAIL);
    EXPECT_EQ(ErrorText(), Path("folder.zef") + " was not saved.  Check to see if a valid filename was input.");

    std::ofstream(Path("garbage.zef")) << "this is not a setup\n";
    Bstr garbage(Path("garbage.zef"));
    LONG before = 0;
    // A count of 12 set first lets an untouched setup be told apart from one reset or partly
    // loaded by the failed open.
    ASSERT_EQ(server_->put_ToneCount(12), S_OK);
    EXPECT_EQ(server_->FileOpen(garbage), E_FAIL);
    const std::string why = ErrorText();
    // Only the prefix is fixed. rfind from position 0 returns 0 exactly when the text starts with
    // it, so whatever reason follows is free.
    EXPECT_EQ(why.rfind(Path("garbage.zef") + " was not loaded: ", 0), 0u) << why;
    ASSERT_EQ(server_->get_ToneCount(&before), S_OK);
    EXPECT_EQ(before, 12);  // the setup in use stayed
}

TEST_F(HalvexMembers, AcceptedEdgesAndConversions) {
    LONG l = 0;
    double d = 0;
    VARIANT_BOOL b = 0;
    // Both ToneCount limits, 2 and 1024, are accepted, and TonePower accepts both 0 and -50.
    // PhaseSeed accepts 0 as well as positive numbers.
    EXPECT_EQ(server_->put_ToneCount(2), S_OK);
    EXPECT_EQ(server_->put_ToneCount(1024), S_OK);
    EXPECT_EQ(server_->get_ToneCount(&l), S_OK);
    EXPECT_EQ(l, 1024);
    EXPECT_EQ(server_->put_TonePower(0, 0), S_OK);
    EXPECT_EQ(server_->put_TonePower(0, -50), S_OK);
    EXPECT_EQ(server_->get_TonePower(0, &d), S_OK);
    EXPECT_EQ(d, -50);
    EXPECT_EQ(server_->put_PhaseSeed(0), S_OK);

    // Four tones a megahertz apart, placed off the carrier: -1.5 ... +1.5 MHz, and
    // the third-order band -4.5 ... +4.5 MHz.
    ASSERT_EQ(server_->put_ToneCount(4), S_OK);
    ASSERT_EQ(server_->put_ToneSpacing(1e6), S_OK);
    ASSERT_EQ(server_->put_CarrierHide(VARIANT_FALSE), S_OK);
    ASSERT_EQ(server_->get_ToneFrequency(0, &d), S_OK);
    // The band is checked only when the first tone sits where expected. Otherwise the test fails
    // with the actual frequency rather than checking a band built from different tones.
    if (d == -1.5e6) {
        // BandAddDefault takes only a level. The edges it gets are read back through BandInfo.
        ASSERT_EQ(server_->BandAddDefault(-60), S_OK);
        double start = 0, stop = 0, level = 0;
        ASSERT_EQ(server_->BandInfo(0, &start, &stop, &level), S_OK);
        EXPECT_EQ(start, -4.5e6);
        EXPECT_EQ(stop, 4.5e6);
        EXPECT_EQ(level, -60);
        // The band is removed so that later calls start from an empty band list again.
        ASSERT_EQ(server_->BandRemove(0), S_OK);
    } else {
        ADD_FAILURE() << "four tones round the carrier start at " << d;
    }
    ASSERT_EQ(server_->put_CarrierHide(VARIANT_TRUE), S_OK);
    EXPECT_EQ(server_->get_CarrierHide(&b), S_OK);
    EXPECT_EQ(b, 1);  // not the automation value -1
    EXPECT_EQ(server_->BandAdd(1e6, 1e6, -60), S_OK);  // equal edges pass

    LONG markerMax = 0, markerLength = 0;
    ASSERT_EQ(server_->get_MarkerMax(&markerMax), S_OK);
    ASSERT_EQ(server_->get_MarkerLength(&markerLength), S_OK);
    // The same bound that the refusal test saw refused at one higher.
    EXPECT_EQ(server_->put_MarkerStart(markerMax - markerLength - 1), S_OK);

    // Enumerations are the engine's values plus one, both ways.
    for (LONG value : {1L, 2L, 3L}) {
        EXPECT_EQ(server_->put_PhaseDistribution(value), S_OK);
        EXPECT_EQ(server_->get_PhaseDistribution(&l), S_OK);
        EXPECT_EQ(l, value);
        EXPECT_EQ(server_->put_SATrigger(value), S_OK);
        EXPECT_EQ(server_->get_SATrigger(&l), S_OK);
        EXPECT_EQ(l, value);
    }
    // SADetector accepts all five values from 1 through 5, and each reads back unchanged. 0 and 6
    // are refused in the refusal test.
    for (LONG value = 1; value <= 5; ++value) {
        EXPECT_EQ(server_->put_SADetector(value), S_OK);
        EXPECT_EQ(server_->get_SADetector(&l), S_OK);
        EXPECT_EQ(l, value);
    }

    // -1 is the only CCDFCalculate value the refusal text names, and 0 is refused above.
    EXPECT_EQ(server_->CCDFCalculate(-1), S_OK);
    Bstr backup(Path("setup.zef.bak"));  // ".zef" anywhere passes
    EXPECT_EQ(server_->FileSave(backup), S_OK);
    EXPECT_EQ(server_->FileOpen(backup), S_OK);
}

TEST_F(HalvexMembers, BooleansGoOutAsOneThroughInvokeToo) {
    // DispID 60 is put with VARIANT_TRUE, the automation -1. The get through Invoke must still
    // return VT_BOOL holding 1, like the vtable getters.
    DISPID put = DISPID_PROPERTYPUT;
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    DISPPARAMS putParams{&on, &put, 1, 1};
    // A put passes null for the result and EXCEPINFO, which the server accepts on success.
    ASSERT_EQ(server_->Invoke(60, IID_IUnknown, 0, kPut, &putParams, nullptr, nullptr, nullptr), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(server_->Invoke(60, IID_IUnknown, 0, kGet, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, 1);
}

TEST_F(HalvexMembers, ConnectionsAreReadBackByKind) {
    SHORT board = -1, primary = -1, secondary = -1;
    // In a fresh setup the generator is on GPIB at primary address 19.
    EXPECT_EQ(server_->SGGPIBPropertiesGet(&board, &primary, &secondary), S_OK);
    EXPECT_EQ(primary, 19);
    BSTR address = nullptr;
    // While the generator uses GPIB, asking for its TCP/IP address answers S_FALSE instead of
    // failing.
    EXPECT_EQ(server_->SGTCPIPPropertiesGet(&address), S_FALSE);
    EXPECT_EQ(address, nullptr);  // untouched
    LONG kind = 0;
    EXPECT_EQ(server_->get_SGInterfaceType(&kind), S_OK);
    EXPECT_EQ(kind, GPIBInterface);
    VARIANT_BOOL found = 7;
    // Detection at the configured address finds the generator. Address 3 is in range but finds
    // nothing, and both calls still return S_OK.
    EXPECT_EQ(server_->SGGPIBDetect(0, 19, 0, &found), S_OK);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(server_->SGGPIBDetect(0, 3, 0, &found), S_OK);
    EXPECT_EQ(found, 0);
}

TEST_F(HalvexMembers, EveryCreationInTheProcessIsTheSameObject) {
    // A value set through the first pointer is read through the second, and the two pointers are
    // equal, so creation hands back the one existing object.
    ASSERT_EQ(server_->put_ToneCount(33), S_OK);
    IHalvexServer* second = Create();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, server_);
    LONG count = 0;
    EXPECT_EQ(second->get_ToneCount(&count), S_OK);
    EXPECT_EQ(count, 33);
    // Only the reference taken by Create is dropped here. server_ keeps its own for TearDown.
    second->Release();

    ISupportErrorInfo* support = nullptr;
    // Rich error info is declared for IHalvexServer alone. Asking about IDispatch answers S_FALSE.
    ASSERT_EQ(server_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IHalvexServer), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    support->Release();
}

TEST_F(HalvexMembers, TheRegistryCarriesTheClassAndItsTypeLibrary) {
    // DllRegisterServer in SetUp wrote this file inside the temporary folder named by
    // ORVANE_AUTOMATION_REGISTRY.
    const std::string text = ReadFile(Path("registry"));
    // Each fragment may appear anywhere in the text. Fragments containing \n require the key and
    // its default value on consecutive lines. The last fragment checks only that a 409 subkey
    // exists under the type library's version.
    for (const char* expected :
         {"[CLSID\\{DDC012F8-A786-4584-856D-044BC1F49414}]\n@=HalvexServer Class",
          "ThreadingModel=Free", "[CLSID\\{DDC012F8-A786-4584-856D-044BC1F49414}\\Programmable]",
          "[Halvex.HalvexServer\\CurVer]\n@=Halvex.HalvexServer.1",
          "[TypeLib\\{BC322BD5-6359-47D4-9926-363FE6A11024}\\1.0]\n@=Orvane Wavedeck Corvella",
          "[TypeLib\\{BC322BD5-6359-47D4-9926-363FE6A11024}\\1.0\\409\\"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

}  // namespace
