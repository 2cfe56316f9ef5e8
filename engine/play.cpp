// Play: one signal segment, or the sequence of all phase sets.
#include "engine.h"
#include "operation_context.h"

namespace orvane {

void Engine::Play(OperationContext& context) {
    Feedback& sink = context.Sink();
    SignalGenerator& g = *generator_;
    sink.UpdateStep("Calculating waveform scale factor..");
    manager_.ComputeScaleFactor();
    if (!context.Proceed() || !GeneratorSetUp(context)) return;

    const size_t sets = manager_.SetCount();
    if (sets <= 1) {
        sink.UpdatePhaseSet(1);
        const auto signal = manager_.SynthesizeSignal(0, true);
        g.SetArb(false);
        if (!context.Proceed()) return;
        g.DownloadWaveform(*signal);
        if (!context.Proceed()) return;
        g.SelectWaveform(signal->Name());
        context.Proceed();
        return;
    }

    // Each phase set plays R copies of its signal segment and then the transition
    // into the next set; the last copy is joined to the transition.
    const uint32_t repetitions = manager_.SignalRepetitions();
    g.SetArb(false);
    if (!context.Proceed()) return;
    g.BeginSequence(manager_.SequenceName());
    std::unique_ptr<Waveform> largest;
    double largestPeak = -1.0;
    for (size_t p = 0; p < sets; ++p) {
        sink.UpdatePhaseSet(static_cast<uint16_t>(p + 1));
        auto signal = manager_.SynthesizeSignal(p, true);
        auto transition = manager_.SynthesizeSwitch(p, true);
        if (repetitions > 1) {
            g.DownloadWaveform(*signal);
            if (!context.Proceed()) return;
            g.AddSequenceEntry(signal->Name(), 1, p == 0, true);
        }
        if (repetitions > 2)
            g.AddSequenceEntry(signal->Name(), static_cast<int>(repetitions - 2), false, false);
        const double peak = signal->PeakComponent();
        transition->Prepend(*signal);
        g.DownloadWaveform(*transition);
        if (!context.Proceed()) return;
        g.AddSequenceEntry(transition->Name(), 1, p == 0 && repetitions == 1, repetitions == 1);
        if (peak > largestPeak) {
            largestPeak = peak;
            largest = std::move(signal);
        }
    }
    // The level search runs on the hardest segment. With one repetition the signal
    // segments were sent only joined to their transitions, so the largest goes
    // out on its own first: the generator must hold what it is told to select.
    if (repetitions <= 1) {
        g.DownloadWaveform(*largest);
        if (!context.Proceed()) return;
    }
    g.SelectWaveform(largest->Name());
    g.AlcSearch();
    if (!context.Proceed()) return;
    sink.UpdateStep("Building Waveform Sequence..");
    g.PlaySequence(manager_.SequenceName());
    context.Proceed();
}

}  // namespace orvane
