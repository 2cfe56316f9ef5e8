#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analyzer_settings.h"
#include "band.h"
#include "setup_check.h"
#include "setup_limits.h"
#include "multitone_signal.h"

namespace orvane {

class SignalManager;

// What a setup file restores: the settings, every phase set's tone table, and
// the bands with the canceling tones the file holds per product position. The
// manager derives everything else (segment sizing, product positions) itself.
struct SetupState {
    struct BandState {
        double start = 0, stop = 0, level = 0;
        std::map<int32_t, Band::Tones> products;  // the file's tones, one per phase set
    };

    uint32_t toneCount = 0;
    uint16_t setCount = 0;
    double toneSpacing = 0;
    bool hideCarrier = false;
    int32_t phaseDistribution = 0;
    double phaseValue = 0;
    int32_t phaseSeed = 0;
    uint32_t signalRepetitions = 0, switchBlocks = 0, markerLength = 0, markerStart = 0;
    double frequency = 0, power = 0;
    std::string waveformName;
    bool flatten = false;
    std::vector<Signal> sets;
    std::vector<BandState> bands;
    AnalyzerSettings analyzer;
    double offsetPower = 0;
};

// The multitone setup every operation works on, with the segment sizing derived
// from it (sample rate, segment length, bin step) and the scale factor's cache.
// Setters never fail: they clamp where the model says so, refuse values the model
// cannot hold (a spacing that cannot be sized, a power or frequency that is not a
// number), and keep the derived state consistent at once. A value: an operation
// works on its own copy while the caller goes on editing.
class SignalManager {
public:
    enum Distribution : int32_t { kConstant = 0, kRandom = 1, kParabolic = 2 };
    static constexpr double kStaleScale = 1.0;  // ScaleFactor value meaning "compute again"
    // Canceling tones (product positions x phase sets) the bands may hold in all.
    static constexpr size_t kMaxCancelingTones = size_t{1} << 21;
    // Longest signal segment the sizing accepts (samples): spacings finer than
    // about 48 Hz at 100 MHz cannot be sized and are refused.
    static constexpr uint32_t kMaxSegmentLength = uint32_t{1} << 22;

    // The crest factor (dB) of the signal segments without canceling tones; the
    // synthesis layer provides it for the automatic analyzer settings.
    using CrestFactorSource = std::function<double(const SignalManager&)>;

    explicit SignalManager(const Limits& limits = {});
    virtual ~SignalManager() = default;
    SignalManager(const SignalManager&) = default;
    SignalManager& operator=(const SignalManager&) = default;

    void SetLimits(const Limits& limits);
    const Limits& GetLimits() const { return limits_; }
    void SetCrestFactorSource(CrestFactorSource source) { crestFactor_ = std::move(source); }

    // Defaults of a new setup: 8 tones, one phase set, 1 MHz spacing, no bands.
    void NewFile();
    // Replaces the whole setup with a file's; false (and nothing changed) when the
    // state is not one this model can hold, with `why` naming the problem.
    bool Restore(SetupState state, std::string& why);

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
    // 1 .. 100 sets; other counts are refused.
    void SetSetCount(uint16_t k);
    uint16_t SetCount() const { return setCount_; }
    const Signal* PhaseSet(size_t s) const { return s < sets_.size() ? &sets_[s] : nullptr; }
    Signal* PhaseSet(size_t s) { return s < sets_.size() ? &sets_[s] : nullptr; }
    void SetSignalRepetitions(uint32_t n) { signalRepetitions_ = n; }
    uint32_t SignalRepetitions() const { return signalRepetitions_; }
    double SignalRepetitionTime() const;  // seconds of one signal segment
    void SetSwitchBlocks(uint32_t n);
    uint32_t SwitchBlocks() const { return switchBlocks_; }
    double SwitchBlockTime() const;  // seconds of one block of 2 samples
    uint32_t SwitchLength() const;   // samples of one switch segment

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
    // The name of a segment on the generator ("<name>_Signal", "<name>_Signal003",
    // "<name>_Switch003") and of the sequence.
    std::string SegmentName(size_t set, bool isSwitch) const;
    std::string SequenceName() const { return waveformName_ + "_Sequence"; }

    // --- derived sizing
    double SampleRate() const { return sampleRate_; }
    uint32_t FftSize() const { return fftSize_; }
    uint16_t BinStep() const { return binStep_; }
    double ScaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(double factor) { scaleFactor_ = factor; }
    void MarkScaleStale();

    // --- analyzer settings
    const AnalyzerSettings& Analyzer() const { return analyzer_; }
    // Stores settings as given (span, RBW, VBW and attenuation only when they are
    // numbers; detector and trigger mapped to their valid values).
    void SetAnalyzerSettings(const AnalyzerSettings& settings);
    void SetAnalyzerAutoMode(bool on);
    // Span, RBW and VBW range: 100 Hz .. spacing / 4; attenuation trunc(power + 10) .. 70.
    double AnalyzerBandwidthMax() const { return toneSpacing_ * 0.25; }
    int16_t AnalyzerAttenuationMin() const;
    // Derives the analyzer settings from the setup when automatic mode is on.
    void ApplyAutoAnalyzerSettings();

    // --- bands
    const std::vector<Band>& Bands() const { return bands_; }
    std::vector<Band>& Bands() { return bands_; }
    // Appends a band (offsets from the carrier in Hz, level in dBc) and gives it
    // its product positions; false when a value is not a number or the list is full.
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
    std::vector<CancelingTone*> CollectCancelingTones(size_t s);
    std::vector<const CancelingTone*> CollectCancelingTones(size_t s) const;
    size_t CancelingToneCount() const;  // positions x phase sets, over all bands

    // --- validation support
    // Power into the generator's range, spacing to its maximum, re-size.
    void ClampToLimits();
    // kValid, kFrequencyOutOfRange, kBandwidthExceeded or kNoZeroPowerTone.
    SetupCheck CheckSetup() const;
    // First enabled tone of the first set at exactly 0 dB nominal power.
    const SignalTone* ReferenceTone() const;
    double OccupiedBandwidth() const;  // Hz, twice the largest offset of tones and bands

    // --- what an operation's copy brings back
    // Counters that move whenever the product positions (or the tones they depend
    // on) or the samples change.
    uint64_t ProductRevision() const { return productRevision_; }
    uint64_t SampleRevision() const { return sampleRevision_; }
    // Takes the results of an operation that ran on `worked`, a copy made when
    // this manager stood at the given revisions: tone powers and canceling tones
    // when no edit moved the products since, the scale factor when no edit
    // changed the samples. An edit during the run wins over the run's results.
    void MergeResults(const SignalManager& worked, uint64_t productRevision, uint64_t sampleRevision);

private:
    // The sizing of a spacing: false when it cannot be sized.
    bool SizeFor(double spacing, double& sampleRate, uint32_t& fftSize, uint16_t& binStep) const;
    void Resize();
    void ClampMarkers();
    void RebuildPhaseSets();
    void ApplyPhaseDistribution(size_t first, size_t last);
    void ReindexTones();
    void UpdateProducts();

    std::vector<Signal> sets_;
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
    std::vector<Band> bands_;
    bool flatten_ = false;
    AnalyzerSettings analyzer_;
    Limits limits_;
    CrestFactorSource crestFactor_;
    uint64_t productRevision_ = 0;
    uint64_t sampleRevision_ = 0;
};

}  // namespace orvane
