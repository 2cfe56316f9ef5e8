#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

class SignalManager;
class Waveform;

// CCDF of the instantaneous power: point j is the fraction of samples whose power
// is at least j * 0.1 dB above the average power, for 0 .. 15 dB.
class CCDFCurve {
public:
    static constexpr uint32_t kPoints = 151;
    static constexpr double kIncrement = 0.1;  // dB
    static constexpr uint32_t kWorkingLength = 16384;  // samples

    CCDFCurve() : points_(kPoints, 0.0) {}
    virtual ~CCDFCurve() = default;

    void Compute(const Waveform& waveform);
    void Clear() { points_.assign(kPoints, 0.0); }
    uint32_t Length() const { return kPoints; }
    double Point(uint32_t j) const { return j < kPoints ? points_[j] : 0.0; }

private:
    std::vector<double> points_;
};

// The curve of phase set `set` (1-based), or of all sets one after the other
// (-1), synthesised without canceling tones on a grid of kWorkingLength samples
// in all. False (curve unchanged) for any other set number.
bool CalculateCCDF(const SignalManager& model, int16_t set, CCDFCurve& curve);

}  // namespace orvane
