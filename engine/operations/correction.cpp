// Correct and Verify: every product position of the suppression bands measured on
// the analyzer relative to the 0 dB reference tone, and, for Correct, canceled by
// low-level tones whose phase is found with three trial measurements.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "procedures.h"
#include "synthesizer.h"

namespace orvane {
namespace {

constexpr int kMaxIterations = 10;
constexpr double kDegreesPerRadian = 57.29577951308239;
constexpr auto kAttenuatorSettle = std::chrono::milliseconds(1000);

// One Correct or Verify run on the worker thread, with the instrument steps it is
// made of. A failed exchange ends the run at once. A cancel is honoured between
// products and between trials: the product being measured when it arrives is
// still stored and reported.
class CorrectionRun {
public:
    CorrectionRun(OperationContext& context, bool correct)
        : c_(context),
          m_(context.Model()),
          sg_(context.Generator()),
          sa_(context.Analyzer()),
          sink_(context.Sink()),
          correct_(correct) {}

    void Run() {
        ComputeScaleFactor(m_);
        if (!c_.Ok() || !GeneratorSetUp(c_)) return;
        if (!SetUpAnalyzer() || !LoadWorstCase()) return;
        if (m_.Flatten() && !Flatten()) return;
        if (m_.Bands().empty()) return;
        if (!ApplySweepSettings()) return;
        for (size_t s = 0; s < m_.SetCount(); ++s)
            if (!CorrectSet(s)) return;
    }

private:
    bool SG(bool ok) { return c_.SG(ok); }
    bool SA(bool ok) { return c_.SA(ok); }

    // The user's analyzer state is kept on the instrument and restored at the end.
    bool SetUpAnalyzer() {
        const IOConfig* config = c_.Setup().analyzer.get();
        if (!config) return c_.Fail("no analyzer connection is set");
        if (!SA(sa_.Connect(*config))) return false;
        if (!SA(sa_.SaveState())) return false;
        c_.analyzerStateSaved = true;
        if (!SA(sa_.Reset(false)) || !SA(sa_.SetAttenuation(m_.Analyzer().attenuation)) || !c_.Ok()) return false;
        if (!c_.Wait(kAttenuatorSettle)) return false;
        const AnalyzerSettings& a = m_.Analyzer();
        return SA(sa_.SetReferenceLevel(m_.Power() + m_.OffsetPower())) && SA(sa_.SetSingleSweep(true)) &&
               SA(sa_.SetDetector(a.detector)) && SA(sa_.SetTrigger(a.trigger)) && SA(sa_.SetAutoAlign(false)) &&
               c_.Ok();
    }

    bool ApplySweepSettings() {
        const AnalyzerSettings& a = m_.Analyzer();
        return SA(sa_.SetSpan(a.span)) && SA(sa_.SetRBW(a.rbw)) && SA(sa_.SetVBW(a.vbw)) &&
               SA(sa_.SetAverages(a.averages)) && SA(sa_.SetSweepType(SpectrumAnalyzer::kAuto)) && c_.Ok();
    }

    // Synthesises set s with its canceling tones and plays it.
    bool PlaySet(size_t s) { return Play(*Synthesizer(m_).SynthesizeSignal(s, true)); }
    bool Play(const Waveform& w) {
        return SG(sg_.SetArb(false)) && SG(sg_.DownloadWaveform(w)) && SG(sg_.SelectWaveform(w.Name()));
    }

    // The generator levels on the hardest segment.
    bool LoadWorstCase() {
        const Synthesizer synthesis(m_);
        if (m_.SetCount() <= 1) return PlaySet(0) && c_.Ok();
        std::unique_ptr<Waveform> worst;
        double worstPeak = -1.0;
        for (size_t s = 0; s < m_.SetCount(); ++s) {
            if (c_.Cancelled()) return false;
            auto w = synthesis.SynthesizeSignal(s, true);
            const double peak = w->PeakComponent();
            if (peak > worstPeak) {
                worstPeak = peak;
                worst = std::move(w);
            }
        }
        return Play(*worst) && SG(sg_.AlcSearch()) && c_.Ok();
    }

    double Absolute(double offset) const {
        return std::fabs(offset + m_.Frequency() + c_.Setup().offsetFrequency);
    }

    // The marker on the reference tone, then into delta mode.
    bool MeasureReference() {
        const SignalTone* reference = m_.ReferenceTone();
        if (!reference) return c_.Fail("phase set 1 has no enabled tone at 0 dB");
        const double offset = reference->Index() * m_.ToneSpacing() / 2.0;
        c_.referenceToneOffset = offset;
        return SA(sa_.SetMarkerNormal()) && SA(sa_.SetCenter(Absolute(offset))) && SA(sa_.SweepAndWait()) &&
               SA(sa_.SetMarkerX(Absolute(offset))) && SA(sa_.SetMarkerDelta()) && c_.Ok();
    }

    // The level at index k relative to the reference tone, dBc. False only when
    // the analyzer failed; a cancel is the caller's to look at afterwards.
    bool Measure(int32_t k, double& level) {
        const double offset = k * m_.ToneSpacing() / 2.0;
        return SA(sa_.SetCenter(Absolute(offset))) && SA(sa_.SweepAndWait()) &&
               SA(sa_.SetMarkerX(offset - c_.referenceToneOffset)) && SA(sa_.GetMarkerY(level));
    }

    // The deviation pass of the amplitude adjustment: every enabled tone's level
    // against its nominal power; the result is the largest deviation from the
    // weakest tone. `deviations` gets one entry per enabled tone, set by set.
    // False when the pass did not run to its end.
    bool MeasureDeviations(std::vector<std::vector<double>>& deviations, double& flatness) {
        flatness = 0.0;
        deviations.assign(m_.SetCount(), {});
        double smallest = 1e9;
        for (size_t s = 0; s < m_.SetCount(); ++s) {
            if (c_.Cancelled()) return false;
            sink_.UpdatePhaseSet(static_cast<uint16_t>(s + 1));
            if (!PlaySet(s) || !c_.Ok()) return false;
            if (s == 0 && !MeasureReference()) return false;
            const Signal& set = *m_.PhaseSet(s);
            for (size_t t = 0; t < set.Size(); ++t) {
                const SignalTone& tone = set.At(t);
                if (!tone.Enabled()) continue;
                if (c_.Cancelled()) return false;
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

    // Level the measured tone powers (Correct), and report the flatness.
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
            ComputeScaleFactor(m_);
        }
        if (!MeasureDeviations(deviations, flatness)) return Stopped();
        sink_.UpdateFlatness(flatness);
        return c_.Ok();
    }

    // A cancel inside the amplitude adjustment reports flatness 0 and ends the run.
    bool Stopped() {
        if (!c_.Failed()) sink_.UpdateFlatness(0.0);
        return false;
    }

    // Measures the products of one phase set and, for Correct, cancels them.
    bool CorrectSet(size_t s) {
        sink_.UpdatePhaseSet(static_cast<uint16_t>(s + 1));
        sink_.UpdateIteration(0);
        const std::vector<CancelingTone*> tones = m_.CollectCancelingTones(s);
        const bool finished = Iterate(s, tones);
        // Trials leave nothing behind; committed corrections stay in the base.
        for (CancelingTone* t : tones) t->SetAdjustment(CancelingTone::kNoPower, 0.0);
        return finished && c_.Ok();
    }

    bool Iterate(size_t s, const std::vector<CancelingTone*>& tones) {
        if (!PlaySet(s) || !c_.Ok() || !MeasureReference()) return false;
        for (int iteration = 0;;) {
            sink_.UpdateStep("Measure");
            for (CancelingTone* p : tones) {
                if (c_.Cancelled()) return false;
                sink_.MeasureTone(p->Index(), p->RequiredLevel());
                double level = 0;
                if (!Measure(p->Index(), level)) return false;
                p->SetMeasuredLevel(level);
                sink_.UpdateProductLevel(p->Index(), level);
            }
            if (!c_.Ok()) return false;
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

        if (!PlaySet(s)) return false;
        sink_.UpdateStep("Probe 1");
        for (size_t i = 0; i < work.size(); ++i) {
            if (c_.Cancelled()) return false;
            CancelingTone* p = work[i];
            sink_.MeasureTone(p->Index(), p->RequiredLevel());
            double g = 0;
            if (!Measure(p->Index(), g)) return false;
            const double v = std::clamp(1.0 - std::pow(10.0, (g - p->MeasuredLevel()) * 0.1) * 0.5, -1.0, 1.0);
            theta[i] = std::acos(v) * kDegreesPerRadian;
            if (theta[i] < 0) theta[i] += 360.0;
            p->SetPhase(theta[i]);
        }

        if (!c_.Ok() || !PlaySet(s)) return false;
        sink_.UpdateStep("Probe 2");
        for (size_t i = 0; i < work.size(); ++i) {
            if (c_.Cancelled()) return false;
            CancelingTone* p = work[i];
            sink_.MeasureTone(p->Index(), p->RequiredLevel());
            double level = 0;
            if (!Measure(p->Index(), level)) return false;
            p->SetMeasuredLevel(level);
            p->SetPhase(360.0 - theta[i]);
        }

        if (!c_.Ok() || !PlaySet(s)) return false;
        sink_.UpdateStep("Cancel");
        for (size_t i = 0; i < work.size(); ++i) {
            if (c_.Cancelled()) return false;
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

        if (!c_.Ok()) return false;
        for (CancelingTone* p : work) p->Commit();
        bool rescaled = false;
        if (std::fabs(Synthesizer(m_).SynthesizeSignal(s, true)->PeakComponent()) > 0.9) {
            m_.MarkScaleStale();
            ComputeScaleFactor(m_);
            rescaled = true;
        }
        if (!PlaySet(s)) return false;
        if (rescaled && !SG(sg_.AlcSearch())) return false;
        return c_.Ok();
    }

    OperationContext& c_;
    SignalManager& m_;
    SignalGenerator& sg_;
    SpectrumAnalyzer& sa_;
    Feedback& sink_;
    const bool correct_;
};

}  // namespace

void RunCorrection(OperationContext& context, bool correct) { CorrectionRun(context, correct).Run(); }

}  // namespace orvane
