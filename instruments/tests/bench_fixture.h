/*
 * Points liborvisa's simulated bench at each test through the ORVISA_SIMULATION variable. The
 * value is "1" for the default bench, or a temporary file of key = value lines, and the simulator
 * is then reset so it takes the new bench. Sessions held by IOManager are shut down before every
 * bench switch and at teardown. Log() and State() read back the commands a resource received and
 * the values the simulated instruments hold.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "io_config.h"
#include "io_manager.h"
#include "orvisa_sim.h"
#include "sim_inspect.h"

namespace orvane::testing {

inline const char* kGeneratorResource = "GPIB0::19::INSTR";
inline const char* kAnalyzerResource = "GPIB0::18::INSTR";

// Drivers against the simulated bench inside liborvisa, through the real session
// layer. A case may describe its own bench with "key = value" lines.
class BenchTest : public ::testing::Test {
protected:
    void SetUp() override { UseBench(""); }
    void TearDown() override {
        IOManager::Instance().Shutdown();
        ::unsetenv("ORVISA_SIMULATION");
    }

    void UseBench(const std::string& description) {
        IOManager::Instance().Shutdown();
        if (description.empty()) {
            ::setenv("ORVISA_SIMULATION", "1", 1);
        } else {
            // The process id keeps test processes running at the same time from writing the same
            // file.
            const std::string path = ::testing::TempDir() + "bench-" + std::to_string(::getpid()) + ".txt";
            std::ofstream(path) << description;
            ::setenv("ORVISA_SIMULATION", path.c_str(), 1);
        }
        // A failed ASSERT here returns only from UseBench; the calling test carries on.
        ASSERT_EQ(orvisa_sim_reset(), 0) << orvisa_sim_error();
    }

    static std::vector<std::string> Log(const char* resource) { return orvisa::testing::SimLog(resource); }
    static std::string State(const std::string& key) { return orvisa::testing::SimState(key); }

    IOConfigGPIB generatorConfig{0, 19, 0};
    IOConfigGPIB analyzerConfig{0, 18, 0};
};

}  // namespace orvane::testing
