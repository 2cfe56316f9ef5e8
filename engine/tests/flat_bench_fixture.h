#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dravix/zef.h"
#include "event_recorder.h"
#include "orvisa_sim.h"
#include "sim_inspect.h"

namespace orvane::testing {

// A client of the flat interface on the default simulated bench.
class FlatBench : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVISA_SIMULATION", "1", 1);
        ASSERT_EQ(orvisa_sim_reset(), 0);
        ZefOpen();
        ZefNewFile();
        events().Reset();
    }
    void TearDown() override { ZefClose(); }

    static EventRecorder& events() { return EventRecorder::Instance(); }
    static std::string State(const std::string& key) { return orvisa::testing::SimState(key); }
    static std::vector<std::string> Log(const char* resource) { return orvisa::testing::SimLog(resource); }
    static bool Contains(const std::vector<std::string>& log, const std::string& text) {
        for (const std::string& s : log)
            if (s == text) return true;
        return false;
    }
    static void SetGpib(bool generator, int16_t address) {
        ZefIOConfig c{};
        c.kind = ZefIOGPIB;
        c.address.gpib.primary = address;
        if (generator)
            ZefSetSGIO(&c);
        else
            ZefSetSAIO(&c);
    }
    // Starts an operation once the previous one has let go, and waits for its
    // Complete event.
    int32_t Run(int32_t (*start)(ZefCallback)) {
        EXPECT_TRUE(ZefWaitForOperation(60000));
        const int32_t status = start(EventRecorder::Callback);
        EXPECT_TRUE(events().WaitComplete());
        return status;
    }
    // The validation, once the previous operation has let go.
    static int32_t Validate(bool needAnalyzer) {
        EXPECT_TRUE(ZefWaitForOperation(60000));
        return ZefValidateSetup(needAnalyzer);
    }
};

inline const char* kGenerator = "GPIB0::19::INSTR";
inline const char* kAnalyzer = "GPIB0::18::INSTR";

}  // namespace orvane::testing
