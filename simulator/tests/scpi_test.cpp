/*
 * Checks the two SCPI front-end pieces on their own: HeaderMatches compares a command pattern with
 * a received header, and ScpiInput turns a byte stream into program messages. ScpiInput keeps
 * state between Add calls, so these tests feed messages in pieces, with and without END. That
 * shows blocks survive being split, and that a failed message does not carry over into the next
 * one.
 */
#include <gtest/gtest.h>

#include "scpi_header.h"
#include "scpi_input.h"

namespace orvane::sim {
namespace {

// In a pattern, the upper-case letters are the short form and the whole word is the long form. A
// header must use one or the other, bracketed nodes may be left out, and a numeric suffix must
// match, with no suffix meaning 1.
TEST(ScpiHeader, ShortLongOptionalAndSuffix) {
    struct Case {
        const char* pattern;
        const char* header;
        bool match;
    } cases[] = {
        {"[:SOURce]:FREQuency[:FIXed]", ":SOURce:FREQuency:FIXed", true},
        {"[:SOURce]:FREQuency[:FIXed]", "freq", true},
        {"[:SOURce]:FREQuency[:FIXed]", ":SOUR:FREQ:FIX", true},
        {"[:SOURce]:FREQuency[:FIXed]", ":SOURC:FREQ", false},  // neither short nor long
        {"CALCulate:MARKer1:Y?", "CALCulate:MARKer1:Y?", true},
        {"CALCulate:MARKer1:Y?", "calc:mark:y?", true},  // no suffix means 1
        {"CALCulate:MARKer1:Y?", "CALC:MARK2:Y?", false},
        {"CALCulate:MARKer1:Y?", "CALC:MARK1:Y", false},  // not a query
        {"*IDN?", "*idn?", true},
        {"*IDN?", "*IDN", false},
        {":MMEMory:DATa", ":MMEMory:DATa", true},
        {":MEMory:DATa:UNProtected", ":MEMory:DATa:UNProtected", true},
        {":MEMory:DATa:UNProtected", ":MMEMory:DATa", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.header);
        EXPECT_EQ(HeaderMatches(c.pattern, c.header), c.match);
    }
}

// Add appends finished messages to out; a message that is still incomplete stays inside in and
// comes out of a later call.
std::vector<ProgramMessage> Feed(ScpiInput& in, const std::string& bytes, bool end) {
    std::vector<ProgramMessage> out;
    in.Add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), end, out);
    return out;
}

TEST(ScpiInput, SplitsMessagesAndUnits) {
    ScpiInput in;
    // A semicolon separates units within a message, and a newline ends the message.
    auto m = Feed(in, ":SOURce:RADio:ARB:STATe ON;*OPC?\n:OUTP OFF\n", false);
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(m[0].units.size(), 2u);
    EXPECT_EQ(m[0].units[0].header, ":SOURce:RADio:ARB:STATe");
    EXPECT_EQ(m[0].units[0].params, std::vector<std::string>{"ON"});
    EXPECT_TRUE(m[0].units[1].IsQuery());
    // logText is the whole message without its newline, with both units together.
    EXPECT_EQ(m[0].logText, ":SOURce:RADio:ARB:STATe ON;*OPC?");
    EXPECT_EQ(m[1].logText, ":OUTP OFF");
}

TEST(ScpiInput, QuotedTextKeepsSeparators) {
    ScpiInput in;
    // Separators inside quotes belong to the text, and the quotes stay in the parameter.
    auto m = Feed(in, ":SOURce:RADio:ARB:SEQuence \"A;B\" ,\"WFM1:x\", 1,1,0\n", false);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].units[0].params,
              (std::vector<std::string>{"\"A;B\"", "\"WFM1:x\"", "1", "1", "0"}));
}

TEST(ScpiInput, BlocksMayHoldNewlinesAndArriveInPieces) {
    ScpiInput in;
    // "#210" announces 2 length digits, then a length of 10, so the newlines and the semicolon in
    // data are block bytes, not separators.
    std::string data = "ab\ncd\n;\"xy";  // 10 bytes
    EXPECT_TRUE(Feed(in, ":MMEMory:DATa \"WFM1:s\", #210", false).empty());
    EXPECT_TRUE(Feed(in, data.substr(0, 4), false).empty());
    // All 10 bytes have now arrived, but the message still needs its newline to end.
    EXPECT_TRUE(Feed(in, data.substr(4), false).empty());  // block complete, no newline yet
    auto m = Feed(in, "\n", false);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_TRUE(m[0].units[0].hasBlock);
    EXPECT_EQ(m[0].units[0].block, data);
    // The block bytes are left out of logText.
    EXPECT_EQ(m[0].logText, ":MMEMory:DATa \"WFM1:s\", #210");
}

TEST(ScpiInput, BlockCutShortByEndIsAnError) {
    ScpiInput in;
    // "#3800" announces 800 bytes, but only 3 arrive before END, so the message comes back with no
    // units and a -160 error.
    auto m = Feed(in, ":MMEMory:DATa \"WFM1:s\", #3800abc", true);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].units.empty());
    EXPECT_EQ(m[0].error, "-160,\"Block data error\"");
    // The next message parses normally.
    m = Feed(in, "*IDN?\n", false);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].units[0].header, "*IDN?");
}

TEST(ScpiInput, OversizedBlockIsRefusedWithoutKeepingIt) {
    ScpiInput in;
    // "#9999999999" announces 9 length digits, which is 999,999,999 bytes. Nothing is returned
    // until END, and the bytes in between are dropped rather than buffered.
    auto m = Feed(in, ":MMEMory:DATa \"WFM1:s\", #9999999999", false);
    EXPECT_TRUE(m.empty());
    m = Feed(in, std::string(1000, 'x'), true);  // dropped as it arrives, then END
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].error, "-223,\"Too much data\"");
    m = Feed(in, "*IDN?\n", false);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].units[0].header, "*IDN?");
}

}  // namespace
}  // namespace orvane::sim
