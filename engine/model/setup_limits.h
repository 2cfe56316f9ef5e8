#pragma once

#include <cstdint>

namespace orvane {

// The limits the signal model obeys: the overlap of both instruments' frequency
// ranges and the generator's figures. A value, refreshed by the engine whenever
// an instrument has been identified; the defaults are those of instruments not
// identified yet (generator 250 kHz .. 4 GHz, analyzer 1 kHz .. 50 GHz).
struct Limits {
    static constexpr double kMinSpacing = 1000.0;  // Hz
    static constexpr uint32_t kMaxTones = 1024;
    static constexpr uint16_t kMaxPhaseSets = 100;

    double maxFrequency = 4e9;       // Hz: the smaller of both instruments' maxima
    double minFrequency = 250e3;     // Hz: the larger of both instruments' minima
    double maxBandwidth = 100e6;     // Hz: the generator's modulation bandwidth
    double maxPower = 20.0;          // dBm
    double minPower = -135.0;        // dBm
    double maxSampleRate = 100e6;    // Hz
    uint32_t minSegmentLength = 60;  // samples
    uint32_t maxSwitchSamples = 524288;
    uint32_t maxRepetitions = 65535;
    uint32_t minRepetitions = 1;

    double MaxFrequency() const { return maxFrequency; }
    double MinFrequency() const { return minFrequency; }
    double MaxBandwidth() const { return maxBandwidth; }
    double MaxPower() const { return maxPower; }
    double MinPower() const { return minPower; }
    double MaxSampleRate() const { return maxSampleRate; }
    double MaxSpacing() const { return maxSampleRate / 2.0; }
    double MinSpacing() const { return kMinSpacing; }
    uint32_t MinSegmentLength() const { return minSegmentLength; }
    uint32_t MaxSwitchBlocks() const { return maxSwitchSamples / 2; }
    uint32_t MinSwitchBlocks() const { return 0; }
    uint32_t MaxRepetitions() const { return maxRepetitions; }
    uint32_t MinRepetitions() const { return minRepetitions; }
    uint32_t MaxTones() const { return kMaxTones; }
    uint16_t MaxPhaseSets() const { return kMaxPhaseSets; }

    bool operator==(const Limits&) const = default;
};

}  // namespace orvane
