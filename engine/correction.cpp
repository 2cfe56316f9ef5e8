// Correct and Verify: every product position of the suppression bands measured on
// the analyzer relative to the 0 dB reference tone, and, for Correct, canceled by
// low-level tones whose phase is found with three trial measurements.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine.h"
#include "io_manager.h"
#include "operation_context.h"

namespace orvane {
namespace {

constexpr int kMaxIterations = 10;
constexpr double kDegreesPerRadian = 57.29577951308239;

}  // namespace

// One Correct or Verify run on the worker thread, with the instrument steps it is
// made of. Every exchange is followed by a checkpoint; a cancel or a failure
// ends the run, and the caller reports Complete and releases the instruments.
class CorrectionRun {
public:
    CorrectionRun(Engine& engine, OperationContext& context, bool correct)
        : engine_(engine),
          m_(engine.Signal()),
          sg_(engine.Generator()),
          sa_(engine.Analyzer()),
          context_(context),
          sink_(context.Sink()),
          correct_(correct) {}

    void Run() {
        m_.ComputeScaleFactor();
        if (!context_.Proceed() || !engine_.GeneratorSetUp(context_)) return;
        if (!SetUpAnalyzer() || !LoadWorstCase()) return;
        if (m_.Flatten() && !Flatten()) return;
        if (m_.Bands().empty()) return;
        if (!ApplySweepSettings()) return;
        for (size_t s = 0; s < m_.SetCount(); ++s)
            if (!CorrectSet(s)) return;
    }

private:
    // D: the user's analyzer state is kept on the instrument and restored at the end.
    bool SetUpAnalyzer() {
        const IOConfig* config = engine_.AnalyzerConfig();
        if (!config || !sa_.Connect(*config)) {
            context_.Fail(IOManager::Instance().TakeLastError());
            return false;
        }
        sa_.SaveState();
        engine_.MarkAnalyzerStateSaved();
        sa_.Reset(false);
        sa_.SetAttenuation(m_.Analyzer().attenuation);
        if (!context_.Proceed()) return false;
        // The attenuator settles.
        for (int k = 0; k < 100 && !engine_.Cancelled(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sa_.SetReferenceLevel(m_.Power() + engine_.OffsetPower());
        sa_.SetSingleSweep(true);
        sa_.SetDetector(m_.Analyzer().detector);
        sa_.SetTrigger(m_.Analyzer().trigger);
        sa_.SetAutoAlign(false);
        return context_.Proceed();
    }

    bool ApplySweepSettings() {
        const AnalyzerSettings& a = m_.Analyzer();
        sa_.SetSpan(a.span);
        sa_.SetRBW(a.rbw);
        sa_.SetVBW(a.vbw);
        sa_.SetAverages(a.averages);
        sa_.SetSweepType(SpectrumAnalyzer::kAuto);
        return context_.Proceed();
    }

    bool Play(const Waveform& w) {
        sg_.SetArb(false);
        sg_.DownloadWaveform(w);
        sg_.SelectWaveform(w.Name());
        return context_.Proceed();
    }

    // E: the generator levels on the hardest segment.
    bool LoadWorstCase() {
        if (m_.SetCount() <= 1) return Play(*m_.SynthesizeSignal(0, true));
        std::unique_ptr<Waveform> worst;
        for (size_t s = 0; s < m_.SetCount(); ++s) {
            if (engine_.Cancelled()) return false;
            auto w = m_.SynthesizeSignal(s, true);
            if (!worst || w->PeakComponent() > worst->PeakComponent()) worst = std::move(w);
        }
        if (!Play(*worst)) return false;
        sg_.AlcSearch();
        return context_.Proceed();
    }

    double Absolute(double offset) const { return std::fabs(offset + m_.Frequency() + engine_.OffsetFrequency()); }

    // F: the marker on the reference tone, then into delta mode.
    bool MeasureReference() {
        const SignalTone* reference = m_.ReferenceTone();
        if (!reference) {
            context_.Fail("phase set 1 has no enabled tone at 0 dB");
            return false;
        }
        const double offset = reference->Index() * m_.ToneSpacing() / 2.0;
        engine_.SetReferenceToneOffset(offset);
        sa_.SetMarkerNormal();
        sa_.SetCenter(Absolute(offset));
        sa_.SweepAndWait();
        sa_.SetMarkerX(Absolute(offset));
        sa_.SetMarkerDelta();
        return context_.Proceed();
    }

    // G: the level at index k relative to the reference tone, dBc.
    bool Measure(int32_t k, double& level) {
        const double offset = k * m_.ToneSpacing() / 2.0;
        sa_.SetCenter(Absolute(offset));
        sa_.SweepAndWait();
        sa_.SetMarkerX(offset - engine_.ReferenceToneOffset());
        level = sa_.GetMarkerY();
        return context_.Proceed();
    }

    // The deviation pass of H: every enabled tone's level against its nominal
    // power; the result is the largest deviation from the weakest tone (0 when
    // cancelled). `deviations` gets one entry per enabled tone, set by set.
    bool MeasureDeviations(std::vector<std::vector<double>>& deviations, double& flatness) {
        flatness = 0.0;
        deviations.assign(m_.SetCount(), {});
        double smallest = 1e9;
        for (size_t s = 0; s < m_.SetCount(); ++s) {
            sink_.UpdatePhaseSet(static_cast<uint16_t>(s + 1));
            if (!Play(*m_.SynthesizeSignal(s, true))) return false;
            if (s == 0 && !MeasureReference()) return false;
            const Signal& set = *m_.PhaseSet(s);
            for (size_t t = 0; t < set.Size(); ++t) {
                const SignalTone& tone = set.At(t);
                if (!tone.Enabled()) continue;
                sink_.MeasureTone(tone.Index(), 0.0);
                double level = 0;
                if (!Measure(tone.Index(), level)) return false;
                deviations[s].push_back(level - tone.NominalPower());
                smallest = std::min(smallest, deviations[s].back());
            }
        }
        for (auto& set : deviations)
            for (double& d : set) {
                d -= smallest;
                flatness = std::max(flatness, std::fabs(d));
            }
        return true;
    }

    // H: level the measured tone powers (Correct), and report the flatness.
    bool Flatten() {
        if (!ApplySweepSettings()) return false;
        std::vector<std::vector<double>> deviations;
        double flatness = 0;
        if (correct_) {
            if (!MeasureDeviations(deviations, flatness)) return Stopped();
            for (size_t s = 0; s < m_.SetCount(); ++s) {
                Signal& set = *m_.PhaseSet(s);
                size_t d = 0;
                for (size_t t = 0; t < set.Size(); ++t) {
                    SignalTone& tone = set.At(t);
                    if (!tone.Enabled()) continue;
                    tone.SetPower(tone.GetPower() - deviations[s][d++]);
                }
            }
            // New tone powers mean new samples: the scale is found again.
            m_.MarkScaleStale();
            m_.ComputeScaleFactor();
        }
        const bool done = MeasureDeviations(deviations, flatness);
        sink_.UpdateFlatness(done ? flatness : 0.0);
        return done;
    }

    // A cancel inside the amplitude adjustment reports flatness 0 and ends the run.
    bool Stopped() {
        if (!context_.Failed()) sink_.UpdateFlatness(0.0);
        return false;
    }

    // I: measure the products of one phase set and, for Correct, cancel them.
    bool CorrectSet(size_t s) {
        sink_.UpdatePhaseSet(static_cast<uint16_t>(s + 1));
        sink_.UpdateIteration(0);
        const std::vector<CancelingTone*> tones = m_.CollectCancelingTones(s);
        const bool finished = Iterate(s, tones);
        // Trials leave nothing behind; committed corrections stay in the base.
        for (CancelingTone* t : tones) t->SetAdjustment(CancelingTone::kNoPower, 0.0);
        return finished;
    }

    bool Iterate(size_t s, const std::vector<CancelingTone*>& tones) {
        if (!Play(*m_.SynthesizeSignal(s, true)) || !MeasureReference()) return false;
        for (int iteration = 0;;) {
            sink_.UpdateStep("Measure");
            for (CancelingTone* p : tones) {
                sink_.MeasureTone(p->Index(), p->RequiredLevel());
                double level = 0;
                if (!Measure(p->Index(), level)) return false;
                p->SetMeasuredLevel(level);
                sink_.UpdateProductLevel(p->Index(), level);
            }
            if (!correct_) return true;
            std::vector<CancelingTone*> work;
            bool any = false;
            for (CancelingTone* p : tones) {
                if (p->NearTarget()) work.push_back(p);
                any = any || p->AtTarget();
            }
            if (!any) return true;
            sink_.UpdateIteration(static_cast<uint16_t>(++iteration));
            if (!Trials(s, work)) return false;
            if (iteration >= kMaxIterations) return true;
        }
    }

    // Probe 1, probe 2 and the cancel trial on the products that need work, then
    // the result committed and played.
    bool Trials(size_t s, const std::vector<CancelingTone*>& work) {
        std::vector<double> theta(work.size());
        for (CancelingTone* p : work) p->SetAdjustment(p->MeasuredLevel(), 0.0);

        if (!Play(*m_.SynthesizeSignal(s, true))) return false;
        sink_.UpdateStep("Probe 1");
        for (size_t i = 0; i < work.size(); ++i) {
            CancelingTone* p = work[i];
            sink_.MeasureTone(p->Index(), p->RequiredLevel());
            double g = 0;
            if (!Measure(p->Index(), g)) return false;
            const double v = std::clamp(1.0 - std::pow(10.0, (g - p->MeasuredLevel()) * 0.1) * 0.5, -1.0, 1.0);
            theta[i] = std::acos(v) * kDegreesPerRadian;
            if (theta[i] < 0) theta[i] += 360.0;
            p->SetPhase(theta[i]);
        }

        if (!Play(*m_.SynthesizeSignal(s, true))) return false;
        sink_.UpdateStep("Probe 2");
        for (size_t i = 0; i < work.size(); ++i) {
            CancelingTone* p = work[i];
            sink_.MeasureTone(p->Index(), p->RequiredLevel());
            double level = 0;
            if (!Measure(p->Index(), level)) return false;
            p->SetMeasuredLevel(level);
            p->SetPhase(360.0 - theta[i]);
        }

        if (!Play(*m_.SynthesizeSignal(s, true))) return false;
        sink_.UpdateStep("Cancel");
        for (size_t i = 0; i < work.size(); ++i) {
            CancelingTone* p = work[i];
            sink_.MeasureTone(p->Index(), p->RequiredLevel());
            double q = 0;
            if (!Measure(p->Index(), q)) return false;
            if (q <= p->MeasuredLevel())
                p->SetMeasuredLevel(q);  // 360 - theta was the better side
            else
                p->SetPhase(theta[i]);  // theta it is; the level measured with it stays
            sink_.UpdateProductLevel(p->Index(), p->MeasuredLevel());
        }

        for (CancelingTone* p : work) p->Commit();
        bool rescaled = false;
        if (std::fabs(m_.SynthesizeSignal(s, true)->PeakComponent()) > 0.9) {
            m_.MarkScaleStale();
            m_.ComputeScaleFactor();
            rescaled = true;
        }
        if (!Play(*m_.SynthesizeSignal(s, true))) return false;
        if (rescaled) sg_.AlcSearch();
        return context_.Proceed();
    }

    Engine& engine_;
    SignalManager& m_;
    SignalGenerator& sg_;
    SpectrumAnalyzer& sa_;
    OperationContext& context_;
    Feedback& sink_;
    const bool correct_;
};

void Engine::RunCorrection(OperationContext& context, bool correct) {
    CorrectionRun(*this, context, correct).Run();
}

}  // namespace orvane
