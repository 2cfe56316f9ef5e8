/*
 * Answers the signal model's limits from the two bound drivers: the frequency range is the overlap
 * of both instruments' ranges, and every other limit here comes from the generator alone, with
 * spacing and switch blocks halved.
 */
#include "engine_limits.h"

#include <algorithm>

#include "signal_generator.h"
#include "spectrum_analyzer.h"

namespace orvane {

double Limits::MaxFrequency() const {
    return std::min(generator_->GetMaxFrequency(), analyzer_->GetMaxFrequency());
}
double Limits::MinFrequency() const {
    return std::max(generator_->GetMinFrequency(), analyzer_->GetMinFrequency());
}
double Limits::MaxBandwidth() const { return generator_->GetMaxBandwidth(); }
double Limits::MaxPower() const { return generator_->GetMaxPower(); }
double Limits::MinPower() const { return generator_->GetMinPower(); }
double Limits::MaxSampleRate() const { return generator_->GetMaxSampleRate(); }
double Limits::MaxSpacing() const { return generator_->GetMaxSampleRate() / 2.0; }
uint32_t Limits::MinSegmentLength() const { return generator_->GetMinWaveformLength(); }
// A block is 2 samples, so 1000 switch samples give 500 blocks, and an odd count rounds down.
uint32_t Limits::MaxSwitchBlocks() const { return generator_->GetMaxSwitchSamples() / 2; }
uint32_t Limits::MaxRepetitions() const { return generator_->GetMaxRepetitions(); }
uint32_t Limits::MinRepetitions() const { return generator_->GetMinRepetitions(); }

}  // namespace orvane
