#pragma once

#include <string>

namespace orvane {

// Abstract spectrum analyzer. Until an instrument is identified the limits are
// the family's defaults; identification and I/O come with the driver proper.
class SpectrumAnalyzer {
public:
    virtual ~SpectrumAnalyzer() = default;

    const std::string& Model() const { return model_; }

    virtual double GetMaxFrequency() const = 0;  // Hz
    virtual double GetMinFrequency() const = 0;  // Hz

protected:
    std::string model_;
};

}  // namespace orvane
