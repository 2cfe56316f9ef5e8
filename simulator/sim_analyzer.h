#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sim_dut.h"
#include "sim_instrument.h"

namespace orvane::sim {

// A swept spectrum analyzer. A sweep takes in the lines at its input; the marker
// then reads the power of the lines within the resolution bandwidth round it,
// plus the noise in that bandwidth, with a little seeded measurement noise.
class SimAnalyzer : public SimInstrument {
public:
    struct Config {
        std::string model = "QA7040";
        std::string firmware = "A.10.01";
        double noiseDbmPerHz = -155.0;  // displayed average noise level at 0 dB attenuation
        double measurementNoiseDb = 0.05;  // standard deviation of one reading
        uint32_t seed = 1;
    };
    // Where the input comes from: the device's output for what the generator plays.
    using Input = std::function<std::shared_ptr<const Spectrum>()>;

    struct Settings {
        double center = 13.25e9, span = 26.5e9, sweepTime = 0.1, rbw = 3e6, vbw = 3e6, refLevel = 0;
        int attenuation = 10;
        bool averaging = false, continuous = true, display = true, autoAlign = true;
        int averages = 100;
        std::string detector = "NORM", trigger = "IMM", sweepType = "AUTO";
        double fftSpanRatio = 0;
        double markerX = 13.25e9;
        bool markerOn = false, delta = false;
        double deltaRefX = 0, deltaRefLevel = 0;
    };

    SimAnalyzer(Config config, Input input);

    Settings GetSettings() const;
    int Sweeps() const;
    std::vector<std::string> StateFiles() const;

private:
    std::string Identity() const override;
    void Reset() override;
    void AddCommands();
    void Sweep();
    double LevelAt(double frequency);  // dBm from the last sweep

    Config config_;
    Input input_;
    Settings settings_;
    std::vector<Line> trace_;  // lines of the last sweep within its span
    double inputNoiseMwPerHz_ = 0.0;
    bool swept_ = false;
    int sweeps_ = 0;
    std::mt19937 random_;
    std::map<std::string, Settings> drive_;  // state files on C:, by upper-case name
};

}  // namespace orvane::sim
