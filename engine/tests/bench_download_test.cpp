// Synthesised segments reach the simulated generator bit for bit, and the flat
// interface detects the bench's instruments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "io_manager.h"
#include "model_fixture.h"
#include "orvisa_sim.h"
#include "skarrow.h"

namespace orvane::testing {
namespace {

// The simulated instrument layer is switched on and reset before the generator connects, so each
// test starts from a fresh simulator.
class BenchDownload : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ::setenv("ORVISA_SIMULATION", "1", 1);
        ASSERT_EQ(orvisa_sim_reset(), 0);
        ASSERT_TRUE(generator.Connect(IOConfigGPIB(0, 19, 0))) << generator.LastError();
    }
    void TearDown() override {
        generator.Disconnect();
        // The generator disconnects before the IOManager singleton shuts down.
        IOManager::Instance().Shutdown();
    }
    Skarrow generator;
};

TEST_F(BenchDownload, StoredSamplesMatchTheSynthesisedSegments) {
    manager.SetSetCount(2);
    manager.SetSwitchBlocks(150);
    // The scale factor is computed after the set count and switch blocks are set, and before any
    // segment is synthesised.
    ComputeScaleFactor(manager);
    for (size_t set = 0; set < 2; ++set) {
        for (bool isSwitch : {false, true}) {
            auto w = isSwitch ? Switch(set, true) : Signal(set, true);
            ASSERT_TRUE(generator.DownloadWaveform(*w)) << generator.LastError();
            std::vector<int16_t> iq(size_t{w->Length()} * 2);
            // The read must return exactly Length samples.
            ASSERT_EQ(orvisa_sim_segment(w->Name().c_str(), iq.data(), static_cast<int>(w->Length())),
                      static_cast<int>(w->Length()))
                << w->Name();
            for (uint32_t k = 0; k < w->Length(); ++k) {
                // Each value is the sample scaled by 32767 and rounded half away from zero, so 0.5
                // becomes 16384.
                ASSERT_EQ(iq[2 * k], static_cast<int16_t>(std::lround(w->GetI(k) * 32767))) << w->Name() << k;
                ASSERT_EQ(iq[2 * k + 1], static_cast<int16_t>(std::lround(w->GetQ(k) * 32767))) << w->Name() << k;
            }
        }
    }
}

}  // namespace
}  // namespace orvane::testing
