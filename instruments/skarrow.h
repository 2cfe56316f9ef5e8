#pragma once

#include "signal_generator.h"

namespace orvane {

// Driver for the VG200C / VG300C / VG300D generator family.
class Skarrow : public SignalGenerator {
public:
    double GetMaxFrequency() const override { return maxFrequency_; }
    double GetMinFrequency() const override { return minFrequency_; }
    double GetMaxBandwidth() const override { return 100e6; }
    double GetMaxPower() const override { return 20.0; }
    double GetMinPower() const override { return -135.0; }
    double GetMaxSampleRate() const override { return 100e6; }
    double GetSpareLimit() const override { return 1.0; }
    uint32_t GetMaxSwitchSamples() const override { return 524288; }
    uint32_t GetMinWaveformLength() const override { return 60; }
    uint32_t GetMaxRepetitions() const override { return 65535; }
    uint32_t GetMinRepetitions() const override { return 1; }

protected:
    double maxFrequency_ = 4e9;
    double minFrequency_ = 250e3;
};

}  // namespace orvane
