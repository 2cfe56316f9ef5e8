#pragma once

#include "spectrum_analyzer.h"

namespace orvane {

// Driver for the QA704x analyzer family.
class ScpiSA : public SpectrumAnalyzer {
public:
    double GetMaxFrequency() const override { return maxFrequency_; }
    double GetMinFrequency() const override { return 1000.0; }

protected:
    double maxFrequency_ = 50e9;
};

}  // namespace orvane
