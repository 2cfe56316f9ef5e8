#pragma once

#include <vector>

#include "sim_generator.h"

namespace orvane::sim {

// One spectral line at the analyzer's input.
struct Line {
    double frequencyHz;
    double powerMw;
};

// What reaches the analyzer: lines and a flat noise density.
struct Spectrum {
    std::vector<Line> lines;
    double noiseMwPerHz = 0.0;
};

// The device under test: gain and a memoryless complex nonlinearity acting on the
// complex envelope x (in sqrt(W)):
//   y = g x (1 + c3 |x|^2 + c5 |x|^4),
// |c3| = 1 / P(IIP3) and |c5| = 1 / P(IIP5)^2, so that two equal tones of power P
// each give third-order products 2 (P - IIP3) dB and fifth-order products
// 4 (P - IIP5) dB below a tone. The phases of c3 and c5 model AM/PM conversion.
// The envelope is oversampled so that fifth-order products of a full-band signal
// do not alias back onto it. Noise is added by the analyzer (noise density).
struct DutConfig {
    double gainDb = 0.0;
    double iip3Dbm = 15.0;
    double iip5Dbm = 30.0;
    double amPmDegrees = 10.0;  // phase of c3 (c5 gets twice this)
    double noiseDbmPerHz = -165.0;  // output noise density
    double frequencyShiftHz = 0.0;
    double tiltDbPerMhz = 0.0;  // linear gain slope across the band, from the carrier
    int oversampling = 8;
};

class SimDut {
public:
    explicit SimDut(DutConfig config = {}) : config_(config) {}
    const DutConfig& Config() const { return config_; }
    void SetConfig(const DutConfig& config) { config_ = config; }

    // The lines the device puts out for what the generator plays, with the
    // generator's reconstruction roll-off, sorted by frequency.
    std::vector<Line> Process(const SimGenerator::Output& input) const;

private:
    DutConfig config_;
};

}  // namespace orvane::sim
