// A whole setup put back from a file, and an operation's results taken back from
// the copy it worked on.
#include <cmath>

#include "signal_manager.h"
#include "waveform_name.h"

namespace orvane {
namespace {

bool Finite(double v) { return std::isfinite(v); }


}  // namespace

// Every check runs before anything changes. The first failure puts a short phrase naming the bad
// part into why and returns false, leaving this model untouched.
bool SignalManager::Restore(SetupState state, std::string& why) {
    const auto refuse = [&](const char* what) {
        why = what;
        return false;
    };
    if (state.toneCount > Limits::kMaxTones) return refuse("the tone count (at most 1024)");
    if (state.setCount < 1 || state.setCount > Limits::kMaxPhaseSets)
        return refuse("the phase set count (1 to 100)");
    if (state.sets.size() != state.setCount) return refuse("the number of tone tables");
    if (state.phaseDistribution < kConstant || state.phaseDistribution > kParabolic)
        return refuse("the phase distribution");
    if (!Finite(state.phaseValue) || !Finite(state.frequency) || !Finite(state.power) ||
        !Finite(state.offsetPower))
        return refuse("a setting that is not a number");
    if (!IsValidWaveformName(state.waveformName)) return refuse("the waveform name");
    for (const Signal& set : state.sets) {
        // Indices must follow ToneIndex: eight tones without a hidden carrier are -7, -5, ..., 7;
        // with it, -6, -4, ..., 8.
        if (set.Size() != state.toneCount) return refuse("a tone table's size");
        for (size_t i = 0; i < set.Size(); ++i) {
            const SignalTone& t = set.At(i);
            if (t.Index() != ToneIndex(static_cast<uint32_t>(i), state.toneCount, state.hideCarrier))
                return refuse("a tone record (the index does not match the tone count)");
            if (!Finite(t.GetPower()) || !Finite(t.GetPhase()) || !Finite(t.NominalPower()))
                return refuse("a tone record (a value that is not a number)");
        }
    }
    if (state.bands.size() > 65535) return refuse("the band count");
    for (const auto& b : state.bands)
        if (!Finite(b.start) || !Finite(b.stop) || !Finite(b.level)) return refuse("a band (a value that is not a number)");

    // All changes go into a copy, which keeps the current limits and everything the file does not
    // carry; the move at the end commits them at once.
    SignalManager next(*this);
    double rate;
    uint32_t n;
    uint16_t step;
    // Sizing is tried before any field is set, so a spacing the segment cannot take refuses the
    // whole file.
    if (!next.SizeFor(state.toneSpacing, rate, n, step)) return refuse("the tone spacing");
    next.toneCount_ = state.toneCount;
    next.setCount_ = state.setCount;
    next.toneSpacing_ = state.toneSpacing;
    next.hideCarrier_ = state.hideCarrier;
    next.phaseDistribution_ = state.phaseDistribution;
    next.phaseValue_ = state.phaseValue;
    next.phaseSeed_ = state.phaseSeed;
    next.signalRepetitions_ = state.signalRepetitions;
    next.switchBlocks_ = state.switchBlocks;
    next.markerLength_ = state.markerLength;
    next.markerStart_ = state.markerStart;
    next.frequency_ = state.frequency;
    next.power_ = state.power;
    next.offsetPower_ = state.offsetPower;
    next.waveformName_ = state.waveformName;
    next.flatten_ = state.flatten;
    // The segment sizing follows from the spacing by the model's own rule.
    next.sampleRate_ = rate;
    next.fftSize_ = n;
    next.binStep_ = step;
    // Markers from the file are brought inside the new segment length.
    next.ClampMarkers();
    // Rebuilt so Find sees the loaded tones' own indices.
    for (Signal& set : state.sets) set.Reindex();
    next.sets_ = std::move(state.sets);

    // Positions come from the bands by the usual rule; the file's canceling tones
    // (corrections and measured levels) go to every position that is still there.
    next.bands_.clear();
    for (const auto& b : state.bands) next.bands_.emplace_back(b.start, b.stop, b.level);
    // The product maps are empty here, so UpdateProducts adds every position not taken by an
    // enabled tone of phase set 0 and not held by a stricter band.
    next.UpdateProducts();
    for (size_t i = 0; i < next.bands_.size(); ++i) {
        auto& saved = state.bands[i].products;
        for (auto& [index, tones] : next.bands_[i].Products()) {
            auto it = saved.find(index);
            // Saved tones replace the new ones only when their count matches the set count and
            // every one carries this index and finite values; otherwise the fresh tones stay.
            if (it == saved.end() || it->second.size() != tones.size()) continue;
            bool fits = true;
            for (const CancelingTone& t : it->second)
                fits = fits && t.Index() == index && Finite(t.GetPower()) && Finite(t.MeasuredLevel()) &&
                       Finite(t.RequiredLevel());
            if (fits) tones = std::move(it->second);
        }
    }
    next.SetAnalyzerSettings(state.analyzer);
    // The scale factor is a cache: computed again from what was loaded.
    next.MarkScaleStale();
    // Runs after SetAnalyzerSettings so automatic mode overrides the file's analyzer values.
    next.ApplyAutoAnalyzerSettings();
    *this = std::move(next);
    return true;
}

// A changed product revision means the tone tables or positions were rebuilt since the copy was
// made, so its results are dropped. Its scale factor is taken only if the samples did not change
// either.
void SignalManager::MergeResults(const SignalManager& worked, uint64_t productRevision, uint64_t sampleRevision) {
    if (productRevision_ != productRevision) return;
    sets_ = worked.sets_;
    bands_ = worked.bands_;
    if (sampleRevision_ == sampleRevision) {
        scaleFactor_ = worked.scaleFactor_;
    } else {
        MarkScaleStale();
    }
}

}  // namespace orvane
