// The flat interface finds the simulated bench's instruments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "dravix/zef.h"
#include "orvisa_sim.h"

namespace {

TEST(FlatDetect, FindsTheBenchInstrumentsAndTheirLimits) {
    const std::string path = ::testing::TempDir() + "detect-bench.txt";
    std::ofstream(path) << "generator.options = RFE,BBA\nanalyzer.model = QA7043\n";
    ::setenv("ORVISA_SIMULATION", path.c_str(), 1);
    ASSERT_EQ(orvisa_sim_reset(), 0);
    ZefOpen();
    ZefNewFile();
    EXPECT_STREQ(ZefGetSGModel(), "");
    ZefIOConfig sg{}, sa{}, none{};
    sg.address.gpib.primary = 19;
    sa.address.gpib.primary = 18;
    none.address.gpib.primary = 7;
    EXPECT_TRUE(ZefDetectSG(&sg));
    EXPECT_TRUE(ZefDetectSA(&sa));
    EXPECT_FALSE(ZefDetectSG(&none));
    EXPECT_FALSE(ZefDetectSA(&sg));  // a generator is not an analyzer
    EXPECT_FALSE(ZefDetectSG(nullptr));
    EXPECT_STREQ(ZefGetSGModel(), "VG300C");
    EXPECT_STREQ(ZefGetSAModel(), "QA7043");
    // 6 GHz from the generator's option, 6.7 GHz from the analyzer: the overlap.
    EXPECT_EQ(ZefGetFrequencyMax(), 6e9);
    EXPECT_EQ(ZefGetFrequencyMin(), 250e3);
    ZefIOConfig* held = ZefGetSGIO();
    EXPECT_EQ(held->address.gpib.primary, 19);
    ZefFreeIOConfig(held);
    EXPECT_TRUE(ZefDetectSG(&sg));  // detection let its session go, so it opens again
    ZefClose();
    ::setenv("ORVISA_SIMULATION", "1", 1);
}

}  // namespace
