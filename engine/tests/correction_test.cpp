// Correct and Verify on the simulated bench, driven through the engine itself so
// that the canceling tones can be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine.h"
#include "io_manager.h"
#include "orvisa_sim.h"
#include "recording_feedback.h"
#include "synthesizer.h"

namespace orvane::testing {
namespace {

using Strings = std::vector<std::string>;

class Correction : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVISA_SIMULATION", "1", 1);
        ASSERT_EQ(orvisa_sim_reset(), 0);
        // Third-order products of the default 8-tone setup near -45 dBc.
        ASSERT_EQ(orvisa_sim_configure("dut.iip3_dbm", "19.5"), 0);
        engine.NewFile();
        // Round the upper third-order products: 5, 6, 7 and 8 MHz.
        Edit([](SignalManager& m) { m.AddBand(4.5e6, 8.5e6, -65); });
    }
    void TearDown() override { IOManager::Instance().Shutdown(); }

    // Runs an operation to its end; returns the start status.
    int Run(Engine::Operation op) {
        log = std::make_shared<RecordingFeedback::Log>();
        log->hook = hook;
        return engine.Start(op, std::make_unique<RecordingFeedback>(log), true);
    }
    template <typename F>
    void Edit(F&& f) {
        engine.WithSetup([&](SignalManager& m) { f(m); });
    }
    // The canceling tones of a phase set as the engine holds them now.
    std::vector<CancelingTone> Tones(size_t set = 0) {
        return engine.WithSetup([&](const SignalManager& m) {
            std::vector<CancelingTone> out;
            for (const CancelingTone* t : m.CollectCancelingTones(set)) out.push_back(*t);
            return out;
        });
    }
    // Whether an instrument session is still open (the engine's drivers let go
    // of theirs at the end of every run).
    static bool Open(const char* key) { return IOManager::Instance().Holders(key) > 0; }
    static std::string State(const std::string& key) {
        char buf[8192];
        return orvisa_sim_state(key.c_str(), buf, sizeof buf) >= 0 ? buf : "<none>";
    }
    size_t Count(const std::string& entry) {
        const Strings t = log->Trace();
        return static_cast<size_t>(std::count(t.begin(), t.end(), entry));
    }

    Engine engine;
    std::shared_ptr<RecordingFeedback::Log> log;
    std::function<void(const std::string&)> hook;
};

TEST_F(Correction, BringsEveryProductToItsLevelAndVerifyConfirmsIt) {
    ASSERT_EQ(Run(Engine::Operation::kVerify), ZefSuccess);
    double worstBefore = -200;
    for (const CancelingTone& t : Tones()) worstBefore = std::max(worstBefore, t.MeasuredLevel());
    EXPECT_GT(worstBefore, -50.0);
    EXPECT_LT(worstBefore, -40.0);

    const int sweepsBefore = std::stoi(State("analyzer.sweeps"));
    orvisa_sim_clear_log("GPIB0::19::INSTR");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(Engine::Operation::kCorrect), ZefSuccess);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int downloads = 0;
    for (int k = 0, n = orvisa_sim_log_size("GPIB0::19::INSTR"); k < n; ++k) {
        char entry[256];
        orvisa_sim_log_entry("GPIB0::19::INSTR", k, entry, sizeof entry);
        downloads += std::string(entry).find("\"WFM1:") != std::string::npos;
    }
    // The engine's own share: one synthesis per download, timed here.
    const auto synthStart = std::chrono::steady_clock::now();
    const SignalManager model = engine.CopySetup().model;
    for (int k = 0; k < 20; ++k) Synthesizer(model).SynthesizeSignal(0, true);
    const double synthesis =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - synthStart).count() / 20 * downloads;
    EXPECT_LE(Count("S:Cancel"), 10u);
    for (const CancelingTone& t : Tones()) {
        EXPECT_LE(t.MeasuredLevel(), -65.0) << t.Index();
        EXPECT_GT(t.BasePower(), -1000.0) << t.Index();        // a committed correction
        EXPECT_EQ(t.AdjustmentPower(), CancelingTone::kNoPower);  // trials at rest
    }
    std::printf("[ figure ] one Correct: %zu iteration(s), %d sweeps, %d downloads; %.3f s in all, of which "
                "%.4f s synthesis in the engine, 1 s attenuator settling, the rest instrument exchanges\n",
                Count("S:Cancel"), std::stoi(State("analyzer.sweeps")) - sweepsBefore, downloads, seconds,
                synthesis);

    ASSERT_EQ(Run(Engine::Operation::kVerify), ZefSuccess);
    for (const CancelingTone& t : Tones()) EXPECT_LE(t.MeasuredLevel(), -65.0) << t.Index();
    EXPECT_EQ(State("analyzer.state_files"), "");
    EXPECT_EQ(State("analyzer.display"), "ON");
}

TEST_F(Correction, VerifyReportsEveryProductAndChangesNoCancelingTone) {
    Edit([](SignalManager& m) {
        for (CancelingTone* t : m.CollectCancelingTones(0)) t->SetBase(-50, 30);
    });
    ASSERT_EQ(Run(Engine::Operation::kVerify), ZefSuccess);
    EXPECT_EQ(log->Trace(), (Strings{"P:1", "I:0", "S:Measure", "M:10", "L:10", "M:12", "L:12", "M:14", "L:14",
                                     "M:16", "L:16", "C"}));
    for (const CancelingTone& t : Tones()) {
        EXPECT_EQ(t.BasePower(), -50);
        EXPECT_EQ(t.BasePhase(), 30);
        EXPECT_EQ(t.AdjustmentPower(), CancelingTone::kNoPower);
        EXPECT_NE(t.MeasuredLevel(), CancelingTone::kNotMeasured);
    }
}

TEST_F(Correction, EventsPerPhaseSetAndTrialOrder) {
    Edit([](SignalManager& m) {
        m.SetSetCount(2);
        m.AddBand(4.5e6, 5.5e6, -65);  // equal level: both bands hold index 10
    });
    ASSERT_EQ(Run(Engine::Operation::kCorrect), ZefSuccess);
    const Strings t = log->Trace();
    // Set 1 opens with its reference and a measurement of every product.
    const Strings opening{"P:1", "I:0", "S:Measure", "M:10", "L:10", "M:12", "L:12", "M:14", "L:14", "M:16",
                          "L:16", "M:10", "L:10", "I:1", "S:Probe 1"};
    ASSERT_GE(t.size(), opening.size());
    EXPECT_EQ(Strings(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(opening.size())), opening);
    const auto second = std::find(t.begin(), t.end(), "P:2");
    ASSERT_NE(second, t.end());
    EXPECT_EQ(*(second + 1), "I:0");
    EXPECT_EQ(*(second + 2), "S:Measure");
    EXPECT_EQ(t.back(), "C");
    for (size_t s = 0; s < 2; ++s)
        for (const CancelingTone& tone : Tones(s)) EXPECT_LE(tone.MeasuredLevel(), -65.0);
}

TEST_F(Correction, ProductsAlreadyInsideTheirLevelNeedNoTrial) {
    Edit([](SignalManager& m) { m.EditBand(0, 4.5e6, 8.5e6, -30); });  // products sit 5 dB or more below
    ASSERT_EQ(Run(Engine::Operation::kCorrect), ZefSuccess);
    EXPECT_EQ(Count("S:Measure"), 1u);
    EXPECT_EQ(Count("S:Probe 1"), 0u);
    EXPECT_EQ(Count("I:1"), 0u);
    for (const CancelingTone& t : Tones()) EXPECT_EQ(t.BasePower(), CancelingTone::kNoPower);
}

TEST_F(Correction, FlattenLevelsTheMeasuredTones) {
    ASSERT_EQ(orvisa_sim_configure("dut.tilt_db_per_mhz", "0.5"), 0);
    Edit([](SignalManager& m) {
        m.SetFlatten(true);
        m.RemoveBand(0);
    });
    ASSERT_EQ(Run(Engine::Operation::kVerify), ZefSuccess);
    ASSERT_EQ(Count("F"), 1u);
    const double before = log->levels.back();
    ASSERT_EQ(Run(Engine::Operation::kCorrect), ZefSuccess);
    ASSERT_EQ(Count("F"), 1u);
    const double after = log->levels.back();
    std::printf("[ figure ] flatness before %.2f dB, after %.2f dB\n", before, after);
    EXPECT_NEAR(before, 3.5, 0.4);  // 0.5 dB/MHz across 7 MHz
    // One pass: what is left is the third-order products that fall on the tones
    // themselves, and the reading noise.
    EXPECT_LT(after, 0.5);
    EXPECT_LT(after, before / 5);
    EXPECT_EQ(Count("M:-6"), 2u);  // two passes over every tone for Correct
}

TEST_F(Correction, CancelAtEachStepEndsCleanlyWithTheAnalyzerRestored) {
    for (const char* at : {"P:1", "S:Measure", "I:1", "S:Probe 1", "S:Probe 2", "S:Cancel", "L:12"}) {
        SCOPED_TRACE(at);
        engine.NewFile();
        Edit([](SignalManager& m) { m.AddBand(4.5e6, 8.5e6, -65); });
        ASSERT_EQ(orvisa_sim_reset(), 0);
        ASSERT_EQ(orvisa_sim_configure("dut.iip3_dbm", "19.5"), 0);
        hook = [&, at = std::string(at)](const std::string& entry) {
            if (entry == at) engine.Cancel();
        };
        ASSERT_EQ(Run(Engine::Operation::kCorrect), ZefSuccess);
        const Strings t = log->Trace();
        EXPECT_EQ(t.back(), "C");
        EXPECT_EQ(std::count(t.begin(), t.end(), "C"), 1);
        for (const CancelingTone& tone : Tones()) EXPECT_EQ(tone.AdjustmentPower(), CancelingTone::kNoPower);
        EXPECT_EQ(State("analyzer.state_files"), "");
        EXPECT_EQ(State("analyzer.display"), "ON");
        EXPECT_EQ(State("analyzer.center"), "13250000000");  // as it was before the run
        EXPECT_FALSE(engine.Busy());
        EXPECT_FALSE(Open("0::19::0"));
        EXPECT_FALSE(Open("0::18::0"));
    }
}

TEST_F(Correction, InstrumentFailureEndsTheRunLikeACancel) {
    hook = [](const std::string& entry) {
        if (entry == "S:Probe 1") orvisa_sim_configure("analyzer.fault.no_answer", "*OPC?");
    };
    ASSERT_EQ(Run(Engine::Operation::kCorrect), ZefSuccess);
    const Strings t = log->Trace();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.back(), "C");
    EXPECT_NE(t[t.size() - 2].find("VI_ERROR_TMO"), std::string::npos) << t[t.size() - 2];
    for (const CancelingTone& tone : Tones()) EXPECT_EQ(tone.AdjustmentPower(), CancelingTone::kNoPower);
    // The analyzer still takes commands, so its state came back.
    EXPECT_EQ(State("analyzer.state_files"), "");
    EXPECT_FALSE(engine.Busy());
    orvisa_sim_configure("analyzer.fault.no_answer", "");
    ASSERT_EQ(Run(Engine::Operation::kVerify), ZefSuccess);
    EXPECT_EQ(log->Trace().back(), "C");
}

// A cancel that arrives while a product is being measured lets that measurement
// finish: its level is stored and reported, and the run stops before the next.
TEST_F(Correction, ACancelDuringAMeasurementKeepsThatProductsLevel) {
    struct Case {
        const char* name;
        const char* after;  // the step whose first measurement is cancelled
    } cases[] = {{"measure", "S:Measure"}, {"cancel trial", "S:Cancel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.NewFile();
        Edit([](SignalManager& m) { m.AddBand(4.5e6, 8.5e6, -65); });
        bool armed = false;
        hook = [&, after = std::string(c.after)](const std::string& entry) {
            if (entry == after) armed = true;
            if (armed && entry.rfind("M:", 0) == 0) {
                engine.Cancel();
                armed = false;
            }
        };
        ASSERT_EQ(Run(Engine::Operation::kCorrect), ZefSuccess);
        const Strings t = log->Trace();
        const auto step = std::find(t.begin(), t.end(), c.after);
        ASSERT_NE(step, t.end());
        ASSERT_GE(t.end() - step, 4);
        EXPECT_EQ(*(step + 1), "M:10");
        EXPECT_EQ(*(step + 2), "L:10");  // the level measured while the cancel came
        EXPECT_EQ(*(step + 3), "C");     // and nothing after it
        const auto tones = Tones();
        ASSERT_FALSE(tones.empty());
        EXPECT_EQ(tones[0].Index(), 10);
        EXPECT_NE(tones[0].MeasuredLevel(), CancelingTone::kNotMeasured);
        EXPECT_FLOAT_EQ(static_cast<float>(tones[0].MeasuredLevel()), static_cast<float>(log->levels.back()));
    }
}

TEST_F(Correction, AnUnreadableMarkerReplyFailsTheRun) {
    ASSERT_EQ(orvisa_sim_configure("analyzer.fault.garbage", "CALCulate:MARKer1:Y?"), 0);
    ASSERT_EQ(Run(Engine::Operation::kVerify), ZefSuccess);
    const Strings t = log->Trace();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.back(), "C");
    EXPECT_NE(t[t.size() - 2].find("is not a number"), std::string::npos) << t[t.size() - 2];
    EXPECT_EQ(Count("L:10"), 0u);  // no level was made up
    for (const CancelingTone& tone : Tones()) EXPECT_EQ(tone.MeasuredLevel(), CancelingTone::kNotMeasured);
    EXPECT_EQ(log->outcome, Outcome::kFailed);
}

}  // namespace
}  // namespace orvane::testing
