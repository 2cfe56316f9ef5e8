/*
 * Checks the text form of instrument I/O settings. Each setting writes a first line and then a
 * line of its own fields, and reading in the same order restores them. A field that fails to parse
 * leaves the object as it was, and hosts are refused at 1024 characters. ReadWord skips whitespace
 * around words and gives up on a word longer than its limit.
 */
#include "io_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace orvane {
namespace {

TEST(IOConfigText, WritesAndReadsTheSetupFileForm) {
    std::ostringstream out;
    IOConfigGPIB(0, 19, 0).WriteTo(out);
    IOConfigTCPIP(0, "10.0.0.5").WriteTo(out);
    // Each setting writes 0 on its own line, then its fields: the GPIB setting's numbers share one
    // line separated by a space, and the LAN setting writes its host alone.
    EXPECT_EQ(out.str(), "0\n19 0\n0\n10.0.0.5\n");

    std::istringstream in(out.str());
    IOConfigGPIB g(9, 9, 9);
    IOConfigTCPIP t(9, "x");
    ASSERT_TRUE(g.ReadFrom(in));
    ASSERT_TRUE(t.ReadFrom(in));
    EXPECT_EQ(g.primary, 19);
    EXPECT_EQ(t.host, "10.0.0.5");

    std::istringstream bad("0\nnineteen 0\n");
    IOConfigGPIB unchanged(1, 2, 3);
    // The word "nineteen" fails the read, and primary keeps its 2, so no field is half-written
    // from a bad line.
    EXPECT_FALSE(unchanged.ReadFrom(bad));
    EXPECT_EQ(unchanged.primary, 2);
    std::istringstream tooLong("0\n" + std::string(1024, 'h') + "\n");
    // A host of 1024 characters is one past the 1023 the next test accepts, so the read fails.
    EXPECT_FALSE(t.ReadFrom(tooLong));
}

TEST(IOConfigText, HostsAreOneWordOfPrintableCharacters) {
    struct Case {
        std::string host;
        bool valid;
    } cases[] = {
        {"10.0.0.5", true},         {"sa.lab", true},  {std::string(1023, 'h'), true},
        {"", false},                {"lab gen", false}, {"gen\nanalyzer", false},
        {std::string(1024, 'h'), false}, {"tab\there", false}, {"bell\a", false},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters go into the trace, so the long cases do not flood a failure
        // message.
        SCOPED_TRACE(c.host.substr(0, 20));
        EXPECT_EQ(IOConfigTCPIP::ValidHost(c.host), c.valid);
    }
}

TEST(IOConfigText, AnEndlessWordIsNotReadWhole) {
    // A file of one endless word stops the read after the limit instead of
    // holding it all.
    std::istringstream in(std::string(1u << 20, 'x'));
    std::string word;
    EXPECT_FALSE(ReadWord(in, word, 64));
    EXPECT_LE(word.size(), 64u);
    std::istringstream two("  alpha\n beta");
    ASSERT_TRUE(ReadWord(two, word, 64));
    EXPECT_EQ(word, "alpha");
    ASSERT_TRUE(ReadWord(two, word, 64));
    EXPECT_EQ(word, "beta");
    EXPECT_FALSE(ReadWord(two, word, 64));
}

}  // namespace
}  // namespace orvane
