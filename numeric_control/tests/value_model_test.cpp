/*
 * Table-driven tests of ValueModel: unit choice and formatting for display, checking the format
 * mask, parsing typed text with or without units, clamping and quantising to the limits, and
 * stepping by step size or along a sequence. Each test builds its model through Make, which
 * applies settings in the same order as the control: units type, limits, step size, mask, and then
 * value 0 so the display is refreshed.
 */
#include "value_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane::numeric {
namespace {

// A model built the way the control builds it: units type, limits, step size,
// format mask, value 0.
ValueModel Make(int32_t type, double minimum = -1e15, double maximum = 1e15, double step = 1,
                const char* mask = "%g") {
    // SetValue(0) comes last so that Text() already reflects the type and the mask given before
    // it.
    ValueModel m;
    m.SetUnitsType(type);
    m.SetLimits(minimum, maximum);
    m.SetStepSize(step);
    m.SetFormatMask(mask);
    m.SetValue(0);
    return m;
}

TEST(ValueModelDisplay, ChoosesTheUnitAndFormats) {
    struct Case {
        int32_t type;
        double value;
        const char* text;
    } cases[] = {
        {_NONE, 0, "0"},
        {_FREQUENCY, 1234567, "1.23457 MHz"},
        {_FREQUENCY, 999, "999 Hz"},
        {_FREQUENCY, 0, "0 MHz"},  // at or below 1e-10: the default unit
        {_FREQUENCY, 2.5e9, "2.5 GHz"},
        {_FREQUENCY, 0.5, "0.5 Hz"},  // below every threshold: the first unit
        {_FREQUENCY, -12.5e3, "-12.5 kHz"},
        {_VOLTAGE, 0.4e-9, "0.4 nV"},
        {_TIME, 5400, "1.5 h"},
        {_TIME, 90, "1.5 min"},
        {_POWER, 0.003, "3 mW"},
        {_SHORTTIME, 2.5e-5, "25 us"},
        {_LENGTH, 0.05, "5 cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ValueModel m = Make(c.type);
        m.SetValue(c.value);
        EXPECT_EQ(m.Text(), c.text);
        // The tolerance is relative, 1e-15 of the value, because converting to a unit and back can
        // move the last bit; for 0 it requires an exact match.
        EXPECT_NEAR(m.Value(), c.value, std::fabs(c.value) * 1e-15);
    }
}

TEST(ValueModelDisplay, FormatMaskIsUsedOnlyWhenSafe) {
    struct Case {
        const char* mask;
        const char* text;
    } cases[] = {
        {"%.3f", "12.500 MHz"},
        {"%+08.2f", "+0012.50 MHz"},
        {"%g%%", "12.5% MHz"},
        {"level %e", "level 1.250000e+01 MHz"},
        {"%d", "12.5 MHz"},        // not a floating conversion
        {"%s", "12.5 MHz"},        // would read a missing pointer
        {"%g %g", "12.5 MHz"},     // two conversions
        {"%*g", "12.5 MHz"},       // width from a missing argument
        {"%Lg", "12.5 MHz"},       // long double from a double
        {"no number", "12.5 MHz"}, // no conversion at all
        {"%", "12.5 MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ValueModel m = Make(_FREQUENCY, -1e15, 1e15, 1, c.mask);
        m.SetValue(12.5e6);
        EXPECT_EQ(m.Text(), c.text);
    }
}

TEST(ValueModelDisplay, MaskWithAnEmbeddedNulIsCheckedUpToTheNul) {
    // printf stops at the NUL: "%3" alone would be an incomplete conversion.
    ValueModel m = Make(_FREQUENCY, -1e15, 1e15, 1, "");
    // Five chars, of which only "x%3" comes before the NUL; that is incomplete, so %g is used
    // instead. "%.1f" is complete before its NUL and gives the same "12.5".
    m.SetFormatMask(std::string("x%3\0g", 5));
    m.SetValue(12.5e6);
    EXPECT_EQ(m.Text(), "12.5 MHz");
    m.SetFormatMask(std::string("%.1f\0%d", 7));
    m.SetValue(12.5e6);
    EXPECT_EQ(m.Text(), "12.5 MHz");
}

TEST(ValueModelDisplay, NumberTextIsCutAt127Characters) {
    // 999 under %.125f is 129 characters ("999." plus 125 zeros); cut to 127 and followed by "
    // MHz", that makes 131.
    ValueModel m = Make(_FREQUENCY, -1e15, 1e15, 1, "%.125f");
    m.SetValue(999e6);
    EXPECT_EQ(m.Text().size(), 127u + 4u);  // 127 characters, a blank and "MHz"
    m.SetFormatMask("%.777777777f");  // a precision beyond the display is refused
    m.SetValue(5e6);
    EXPECT_EQ(m.Text(), "5 MHz");
    // A width of 128 could not fit into the 127 shown characters, so the mask is refused just like
    // the huge precision.
    m.SetFormatMask("%128g");
    m.SetValue(5e6);
    EXPECT_EQ(m.Text(), "5 MHz");
}

TEST(ValueModelText, ParsesNumbersWithAndWithoutUnits) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"5", 5e6},      {"5 MHz", 5e6}, {"5m", 5e6},     {"5 mh", 5e6},   {"5 k", 5000},
        {"5k", 5000},    {"5 KHZ", 5000}, {"  2.5e3Hz", 2500}, {"1 g", 1e9}, {"-3 kHz", -3000},
        {"7 kHz extra", 7000},  // only the first word counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ValueModel m = Make(_FREQUENCY);
        m.SetFromText(c.text);
        EXPECT_DOUBLE_EQ(m.Value(), c.value);
    }
}

TEST(ValueModelText, UnknownUnitOrNoNumberKeepsTheValue) {
    // Each text either has no leading number or has a word that matches no unit; in every case the
    // value and the display stay as they were.
    for (const char* text : {"5 x", "9 Hzz", "", "   ", "abc", "k", "MHz 5"}) {
        SCOPED_TRACE(text);
        ValueModel m = Make(_FREQUENCY);
        m.SetValue(42e3);
        m.SetFromText(text);
        EXPECT_DOUBLE_EQ(m.Value(), 42e3);
        EXPECT_EQ(m.Text(), "42 kHz");
    }
}

TEST(ValueModelText, FirstMatchingUnitWins) {
    ValueModel m = Make(_POWER);
    m.SetFromText("3 mW");
    EXPECT_DOUBLE_EQ(m.Value(), 0.003);
    // "mW" fits both mW and MW, so the suffix check says no, while SetFromText takes the first
    // table entry that matches.
    EXPECT_FALSE(m.AcceptsUnitSuffix("mW"));  // matches mW and MW
    m.SetFromText("2");  // bare number in the default unit, W
    EXPECT_DOUBLE_EQ(m.Value(), 2);
}

// Without units the typed number is multiplied by the scale factor, and the display divides by it:
// 2.5 × 1000 = 2500, shown as "2.5".
TEST(ValueModelText, UnitlessUsesTheScaleFactor) {
    ValueModel m = Make(_NONE);
    m.SetScaleFactor(1000);
    m.SetFromText("2.5");
    EXPECT_DOUBLE_EQ(m.Value(), 2500);
    EXPECT_EQ(m.Text(), "2.5");
    m.SetScaleFactor(10);  // no refresh until the next SetValue
    EXPECT_DOUBLE_EQ(m.Value(), 2500);
    EXPECT_EQ(m.Text(), "2.5");
    m.SetValue(m.Value());
    EXPECT_EQ(m.Text(), "250");
    m.SetFromText("3 anything");  // unitless: the word is ignored
    EXPECT_DOUBLE_EQ(m.Value(), 30);
}

TEST(ValueModelText, SpecialNumbersStayWithinLimits) {
    ValueModel m = Make(_NONE, -10, 10);
    // Infinities clamp to the nearest limit, NaN is set to the minimum, and 1e400 overflows to
    // infinity and clamps to 10.
    m.SetFromText("inf");
    EXPECT_DOUBLE_EQ(m.Value(), 10);
    m.SetFromText("-inf");
    EXPECT_DOUBLE_EQ(m.Value(), -10);
    m.SetFromText("nan");
    EXPECT_DOUBLE_EQ(m.Value(), -10);
    m.SetFromText("1e400");
    EXPECT_DOUBLE_EQ(m.Value(), 10);
}

TEST(ValueModelUnits, AcceptsUnitSuffixInEveryFamily) {
    struct Case {
        int32_t type;
        const char* word;
        bool accepted;
    } cases[] = {
        {_FREQUENCY, "k", true},   {_FREQUENCY, "KHz", true}, {_FREQUENCY, "m", true},
        {_FREQUENCY, "h", true},   {_FREQUENCY, "", false},   {_FREQUENCY, "x", false},
        {_FREQUENCY, "kHzz", false},
        {_POWER, "m", false},      {_POWER, "mW", false},     {_POWER, "u", true},
        {_POWER, "W", true},       {_POWER, "k", true},
        {_VOLTAGE, "m", true},     {_VOLTAGE, "v", true},     {_VOLTAGE, "nv", true},
        {_LENGTH, "c", true},      {_LENGTH, "m", true},      {_LENGTH, "k", true},
        {_SHORTTIME, "s", true},   {_SHORTTIME, "n", true},   {_SHORTTIME, "m", true},
        {_TIME, "m", true},        {_TIME, "mi", true},       {_TIME, "h", true},
        {_TIME, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " '" << c.word << "'");
        ValueModel m = Make(c.type);
        EXPECT_EQ(m.AcceptsUnitSuffix(c.word), c.accepted);
        // Accepts on "1" followed by the word gives the same answer as the suffix check alone.
        EXPECT_EQ(m.Accepts(std::string("1") + c.word), c.accepted);
    }
}

TEST(ValueModelUnits, UnitlessAcceptsTheMasksSecondWord) {
    struct Case {
        const char* mask;
        const char* word;
        bool accepted;
    } cases[] = {
        {"%g dBm", "", true},  {"%g dBm", "d", true},   {"%g dBm", "dB", true},
        {"%g dBm", "dBm", true}, {"%g dBm", "W", false}, {"%g dBm", "db", false},
        {"%g dBm", "dBmx", false}, {"%g", "", true},    {"%g", "d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mask << " '" << c.word << "'");
        ValueModel m = Make(_NONE, -1e15, 1e15, 1, c.mask);
        EXPECT_EQ(m.AcceptsUnitSuffix(c.word), c.accepted);
    }
}

// An unknown type is stored as given, but the previous unit table stays in use, so 3e3 still shows
// as "3 kHz".
TEST(ValueModelUnits, UnknownTypeKeepsTheTable) {
    ValueModel m = Make(_FREQUENCY);
    m.SetUnitsType(9);
    EXPECT_EQ(m.UnitsType(), 9);
    EXPECT_EQ(m.Units().Size(), 4u);
    m.SetValue(3e3);
    EXPECT_EQ(m.Text(), "3 kHz");
}

TEST(ValueModelLimits, ClampsAndQuantises) {
    struct Case {
        double minimum, maximum, resolution, in, stored;
    } cases[] = {
        {0, 10, 0, 12, 10},        {0, 10, 0, -3, 0},        {0, 1, 0.1, 0.37, 0.3},
        {0, 100, 5, 12, 10},       {0.35, 1, 0.1, 0.36, 0.3},  // quantum taken downward
        {-5, 5, 0, std::numeric_limits<double>::quiet_NaN(), -5},
        {-5, 5, 0, std::numeric_limits<double>::infinity(), 5},
        {-5, 5, 0, -std::numeric_limits<double>::infinity(), -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        ValueModel m = Make(_NONE, c.minimum, c.maximum);
        m.SetResolution(c.resolution);
        m.SetValue(c.in);
        EXPECT_NEAR(m.Value(), c.stored, 1e-12);
        EXPECT_FALSE(std::isnan(m.Value()));
    }
}

// Step 3 inside 0..10: from 9 an up step would reach 12, so it is refused and both value and text
// stay; from 2 a down step would reach -1, which is refused as well.
TEST(ValueModelStepping, RefusedAtTheLimits) {
    ValueModel m = Make(_NONE, 0, 10, 3);
    m.SetValue(9);
    EXPECT_FALSE(m.StepUp());
    EXPECT_DOUBLE_EQ(m.Value(), 9);
    EXPECT_EQ(m.Text(), "9");
    EXPECT_TRUE(m.StepDown());
    EXPECT_DOUBLE_EQ(m.Value(), 6);
    m.SetValue(2);
    EXPECT_FALSE(m.StepDown());
    EXPECT_TRUE(m.StepUp());
    EXPECT_DOUBLE_EQ(m.Value(), 5);
}

TEST(ValueModelStepping, WalksTheSequence) {
    ValueModel m = Make(_NONE, 1, 80);
    // With the range 1..80, the pattern 1, 2, 5 expands to 1 through 50.
    for (double p : {1, 2, 5}) m.InsertIntoSequence(p);
    m.SetUseSequencing(true);
    EXPECT_EQ(m.Sequence().Expanded(), (std::vector<double>{1, 2, 5, 10, 20, 50}));
    m.SetValue(5);
    EXPECT_TRUE(m.StepUp());
    EXPECT_DOUBLE_EQ(m.Value(), 10);
    m.SetValue(50);
    EXPECT_FALSE(m.StepUp());  // the candidate equals the current value
    // 75 is not in the list and nothing lies above it, so StepUp falls back to the last value, 50,
    // and StepDown from 50 goes to 20.
    m.SetFromText("75");
    EXPECT_TRUE(m.StepUp());  // none above 75: the last value
    EXPECT_DOUBLE_EQ(m.Value(), 50);
    EXPECT_TRUE(m.StepDown());
    EXPECT_DOUBLE_EQ(m.Value(), 20);
    m.SetValue(1);
    EXPECT_FALSE(m.StepDown());
}

// With sequencing on, an empty list refuses steps in both directions; ClearSequence makes the list
// empty again after an insert.
TEST(ValueModelStepping, EmptySequenceRefusesTheStep) {
    ValueModel m = Make(_NONE, 0, 10);
    m.SetUseSequencing(true);
    m.SetValue(3);
    EXPECT_FALSE(m.StepUp());
    EXPECT_FALSE(m.StepDown());
    m.InsertIntoSequence(2);
    m.ClearSequence();
    EXPECT_FALSE(m.StepUp());
    EXPECT_DOUBLE_EQ(m.Value(), 3);
}

}  // namespace
}  // namespace orvane::numeric
