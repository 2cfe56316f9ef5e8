// The setup's settings, its segment sizing and its phase sets.
#include "signal_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "crt_random.h"
#include "phase.h"
#include "waveform_name.h"

namespace orvane {
namespace {

constexpr double kMinNominalPower = -100.0;  // dB
constexpr double kMaxNominalPower = 0.0;

}  // namespace

SignalManager::SignalManager(const Limits& limits) : limits_(limits) {}

void SignalManager::SetLimits(const Limits& limits) { limits_ = limits; }

// Indices count half spacings from the carrier and lie two apart. Eight tones give -7, -5, ..., 7;
// with hideCarrier, -6, -4, ..., 8. An odd count ignores hideCarrier: five tones give -4 .. 4.
int32_t SignalManager::ToneIndex(uint32_t position, uint32_t count, bool hideCarrier) {
    const int32_t c = (hideCarrier && count % 2 == 0) ? 1 : 0;
    return 2 * static_cast<int32_t>(position) - static_cast<int32_t>(count) + 1 + c;
}

// Spacing and markers are set before Resize, which clamps the markers to the new length. Bands are
// cleared before the phase sets are built, so the recomputed products start empty.
void SignalManager::NewFile() {
    phaseDistribution_ = kRandom;
    setCount_ = 1;
    toneSpacing_ = 1e6;
    toneCount_ = 8;
    hideCarrier_ = true;
    phaseValue_ = 0.0;
    phaseSeed_ = 0;
    signalRepetitions_ = 1000;
    switchBlocks_ = 1000;
    markerLength_ = 10;
    markerStart_ = 0;
    frequency_ = limits_.MaxFrequency() / 2.0;
    power_ = std::min(limits_.MaxPower(), 0.0);
    offsetPower_ = 0.0;
    Resize();
    flatten_ = false;
    waveformName_ = "Multitone";
    analyzer_ = AnalyzerSettings{};
    bands_.clear();
    RebuildPhaseSets();
    ApplyPhaseDistribution(0, sets_.size());
}

// ---------------------------------------------------------------- sizing

bool SignalManager::SizeFor(double spacing, double& sampleRate, uint32_t& fftSize, uint16_t& binStep) const {
    // Example with a 100 MHz limit: a 40 MHz spacing gives multiple 2 and length 4; doubling to
    // reach the 60-sample minimum yields 64 samples, bin step 16 and 80 MHz. A 3 MHz spacing gives
    // 66 samples at 99 MHz with step 1.
    if (!(spacing > 0.0) || !std::isfinite(spacing)) return false;
    const double maxRate = limits_.MaxSampleRate();
    // The largest multiple of the spacing the generator can clock; at least one
    // spacing, so an over-wide spacing (refused later by validation) still sizes.
    const double multiple = std::max(1.0, std::floor(maxRate / spacing));
    // SampleRate / spacing is `multiple` by construction; taking it from there
    // rather than dividing again keeps rounding from making the length odd.
    const double length = 2.0 * multiple;
    if (length > kMaxSegmentLength) return false;
    uint32_t n = static_cast<uint32_t>(length);
    uint32_t step = 1;
    const uint32_t minLength = std::max<uint32_t>(limits_.MinSegmentLength(), 2);
    // The length starts even, so this loop only lengthens short segments. Doubling n and step
    // together keeps n / step equal to twice the multiple.
    while (n % 2 != 0 || n < minLength) {
        n *= 2;
        step *= 2;
    }
    // Doubling can pass the limit checked before it.
    if (n > kMaxSegmentLength || step > UINT16_MAX) return false;
    sampleRate = multiple * spacing;
    fftSize = n;
    binStep = static_cast<uint16_t>(step);
    return true;
}

// If sizing fails, the previous rate, length and markers stay.
void SignalManager::Resize() {
    if (!SizeFor(toneSpacing_, sampleRate_, fftSize_, binStep_)) return;
    ClampMarkers();
}

// Example: 64 samples with a 10-sample window allow starts up to 53, so a start of 60 becomes 53.
void SignalManager::ClampMarkers() {
    markerLength_ = std::min(markerLength_, fftSize_);
    // The marked window ends before the last sample; computed signed so a window
    // as long as the segment starts at 0 instead of wrapping round.
    const int64_t lastStart = int64_t{fftSize_} - markerLength_ - 1;
    if (lastStart < int64_t{markerStart_})
        markerStart_ = static_cast<uint32_t>(std::max<int64_t>(lastStart, 0));
}

// Bumping the sample revision lets MergeResults refuse a scale factor computed from older samples.
void SignalManager::MarkScaleStale() {
    scaleFactor_ = kStaleScale;
    ++sampleRevision_;
}

// ---------------------------------------------------------------- phase sets

void SignalManager::RebuildPhaseSets() {
    // Every set gets fresh default tones, so phases, powers and enable flags are lost. The product
    // revision bump makes pending results be dropped.
    sets_.assign(setCount_, Signal{});
    for (Signal& set : sets_) {
        set.Reserve(toneCount_);
        for (uint32_t i = 0; i < toneCount_; ++i) set.Add(SignalTone(ToneIndex(i, toneCount_, hideCarrier_)));
    }
    ++productRevision_;
}

void SignalManager::ApplyPhaseDistribution(size_t first, size_t last) {
    MarkScaleStale();
    const uint32_t n = toneCount_;
    // Parabolic: phase_j = b (j a)^2 with a = 1/(n-1), b = (1 - n^2) 180/n. A single
    // tone has no spread and gets phase 0.
    const double a = n >= 2 ? 1.0 / (static_cast<double>(n) - 1.0) : 0.0;
    // For four tones a = 1/3 and b = -675, giving rounded phases 0, -75, -300 and -675.
    const double b =
        n >= 1 ? (1.0 - static_cast<double>(n) * n) * (180.0 / static_cast<double>(n)) : 0.0;
    CrtRandom random;
    // Only sets in [first, last) that exist are touched.
    for (size_t s = first; s < last && s < sets_.size(); ++s) {
        // Phase set s is reproducible from seed + s alone.
        random.Seed(static_cast<uint32_t>(s) + static_cast<uint32_t>(phaseSeed_));
        // One value is drawn and discarded after seeding, so the first tone's phase uses the
        // second draw.
        random.Next();
        Signal& set = sets_[s];
        for (size_t j = 0; j < set.Size(); ++j) {
            double phase = 0.0;
            switch (phaseDistribution_) {
                case kConstant:
                    phase = phaseValue_;
                    break;
                case kParabolic: {
                    const double x = static_cast<double>(j) * a;
                    phase = std::round(b * x * x);
                    break;
                }
                default:
                    // Draws 0 .. 32767, so phases span 0 .. 360 degrees.
                    phase = random.Next() * 0.01098666341135899;  // 360 / 32767
                    break;
            }
            set.At(j).SetPhase(phase);
        }
    }
    // Product maps are cleared and rebuilt, so stored canceling tones are replaced by fresh ones.
    RecomputeProducts();
    ApplyAutoAnalyzerSettings();
}

// Keeps each tone's values and rewrites only its index, then the lookup map.
void SignalManager::ReindexTones() {
    for (Signal& set : sets_) {
        for (size_t i = 0; i < set.Size(); ++i)
            set.At(i).SetIndex(ToneIndex(static_cast<uint32_t>(i), toneCount_, hideCarrier_));
        set.Reindex();
    }
    ++productRevision_;
}

void SignalManager::SetToneCount(uint32_t n) {
    // Capped at 1024; zero is accepted and leaves every set empty.
    toneCount_ = std::min(n, limits_.MaxTones());
    Resize();
    RebuildPhaseSets();
    ApplyPhaseDistribution(0, sets_.size());
}

void SignalManager::SetToneSpacing(double hz) {
    // A spacing the sizing cannot take (not a positive number, or finer than the
    // longest segment allows) would leave samples and spacing disagreeing.
    double rate;
    uint32_t n;
    uint16_t step;
    // Tried with scratch outputs so that a refused spacing changes nothing.
    if (!SizeFor(hz, rate, n, step)) return;
    toneSpacing_ = hz;
    Resize();
    MarkScaleStale();
    RecomputeProducts();
    ApplyAutoAnalyzerSettings();
}

void SignalManager::SetHideCarrier(bool on) {
    hideCarrier_ = on;
    // Indices are rewritten before products are recomputed, because UpdateProducts looks tones up
    // by index in phase set 0.
    ReindexTones();
    RecomputeProducts();
    MarkScaleStale();
    Resize();
}

void SignalManager::SetPhaseDistribution(int32_t d) {
    // Any value other than constant or parabolic becomes random.
    phaseDistribution_ = (d == kConstant || d == kParabolic) ? d : kRandom;
    ApplyPhaseDistribution(0, sets_.size());
}

void SignalManager::SetPhaseValue(double degrees) {
    phaseValue_ = NormalizePhase(degrees);
    ApplyPhaseDistribution(0, sets_.size());
}

void SignalManager::SetPhaseSeed(int32_t seed) {
    phaseSeed_ = seed;
    ApplyPhaseDistribution(0, sets_.size());
}

// ---------------------------------------------------------------- tone table

void SignalManager::SetToneEnable(uint32_t first, uint32_t last, bool on) {
    // With no tones, toneCount_ - 1 would wrap to the largest value. A first past last changes
    // nothing.
    if (toneCount_ == 0) return;
    last = std::min(last, toneCount_ - 1);
    for (Signal& set : sets_)
        for (uint32_t i = first; i <= last && i < set.Size(); ++i) set.At(i).SetEnabled(on);
    MarkScaleStale();
    RecomputeProducts();
    ApplyAutoAnalyzerSettings();
}

bool SignalManager::GetToneEnable(uint32_t tone) const {
    // Enable, power and frequency are read from phase set 0 only.
    const Signal* first = PhaseSet(0);
    return first && tone < first->Size() && first->At(tone).Enabled();
}

double SignalManager::GetToneFrequency(uint32_t tone) const {
    const Signal* first = PhaseSet(0);
    if (!first || tone >= first->Size()) return 0.0;
    // Offset from the carrier: index -7 at 1 MHz spacing gives -3.5 MHz.
    return first->At(tone).Index() * toneSpacing_ / 2.0;
}

void SignalManager::SetTonePower(uint32_t tone, double db) {
    // Applied to this tone in every set: 3 dB stores a nominal 0 dB but synthesises at 3 dB.
    if (tone >= toneCount_ || std::isnan(db)) return;
    for (Signal& set : sets_) {
        if (tone >= set.Size()) continue;
        set.At(tone).SetNominalPower(std::clamp(db, kMinNominalPower, kMaxNominalPower));
        // The synthesis power may lie outside the nominal range, but never beyond
        // what a double's 10^(p/20) can carry.
        set.At(tone).SetPower(std::clamp(db, -1000.0, 1000.0));
    }
    MarkScaleStale();
    RecomputeProducts();
    ApplyAutoAnalyzerSettings();
}

double SignalManager::GetTonePower(uint32_t tone) const {
    const Signal* first = PhaseSet(0);
    return first && tone < first->Size() ? first->At(tone).NominalPower() : 0.0;
}

void SignalManager::SetTonePhase(uint32_t tone, uint16_t set, double degrees) {
    if (set >= setCount_ || tone >= toneCount_) return;
    Signal* s = PhaseSet(set);
    if (!s || tone >= s->Size()) return;
    s->At(tone).SetPhase(degrees);
    MarkScaleStale();
    RecomputeProducts();
    ApplyAutoAnalyzerSettings();
}

double SignalManager::GetTonePhase(uint32_t tone, uint16_t set) const {
    const Signal* s = PhaseSet(set);
    return s && tone < s->Size() ? s->At(tone).GetPhase() : 0.0;
}

void SignalManager::SetSetCount(uint16_t k) {
    // Setup files and the tables hold 1 .. 100 sets; other counts cannot be kept.
    if (k < 1 || k > limits_.MaxPhaseSets()) return;
    const size_t old = sets_.size();
    // Shrinking drops the trailing sets and keeps the rest as they are.
    if (k < old) {
        sets_.resize(k);
    } else if (k > old) {
        for (size_t s = old; s < k; ++s) {
            Signal set;
            set.Reserve(toneCount_);
            for (uint32_t i = 0; i < toneCount_; ++i) {
                SignalTone tone(ToneIndex(i, toneCount_, hideCarrier_));
                // New sets copy set 0's enable flags so every set keeps the same tones switched
                // on.
                if (!sets_.empty() && i < sets_[0].Size()) tone.SetEnabled(sets_[0].At(i).Enabled());
                set.Add(tone);
            }
            sets_.push_back(std::move(set));
        }
        // Set before phases are distributed, because that step recomputes products, whose
        // per-position tone vectors are sized by setCount_. Only the new sets get phases.
        setCount_ = k;
        ApplyPhaseDistribution(old, k);
    }
    setCount_ = k;
    RecomputeProducts();
    MarkScaleStale();
}

double SignalManager::SignalRepetitionTime() const {
    // Example: 200 samples at 100 MHz give 2 µs.
    return sampleRate_ > 0 ? fftSize_ / sampleRate_ : 0.0;
}

void SignalManager::SetSwitchBlocks(uint32_t n) {
    switchBlocks_ = n;
    MarkScaleStale();
}

// A switch block is two samples long.
double SignalManager::SwitchBlockTime() const { return sampleRate_ > 0 ? 2.0 / sampleRate_ : 0.0; }

// Example: 1000 blocks give 2000 samples; with default limits the cap is 262144 blocks.
uint32_t SignalManager::SwitchLength() const {
    // Never longer than the generator can hold; the count itself is stored as set.
    return 2 * std::min(switchBlocks_, limits_.MaxSwitchBlocks());
}

// ---------------------------------------------------------------- markers

void SignalManager::SetMarkerLength(uint32_t n) { markerLength_ = std::min(n, fftSize_); }

void SignalManager::SetMarkerStart(uint32_t n) {
    // ClampMarkers may move the start back so that the window fits.
    markerStart_ = n;
    ClampMarkers();
}

double SignalManager::MarkerSampleTime() const { return sampleRate_ > 0 ? 1.0 / sampleRate_ : 0.0; }

// ---------------------------------------------------------------- carrier

void SignalManager::SetFrequency(double hz) {
    if (!std::isfinite(hz)) return;
    frequency_ = hz;
    RecomputeProducts();
}

// With default limits, 25 dBm becomes 20 and -200 becomes -135.
void SignalManager::SetPower(double dbm) {
    // NaN compares false both ways and would pass a clamp; it becomes the minimum.
    power_ = std::isnan(dbm) ? limits_.MinPower()
                             : std::clamp(dbm, limits_.MinPower(), limits_.MaxPower());
    RecomputeProducts();
    ApplyAutoAnalyzerSettings();
}

void SignalManager::SetOffsetPower(double db) {
    if (!std::isfinite(db)) return;
    offsetPower_ = db;
    RecomputeProducts();
    ApplyAutoAnalyzerSettings();
}

void SignalManager::SetWaveformName(const std::string& name) {
    // Setup files hold the name as one word, so an empty name cannot be kept.
    if (name.empty()) return;
    waveformName_ = CleanWaveformName(name);
}

std::string SignalManager::SegmentName(size_t set, bool isSwitch) const {
    char buffer[64];
    // Examples with the default name: Multitone_Signal for one set, Multitone_Signal003 for set 3
    // of several, and Multitone_Switch003. snprintf cuts results to 63 characters.
    if (isSwitch)
        std::snprintf(buffer, sizeof buffer, "%s_Switch%03d", waveformName_.c_str(), static_cast<int>(set));
    else if (setCount_ <= 1)
        std::snprintf(buffer, sizeof buffer, "%s_Signal", waveformName_.c_str());
    else
        std::snprintf(buffer, sizeof buffer, "%s_Signal%03d", waveformName_.c_str(), static_cast<int>(set));
    return buffer;
}

// ---------------------------------------------------------------- validation support

void SignalManager::ClampToLimits() {
    power_ = std::isnan(power_) ? limits_.MinPower()
                                : std::clamp(power_, limits_.MinPower(), limits_.MaxPower());
    // Spacing is capped at half the maximum sample rate, so 60 MHz becomes 50 MHz with default
    // limits; then the segment is sized again.
    toneSpacing_ = std::min(toneSpacing_, limits_.MaxSpacing());
    Resize();
    ApplyAutoAnalyzerSettings();
}

SetupCheck SignalManager::CheckSetup() const {
    // Checks run in this order, and only the first failure is reported.
    if (limits_.MaxFrequency() < frequency_ || limits_.MinFrequency() > frequency_) return kFrequencyOutOfRange;
    if (OccupiedBandwidth() > limits_.MaxBandwidth()) return kBandwidthExceeded;
    if (!ReferenceTone()) return kNoZeroPowerTone;
    return kValid;
}

const SignalTone* SignalManager::ReferenceTone() const {
    const Signal* first = PhaseSet(0);
    if (!first) return nullptr;
    for (size_t i = 0; i < first->Size(); ++i) {
        const SignalTone& t = first->At(i);
        // The comparison is exact: only a tone stored at 0 dB nominal counts. SetTonePower's clamp
        // puts any positive request there.
        if (t.Enabled() && t.NominalPower() == 0.0) return &t;
    }
    return nullptr;
}

double SignalManager::OccupiedBandwidth() const {
    // Starting at 0 keeps the carrier inside the range. The result is twice the largest absolute
    // offset: tones at ±3.5 MHz and a band to 5 MHz give 10 MHz.
    double lo = 0.0, hi = 0.0;
    const Signal* first = PhaseSet(0);
    if (first && first->Size() > 0) {
        lo = first->At(0).Index() * toneSpacing_ / 2.0;
        hi = first->At(first->Size() - 1).Index() * toneSpacing_ / 2.0;
    }
    for (const Band& band : bands_) {
        lo = std::min(lo, band.Start());
        hi = std::max(hi, band.Stop());
    }
    return 2.0 * std::max(std::fabs(lo), std::fabs(hi));
}

}  // namespace orvane
