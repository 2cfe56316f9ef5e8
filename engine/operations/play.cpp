// Play: one signal segment, or the sequence of all phase sets; and the generator
// set-up Play and the correction share.
#include "procedures.h"
#include "synthesizer.h"

namespace orvane {

bool GeneratorSetUp(OperationContext& context) {
    const EngineSetup& setup = context.Setup();
    SignalManager& m = context.Model();
    SignalGenerator& g = context.Generator();
    if (!setup.generator) return context.Fail("no generator connection is set");
    if (!context.SG(g.Connect(*setup.generator))) return false;
    return context.SG(g.SetArb(false)) && context.SG(g.SetFrequency(m.Frequency())) &&
           context.SG(g.SetPower(m.Power())) && context.SG(g.SetSampleRate(m.SampleRate())) &&
           context.SG(g.SetAlc(m.SetCount() == 1)) && context.SG(g.SetRmsScaling(100)) &&
           context.SG(g.SetBasebandFilter(m.OccupiedBandwidth() / 2)) && context.SG(g.SetOutput(true)) &&
           context.Ok();
}

void RunPlay(OperationContext& context) {
    Feedback& sink = context.Sink();
    SignalManager& m = context.Model();
    SignalGenerator& g = context.Generator();
    sink.UpdateStep("Calculating waveform scale factor..");
    ComputeScaleFactor(m);
    if (!context.Ok() || !GeneratorSetUp(context)) return;
    const size_t sets = m.SetCount();
    if (sets <= 1) {
        sink.UpdatePhaseSet(1);
        const auto signal = Synthesizer(m).SynthesizeSignal(0, true);
        (void)(context.SG(g.SetArb(false)) && context.Ok() && context.SG(g.DownloadWaveform(*signal)) &&
               context.Ok() && context.SG(g.SelectWaveform(signal->Name())));
        return;
    }

    // Each phase set plays R copies of its signal segment and then the transition
    // into the next set; the last copy is joined to the transition.
    const uint32_t repetitions = m.SignalRepetitions();
    if (!context.SG(g.SetArb(false)) || !context.Ok()) return;
    g.BeginSequence(m.SequenceName());
    std::unique_ptr<Waveform> largest;
    double largestPeak = -1.0;
    bool sent = true;
    SynthesizeSequence(m, [&](size_t p, std::unique_ptr<Waveform> signal, std::unique_ptr<Waveform> transition) {
        sink.UpdatePhaseSet(static_cast<uint16_t>(p + 1));
        sent = false;
        if (repetitions > 1) {
            if (!context.SG(g.DownloadWaveform(*signal)) || !context.Ok()) return false;
            g.AddSequenceEntry(signal->Name(), 1, p == 0, true);
        }
        if (repetitions > 2)
            g.AddSequenceEntry(signal->Name(), static_cast<int>(repetitions - 2), false, false);
        // The transition holds a copy of the signal segment in front of it.
        if (!context.SG(g.DownloadWaveform(*transition)) || !context.Ok()) return false;
        g.AddSequenceEntry(transition->Name(), 1, p == 0 && repetitions == 1, repetitions == 1);
        const double peak = signal->PeakComponent();
        if (peak > largestPeak) {
            largestPeak = peak;
            largest = std::move(signal);
        }
        sent = true;
        return true;
    });
    if (!sent || !largest) return;
    // The level search runs on the hardest segment. With one repetition the signal
    // segments were sent only joined to their transitions, so the largest goes
    // out on its own first: the generator must hold what it is told to select.
    if (repetitions <= 1 && (!context.SG(g.DownloadWaveform(*largest)) || !context.Ok())) return;
    if (!context.SG(g.SelectWaveform(largest->Name())) || !context.SG(g.AlcSearch()) || !context.Ok()) return;
    sink.UpdateStep("Building Waveform Sequence..");
    (void)context.SG(g.PlaySequence(m.SequenceName()));
}

}  // namespace orvane
