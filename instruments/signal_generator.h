#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Abstract vector signal generator. Until an instrument is identified the limits
// are the family's defaults; identification and I/O come with the driver proper.
class SignalGenerator {
public:
    virtual ~SignalGenerator() = default;

    const std::string& Model() const { return model_; }

    virtual double GetMaxFrequency() const = 0;      // Hz
    virtual double GetMinFrequency() const = 0;      // Hz
    virtual double GetMaxBandwidth() const = 0;      // Hz, modulation bandwidth
    virtual double GetMaxPower() const = 0;          // dBm
    virtual double GetMinPower() const = 0;          // dBm
    virtual double GetMaxSampleRate() const = 0;     // Hz
    virtual double GetSpareLimit() const = 0;
    virtual uint32_t GetMaxSwitchSamples() const = 0;
    virtual uint32_t GetMinWaveformLength() const = 0;  // samples
    virtual uint32_t GetMaxRepetitions() const = 0;
    virtual uint32_t GetMinRepetitions() const = 0;

protected:
    std::string model_;
};

}  // namespace orvane
