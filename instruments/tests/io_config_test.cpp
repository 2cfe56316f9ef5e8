#include "io_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace orvane {
namespace {

ZefIOConfig Gpib(int32_t kind, int16_t board, int16_t primary, int16_t secondary) {
    ZefIOConfig r{};
    r.kind = kind;
    r.address.gpib.board = board;
    r.address.gpib.primary = primary;
    r.address.gpib.secondary = secondary;
    return r;
}

TEST(IOConfigRecords, KindOneIsLanAndEverythingElseGpib) {
    for (int32_t kind : {0, 7, -1, 2}) {
        SCOPED_TRACE(kind);
        const auto c = ConfigFromRecord(Gpib(kind, 1, 19, -3));
        ASSERT_EQ(c->Kind(), IOConfig::kGpib);
        const auto& g = static_cast<const IOConfigGPIB&>(*c);
        EXPECT_EQ(g.board, 1);
        EXPECT_EQ(g.primary, 19);
        EXPECT_EQ(g.secondary, -3);  // sign-extended
    }
    ZefIOConfig lan{};
    lan.kind = ZefIOLAN;
    std::strcpy(lan.address.host, "10.0.0.5");
    const auto c = ConfigFromRecord(lan);
    ASSERT_EQ(c->Kind(), IOConfig::kLan);
    EXPECT_EQ(static_cast<const IOConfigTCPIP&>(*c).host, "10.0.0.5");
    EXPECT_EQ(static_cast<const IOConfigTCPIP&>(*c).board, 0);
}

TEST(IOConfigRecords, RoundTrip) {
    ZefIOConfig r;
    ASSERT_TRUE(ConfigToRecord(IOConfigGPIB(0, 18, 5), r));
    EXPECT_EQ(r.kind, ZefIOGPIB);
    EXPECT_EQ(r.address.gpib.primary, 18);
    EXPECT_EQ(r.address.gpib.secondary, 5);
    ASSERT_TRUE(ConfigToRecord(IOConfigTCPIP(0, "sa.lab"), r));
    EXPECT_EQ(r.kind, ZefIOLAN);
    EXPECT_STREQ(r.address.host, "sa.lab");
    EXPECT_FALSE(ConfigToRecord(IOConfigRS232(1, 9600, 0), r));
}

TEST(IOConfigRecords, HostLengthIsBoundedByTheRecord) {
    ZefIOConfig lan{};
    lan.kind = ZefIOLAN;
    std::memset(lan.address.host, 'h', sizeof lan.address.host - 1);
    const auto longest = ConfigFromRecord(lan);  // 1023 characters and the terminator
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(static_cast<const IOConfigTCPIP&>(*longest).host.size(), 1023u);
    ZefIOConfig back;
    EXPECT_TRUE(ConfigToRecord(*longest, back));

    std::memset(lan.address.host, 'h', sizeof lan.address.host);  // no terminator
    EXPECT_EQ(ConfigFromRecord(lan), nullptr);
    EXPECT_FALSE(ConfigToRecord(IOConfigTCPIP(0, std::string(1024, 'h')), back));
}

TEST(IOConfigText, WritesAndReadsTheSetupFileForm) {
    std::ostringstream out;
    IOConfigGPIB(0, 19, 0).WriteTo(out);
    IOConfigTCPIP(0, "10.0.0.5").WriteTo(out);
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
    EXPECT_FALSE(unchanged.ReadFrom(bad));
    EXPECT_EQ(unchanged.primary, 2);
    std::istringstream tooLong("0\n" + std::string(1024, 'h') + "\n");
    EXPECT_FALSE(t.ReadFrom(tooLong));
}

}  // namespace
}  // namespace orvane
