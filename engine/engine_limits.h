#pragma once

#include <cstdint>

namespace orvane {

class SignalGenerator;
class SpectrumAnalyzer;

// The limits the signal model obeys, read from both instrument drivers.
class Limits {
public:
    static constexpr double kMinSpacing = 1000.0;  // Hz
    static constexpr uint32_t kMaxTones = 1024;
    static constexpr uint16_t kMaxPhaseSets = 100;

    Limits(const SignalGenerator& generator, const SpectrumAnalyzer& analyzer)
        : generator_(&generator), analyzer_(&analyzer) {}
    virtual ~Limits() = default;

    void Bind(const SignalGenerator& generator, const SpectrumAnalyzer& analyzer) {
        generator_ = &generator;
        analyzer_ = &analyzer;
    }

    double MaxFrequency() const;  // Hz: the smaller of both instruments' maxima
    double MinFrequency() const;  // Hz: the larger of both instruments' minima
    double MaxBandwidth() const;
    double MaxPower() const;  // dBm
    double MinPower() const;
    double MaxSampleRate() const;
    double MaxSpacing() const;  // half the maximum sample rate
    double MinSpacing() const { return kMinSpacing; }
    uint32_t MinSegmentLength() const;
    uint32_t MaxSwitchBlocks() const;  // half the generator's switch samples
    uint32_t MinSwitchBlocks() const { return 0; }
    uint32_t MaxRepetitions() const;
    uint32_t MinRepetitions() const;
    uint32_t MaxTones() const { return kMaxTones; }
    uint16_t MaxPhaseSets() const { return kMaxPhaseSets; }

private:
    const SignalGenerator* generator_;
    const SpectrumAnalyzer* analyzer_;
};

}  // namespace orvane
