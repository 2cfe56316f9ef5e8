#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyzer_settings.h"
#include "band.h"
#include "ccdf_curve.h"
#include "engine_limits.h"
#include "multitone_signal.h"
#include "waveform.h"

namespace orvane {

// The multitone setup every operation works on, with the values derived from it
// (sample rate, segment length, bin step, scale factor). Setters never fail: they
// clamp where the model says so and keep the derived state consistent at once.
class SignalManager {
public:
    enum Distribution : int32_t { kConstant = 0, kRandom = 1, kParabolic = 2 };
    static constexpr double kStaleScale = 1.0;  // ScaleFactor value meaning "compute again"

    explicit SignalManager(const Limits& limits);
    virtual ~SignalManager() = default;
    SignalManager(const SignalManager&) = delete;
    SignalManager& operator=(const SignalManager&) = delete;

    // Defaults of a new setup: 8 tones, one phase set, 1 MHz spacing, no bands.
    void NewFile();

    // --- tones and phases
    void SetToneCount(uint32_t n);
    uint32_t ToneCount() const { return toneCount_; }
    void SetToneSpacing(double hz);
    double ToneSpacing() const { return toneSpacing_; }
    void SetHideCarrier(bool on);
    bool HideCarrier() const { return hideCarrier_; }
    void SetPhaseDistribution(int32_t d);
    int32_t PhaseDistribution() const { return phaseDistribution_; }
    void SetPhaseValue(double degrees);
    double PhaseValue() const { return phaseValue_; }
    void SetPhaseSeed(int32_t seed);
    int32_t PhaseSeed() const { return phaseSeed_; }

    // --- tone table (tone positions are 0-based, sets 0-based)
    void SetToneEnable(uint32_t first, uint32_t last, bool on);
    bool GetToneEnable(uint32_t tone) const;
    double GetToneFrequency(uint32_t tone) const;  // Hz offset from the carrier
    void SetTonePower(uint32_t tone, double db);
    double GetTonePower(uint32_t tone) const;  // nominal power of the first set
    void SetTonePhase(uint32_t tone, uint16_t set, double degrees);
    double GetTonePhase(uint32_t tone, uint16_t set) const;
    // Index of tone position i of n tones: 2i - n + 1, moved up by one when the
    // count is even and a carrier tone is forced.
    static int32_t ToneIndex(uint32_t position, uint32_t count, bool hideCarrier);

    // --- phase sets and sequence
    void SetSetCount(uint16_t k);
    uint16_t SetCount() const { return setCount_; }
    const Signal* PhaseSet(size_t s) const { return s < sets_.size() ? sets_[s].get() : nullptr; }
    Signal* PhaseSet(size_t s) { return s < sets_.size() ? sets_[s].get() : nullptr; }
    void SetSignalRepetitions(uint32_t n) { signalRepetitions_ = n; }
    uint32_t SignalRepetitions() const { return signalRepetitions_; }
    double SignalRepetitionTime() const;  // seconds of one signal segment
    void SetSwitchBlocks(uint32_t n);
    uint32_t SwitchBlocks() const { return switchBlocks_; }
    double SwitchBlockTime() const;  // seconds of one block of 2 samples

    // --- markers (samples)
    void SetMarkerLength(uint32_t n);
    uint32_t MarkerLength() const { return markerLength_; }
    void SetMarkerStart(uint32_t n);
    uint32_t MarkerStart() const { return markerStart_; }
    uint32_t MarkerMax() const { return fftSize_; }
    double MarkerSampleTime() const;

    // --- carrier
    void SetFrequency(double hz);
    double Frequency() const { return frequency_; }
    void SetPower(double dbm);
    double Power() const { return power_; }
    void SetOffsetPower(double db);
    double OffsetPower() const { return offsetPower_; }
    void SetWaveformName(const std::string& name);
    const std::string& WaveformName() const { return waveformName_; }

    // --- derived sizing
    double SampleRate() const { return sampleRate_; }
    uint32_t FftSize() const { return fftSize_; }
    uint16_t BinStep() const { return binStep_; }
    double ScaleFactor() const { return scaleFactor_; }
    void MarkScaleStale() { scaleFactor_ = kStaleScale; }

    // --- analyzer settings
    AnalyzerSettings& Analyzer() { return analyzer_; }
    const AnalyzerSettings& Analyzer() const { return analyzer_; }
    void SetAnalyzerAutoMode(bool on);
    // Span, RBW and VBW range: 100 Hz .. spacing / 4; attenuation trunc(power + 10) .. 70.
    double AnalyzerBandwidthMax() const { return toneSpacing_ * 0.25; }
    int16_t AnalyzerAttenuationMin() const;
    // Derives the analyzer settings from the setup when automatic mode is on.
    void ApplyAutoAnalyzerSettings();

    // --- bands
    std::vector<std::unique_ptr<Band>>& Bands() { return bands_; }
    const std::vector<std::unique_ptr<Band>>& Bands() const { return bands_; }
    // Appends a band (offsets from the carrier in Hz, level in dBc) and gives it
    // its product positions; false when the band list is full.
    bool AddBand(double start, double stop, double level);
    // Removes band i (positions it held go back to other bands); false for an
    // invalid index.
    bool RemoveBand(size_t i);
    // Remove and add again: the band moves to the end and loses its corrections.
    bool EditBand(size_t i, double start, double stop, double level);
    void SetFlatten(bool on) { flatten_ = on; }
    bool Flatten() const { return flatten_; }
    // Discards every canceling tone, then places the bands' products again.
    void RecomputeProducts();
    // Canceling tones of phase set s, band by band, ascending product index.
    std::vector<CancelingTone*> CollectCancelingTones(size_t s) const;

    // --- validation support
    // Power into the generator's range, spacing to its maximum, re-size.
    void ClampToLimits();
    // 0, or 3 (carrier out of range), 4 (bandwidth exceeded), 5 (no 0 dB tone).
    int CheckSetup() const;
    // First enabled tone of the first set at exactly 0 dB nominal power.
    const SignalTone* ReferenceTone() const;
    double OccupiedBandwidth() const;  // Hz, twice the largest offset of tones and bands

    // --- synthesis
    std::unique_ptr<Waveform> SynthesizeSignal(size_t set, bool withCanceling) const;
    std::unique_ptr<Waveform> SynthesizeSwitch(size_t set, bool withCanceling) const;
    // Amplitude of a tone of `power` dB at `index`, lifted by the inverse of the
    // sinc roll-off of the generator's reconstruction.
    double ToneAmplitude(double power, int32_t index) const;
    // Scales the largest I or Q value of any segment to 0.8; only when stale.
    void ComputeScaleFactor();
    std::string SegmentName(size_t set, bool isSwitch) const;
    std::string SequenceName() const { return waveformName_ + "_Sequence"; }
    uint32_t SwitchLength() const;  // samples of one switch segment

    // --- CCDF (set is 1-based, or -1 for all sets in turn)
    void CalculateCCDF(int16_t set);
    const CCDFCurve& CCDF() const { return ccdf_; }

    const Limits& GetLimits() const { return limits_; }

private:
    friend class SetupFile;

    void Resize();
    void ClampMarkers();
    void RebuildPhaseSets();
    void ApplyPhaseDistribution(size_t first, size_t last);
    void ReindexTones();
    void UpdateProducts();
    double LargestCrestFactorDb() const;
    void AddTransition(Waveform& w, const std::vector<double>& fade, const Tone& a, const Tone& b) const;

    std::vector<std::unique_ptr<Signal>> sets_;
    double scaleFactor_ = kStaleScale;
    uint32_t toneCount_ = 5;
    uint16_t setCount_ = 1;
    double toneSpacing_ = 1e6;
    bool hideCarrier_ = true;
    int32_t phaseDistribution_ = kRandom;
    double phaseValue_ = 0.0;
    int32_t phaseSeed_ = 0;
    uint32_t signalRepetitions_ = 1000;
    uint32_t switchBlocks_ = 1000;
    uint32_t markerLength_ = 0;
    uint32_t markerStart_ = 0;
    double frequency_ = 1e9;
    double power_ = 0.0;
    double offsetPower_ = 0.0;
    double sampleRate_ = 10e6;
    uint32_t fftSize_ = 100;
    uint16_t binStep_ = 1;
    std::string waveformName_ = "Multitone";
    std::vector<std::unique_ptr<Band>> bands_;
    bool flatten_ = false;
    AnalyzerSettings analyzer_;
    const Limits& limits_;
    CCDFCurve ccdf_;
};

}  // namespace orvane
