#pragma once

#include "signal_generator.h"

namespace orvane {

// Driver for the VG200C / VG300C / VG300D generator family.
class Skarrow : public SignalGenerator {
public:
    // Segments longer than this are streamed in pieces rather than built whole.
    static constexpr uint32_t kStreamAbove = 2097152;  // samples
    static constexpr uint32_t kPieceSamples = 1048576;
    static constexpr uint32_t kPieceMarkerBytes = 1048576;
    // I/Q samples go out in pieces of this many (one VXI-11 call each), converted
    // on a helper thread up to kPiecesAhead pieces ahead of the one being sent.
    static constexpr uint32_t kPipelineSamples = 262144;
    static constexpr uint32_t kPiecesAhead = 2;

    bool HasArb() const override;
    [[nodiscard]] bool WaveformFits(const Waveform& w) override;
    [[nodiscard]] bool DownloadWaveform(const Waveform& w) override;
    [[nodiscard]] bool SetBasebandFilter(double bandwidthHz) override;
    [[nodiscard]] bool SetRmsScaling(double percent) override;
    void UpdateFrequencyRange() override;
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
    void AddSequenceEntry(const std::string& name, int repetitions, bool marker1, bool marker2) override;

    // One sample as the ARB takes it: value * 32767 rounded half away from zero,
    // clamped to the 16-bit range.
    static int16_t ToSample(double value);
    // n samples as the ARB's I/Q block holds them: I high byte, I low byte, Q high
    // byte, Q low byte per sample (big-endian two's complement, ToSample each).
    static void PackSamples(const double* i, const double* q, size_t n, uint8_t* out);
    // "#<digits><count>": an IEEE 488.2 definite-length block header.
    static std::string BlockHeader(uint64_t bytes);

protected:
    bool KnowsModel(const std::string& model) const override;
    std::string MinimumUnprotectedRevision(const std::string& model) const override;

private:
    [[nodiscard]] bool SendBlock(const std::string& header, const uint8_t* data, size_t count);
    [[nodiscard]] bool Write(const uint8_t* data, size_t count);
    [[nodiscard]] bool SendSampleBlock(const std::string& header, const Waveform& w);

    double maxFrequency_ = 4e9;
    double minFrequency_ = 250e3;
};

}  // namespace orvane
