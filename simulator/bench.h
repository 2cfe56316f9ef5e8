#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim_analyzer.h"
#include "sim_dut.h"
#include "sim_generator.h"

namespace orvane::sim {

// A whole simulated bench: generator -> device under test -> analyzer, with the
// resource names each instrument answers to.
//
// Description file: "key = value" lines, '#' starts a comment. Keys:
//   generator.address, generator.serial (an ASRL alias), generator.model,
//   generator.firmware, generator.options, generator.memory_bytes,
//   analyzer.address, analyzer.model, analyzer.firmware, analyzer.noise_dbm_hz,
//   analyzer.measurement_noise_db, analyzer.seed,
//   dut.gain_db, dut.iip3_dbm, dut.iip5_dbm, dut.am_pm_deg, dut.noise_dbm_hz,
//   dut.frequency_shift_hz, dut.tilt_db_per_mhz, dut.oversampling,
//   <generator|analyzer>.fault.no_answer / .drop_after / .drop_after_bytes /
//   .garbage / .identity
struct BenchDescription {
    std::string generatorAddress = "GPIB0::19::INSTR";
    std::string generatorSerial;
    std::string analyzerAddress = "GPIB0::18::INSTR";
    SimGenerator::Config generator;
    SimAnalyzer::Config analyzer;
    DutConfig dut;
    Faults generatorFaults, analyzerFaults;

    // Applies one "key = value" setting; false with `error` naming the problem.
    bool Set(const std::string& key, const std::string& value, std::string& error);
};

class Bench {
public:
    using Description = BenchDescription;

    explicit Bench(Description description = {});

    // Reads a description file; false with the reason (file, line, key).
    static bool Load(const std::string& path, Description& out, std::string& error);

    // The instrument at a resource name (case-insensitive), or null.
    SimInstrument* Find(const std::string& resource);
    SimGenerator& Generator() { return *generator_; }
    SimAnalyzer& Analyzer() { return *analyzer_; }
    const Description& GetDescription() const { return description_; }
    void SetDut(const DutConfig& dut);

    // What the analyzer sees now (cached until the generator or the device changes).
    std::shared_ptr<const Spectrum> AnalyzerInput();
    // Device computations so far (each costs transforms of the played segments).
    int DeviceRuns() const;

private:
    Description description_;
    std::unique_ptr<SimGenerator> generator_;
    std::unique_ptr<SimAnalyzer> analyzer_;
    mutable std::mutex deviceMutex_;
    SimDut dut_;
    uint64_t dutVersion_ = 1;
    uint64_t cachedKey_ = 0;
    std::shared_ptr<const Spectrum> cached_;
    int deviceRuns_ = 0;
};

}  // namespace orvane::sim
