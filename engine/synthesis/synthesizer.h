#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "signal_manager.h"
#include "waveform.h"

namespace orvane {

// How a switch segment's lines are summed: chosen by cost, or one way for sure.
enum class SwitchMethod { kAuto, kDirect, kChebyshev };

// Where a segment's lines fall: the spacing, the sample rate and the segment
// length N with FFT bin b holding index b / binStep. Normally the setup's own;
// the CCDF asks for the same lines on another grid.
struct SegmentGeometry {
    double spacing = 0;
    double sampleRate = 0;
    uint32_t fftSize = 0;
    uint16_t binStep = 1;

    static SegmentGeometry Of(const SignalManager& m) {
        return {m.ToneSpacing(), m.SampleRate(), m.FftSize(), m.BinStep()};
    }
};

// Turns a setup's phase sets (and the bands' canceling tones) into I/Q segments.
// Reads the model and changes nothing; segments come out scaled by the model's
// current scale factor.
class Synthesizer {
public:
    explicit Synthesizer(const SignalManager& model) : Synthesizer(model, SegmentGeometry::Of(model)) {}
    Synthesizer(const SignalManager& model, const SegmentGeometry& geometry) : m_(model), g_(geometry) {}

    // One segment of phase set `set`: every enabled tone on its bin (and, with
    // canceling tones, each band's tone of that set, replacing what is there),
    // by one inverse FFT of N samples. Markers set on MarkerStart .. +MarkerLength.
    std::unique_ptr<Waveform> SynthesizeSignal(size_t set, bool withCanceling) const;
    // The transition from `set` into the next phase set (the last leads back to
    // the first): every line glides from its state at the end of one set's segment
    // to its state at the start of the next's over 2 x SwitchBlocks samples.
    // `method` chooses how the lines are rendered (tests and benchmarks compare them).
    std::unique_ptr<Waveform> SynthesizeSwitch(size_t set, bool withCanceling,
                                               SwitchMethod method = SwitchMethod::kAuto) const;

    // Amplitude of a tone of `power` dB at `index`, lifted by the inverse of the
    // sinc roll-off of the generator's reconstruction.
    double ToneAmplitude(double power, int32_t index) const;

private:
    const SignalManager& m_;
    SegmentGeometry g_;
};

// Scales the largest I or Q value of any segment (with canceling tones) to 0.8;
// only when the model's scale factor is stale. The phase sets are spread over
// the machine's cores; the result is the same as on one.
void ComputeScaleFactor(SignalManager& model);

// The segments Play sends for several phase sets, in order: for each set p its
// signal segment S and its switch segment W with S in front (Prepend), both with
// canceling tones. Sets are synthesised in batches spread over the machine's
// cores, and handed to `take` one after the other on the calling thread; `take`
// returns false to stop.
using SequenceSegmentSink = std::function<bool(size_t set, std::unique_ptr<Waveform> signal,
                                               std::unique_ptr<Waveform> switchSegment)>;
void SynthesizeSequence(const SignalManager& model, const SequenceSegmentSink& take);
// The largest peak-to-average power ratio (dB, at least 0) over the signal
// segments of all phase sets without canceling tones.
double LargestCrestFactorDb(const SignalManager& model);

}  // namespace orvane
