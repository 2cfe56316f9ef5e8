// Long operations through the flat interface, on the simulated bench: the start
// protocol, validation, Play of one set and of the multi-set sequence, cancel, and
// instruments that fail in the middle.
#include <atomic>
#include <memory>
#include <condition_variable>
#include <thread>

#include "flat_bench_fixture.h"

namespace orvane::testing {
namespace {

using Strings = std::vector<std::string>;
using Operations = FlatBench;

// Runs one default Play through Run, which waits for the engine to be free and then for Complete.
// It then reads the simulated generator's state and command log.
TEST_F(Operations, PlayOfOneSetSelectsTheSignalAndPlaysIt) {
    ASSERT_EQ(Run(ZefPlay), ZefSuccess);
    EXPECT_EQ(events().Trace(), (Strings{"S:Calculating waveform scale factor..", "P:1", "C"}));
    EXPECT_EQ(State("generator.selected"), "ARBI:MULTITONE_SIGNAL");
    EXPECT_EQ(State("generator.arb"), "ON");
    EXPECT_EQ(State("generator.output"), "ON");
    EXPECT_EQ(State("generator.frequency"), "2000000000");
    EXPECT_EQ(State("generator.sample_rate"), "100000000");
    EXPECT_EQ(State("generator.alc"), "ON");
    EXPECT_EQ(State("generator.filter"), "40E6");
    EXPECT_EQ(State("generator.errors"), "");
    // The log holds the commands the generator received, in order; Contains needs an exact
    // whole-line match.
    const Strings log = Log(kGenerator);
    EXPECT_TRUE(Contains(log, ":SOURce:RADio:ARB:WAVeform \"ARBI:Multitone_Signal\""));
    EXPECT_TRUE(Contains(log, ":MEMory:DATa:UNProtected \"WFM1:Multitone_Signal\", #3800"));
    // Clears the events so that WaitComplete in the next Run waits for a new Complete, not the one
    // already recorded, which would end the wait at once.
    events().Reset();
    EXPECT_EQ(Run(ZefPlay), ZefSuccess);  // the engine is free again
}

// For each repetition count, plays three phase sets and compares the sequence text the simulator
// stored. With 1000 repetitions each set gets its signal once, then 998 more times, then its
// switch once: 1 + 998 + 1 = 1000. With 2 it is one signal and one switch, and with 1 only the
// switch remains.
TEST_F(Operations, PlayOfThreeSetsComposesTheSequence) {
    struct Case {
        uint32_t repetitions;
        const char* sequence;
    } cases[] = {
        {1000,
         "MULTITONE_SIGNAL000,1,1,1\nMULTITONE_SIGNAL000,998,0,0\nMULTITONE_SWITCH000,1,0,0\n"
         "MULTITONE_SIGNAL001,1,0,1\nMULTITONE_SIGNAL001,998,0,0\nMULTITONE_SWITCH001,1,0,0\n"
         "MULTITONE_SIGNAL002,1,0,1\nMULTITONE_SIGNAL002,998,0,0\nMULTITONE_SWITCH002,1,0,0\n"},
        {2,
         "MULTITONE_SIGNAL000,1,1,1\nMULTITONE_SWITCH000,1,0,0\nMULTITONE_SIGNAL001,1,0,1\n"
         "MULTITONE_SWITCH001,1,0,0\nMULTITONE_SIGNAL002,1,0,1\nMULTITONE_SWITCH002,1,0,0\n"},
        {1, "MULTITONE_SWITCH000,1,1,1\nMULTITONE_SWITCH001,1,0,1\nMULTITONE_SWITCH002,1,0,1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repetitions);
        // The simulator is reset in each case so that the stored sequence and the alc_searches
        // count come from this case alone.
        ASSERT_EQ(orvisa_sim_reset(), 0);
        ZefSetNSets(3);
        ZefSetMPSSignalRepetitions(c.repetitions);
        events().Reset();
        ASSERT_EQ(Run(ZefPlay), ZefSuccess);
        EXPECT_EQ(events().Trace(), (Strings{"S:Calculating waveform scale factor..", "P:1", "P:2", "P:3",
                                             "S:Building Waveform Sequence..", "C"}));
        EXPECT_EQ(State("generator.sequence:Multitone_Sequence"), c.sequence);
        EXPECT_EQ(State("generator.selected"), "SEQ:MULTITONE_SEQUENCE");
        EXPECT_EQ(State("generator.arb"), "ON");
        EXPECT_EQ(State("generator.alc"), "OFF");
        EXPECT_EQ(State("generator.alc_searches"), "1");
        // Every segment it was told to select was there.
        EXPECT_EQ(State("generator.errors"), "");
    }
    // Each case resets the simulator, so the log holds only the last, one-repetition case; that is
    // why only switch segments appear in the expected command.
    const Strings log = Log(kGenerator);
    EXPECT_TRUE(Contains(log, ":SOURce:RADio:ARB:SEQuence \"Multitone_Sequence\" ,\"WFM1:Multitone_Switch000\", "
                              "1,1,1 ,\"WFM1:Multitone_Switch001\", 1,0,1 ,\"WFM1:Multitone_Switch002\", 1,0,1"));
}

// Holds the first operation inside its first event so the engine is certainly busy while three
// more starts are tried. It then checks that they were refused without their callbacks ever
// running.
TEST_F(Operations, SecondStartWhileOneRunsIsBusyAndSilent) {
    // The first operation's first event holds the worker until the test lets go.
    // The gate is shared with the hook, which may still be returning when the
    // test has moved on.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::atomic<bool> holding{false};
    };
    // Captured by value in the hook, the shared_ptr keeps the gate alive until both the hook and
    // the test have finished with it.
    auto gate = std::make_shared<Gate>();
    events().Reset([gate](const Seen&) {
        // exchange lets only the first event block; every later event, Complete included, passes
        // straight through once holding is set.
        if (gate->holding.exchange(true)) return;
        std::unique_lock<std::mutex> lock(gate->m);
        gate->cv.wait(lock, [&] { return gate->release; });
    });
    ASSERT_EQ(ZefCorrect(EventRecorder::Callback), ZefSuccess);  // flatten off, no bands: just runs
    // Polls for about 10 s at most, since the worker reaches its first event on its own thread
    // after ZefCorrect has already returned.
    for (int k = 0; k < 10000 && !gate->holding; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(gate->holding);
    // Static, because the lambdas passed as ZefCallback must be captureless to convert to function
    // pointers, so they cannot capture a local.
    static std::atomic<int> secondEvents{0};
    secondEvents = 0;
    EXPECT_EQ(ZefPlay([](ZefEvent) { ++secondEvents; }), ZefBusy);
    EXPECT_EQ(ZefVerify([](ZefEvent) { ++secondEvents; }), ZefBusy);
    // Validation is refused as well while an operation holds the engine.
    EXPECT_EQ(ZefValidateSetup(false), ZefBusy);
    {
        std::lock_guard<std::mutex> lock(gate->m);
        gate->release = true;
    }
    gate->cv.notify_all();
    ASSERT_TRUE(events().WaitComplete());
    // Zero shows that a refused start never calls its callback, not even with Complete.
    EXPECT_EQ(secondEvents, 0);
}

// Each case makes one precondition fail. It then expects the start call to return that status and
// to have delivered exactly one event, Complete.
TEST_F(Operations, RefusalsReportOneCompleteAndLeaveTheEngineIdle) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        int32_t (*start)(ZefCallback);
        int32_t status;
    } cases[] = {
        {"unreachable generator, Play", [] { SetGpib(true, 7); }, ZefPlay, ZefSGOffline},
        {"unreachable generator, Correct", [] { SetGpib(true, 7); }, ZefCorrect, ZefSGOffline},
        {"no analyzer, Correct", [] { SetGpib(false, 9); }, ZefCorrect, ZefSAOffline},
        {"no analyzer, Verify", [] { SetGpib(false, 9); }, ZefVerify, ZefSAOffline},
        {"carrier too high", [] { ZefSetFrequency(5e9); }, ZefPlay, ZefFrequencyOutOfRange},
        {"too wide", [] { ZefAddBand(-70e6, 0, -60); }, ZefPlay, ZefBandwidthExceeded},
        {"no 0 dB tone", [] { ZefSetToneEnable(0, 7, false); }, ZefPlay, ZefNoZeroPowerTone},
        {"wrong identity", [] { orvisa_sim_configure("generator.fault.identity", "Skarrow, VG9,1, C"); },
         ZefPlay, ZefSGOffline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NewFile and a simulator reset undo the previous case's setup, so each case meets only
        // its own fault.
        ZefNewFile();
        ASSERT_EQ(orvisa_sim_reset(), 0);
        c.setup();
        events().Reset();
        // Not started through Run, which would wait for the engine and for Complete; a refusal is
        // decided inside the call.
        EXPECT_EQ(c.start(EventRecorder::Callback), c.status);
        EXPECT_EQ(events().Trace(), Strings{"C"});  // delivered before the call returned
    }
}

// Points the analyzer at an address the simulator does not serve. Play still succeeds, and
// validation fails only when it is told to need the analyzer.
TEST_F(Operations, PlayNeedsNoAnalyzer) {
    SetGpib(false, 9);
    EXPECT_EQ(Run(ZefPlay), ZefSuccess);
    EXPECT_EQ(State("generator.selected"), "ARBI:MULTITONE_SIGNAL");
    EXPECT_EQ(Validate(true), ZefSAOffline);
    EXPECT_EQ(Validate(false), ZefSuccess);
}

// Without the analyzer, validation fits the setup to the generator: the 80 MHz spacing comes back
// as 50 MHz and the marker maximum becomes 64.
TEST_F(Operations, ValidationClampsTheSetupToTheGenerator) {
    ZefSetSpacing(80e6);
    ZefSetNTones(2);
    EXPECT_EQ(ZefValidateSetup(false), ZefSuccess);
    EXPECT_EQ(ZefGetSpacing(), 50e6);
    EXPECT_EQ(ZefGetMarkerMax(), 64u);
    // Sets the spacing again, since the validation above changed it.
    ZefSetSpacing(80e6);
    // With the analyzer nothing is clamped: the 80 MHz comb is too wide.
    EXPECT_EQ(ZefValidateSetup(true), ZefBandwidthExceeded);
    EXPECT_EQ(ZefGetSpacing(), 80e6);
}

// The hook cancels from inside the worker when set 2 is reported. Set 3 and the sequence build
// therefore never happen, yet the run still ends with Complete.
TEST_F(Operations, CancelInTheMiddleOfASequenceEndsCleanly) {
    ZefSetNSets(3);
    events().Reset([](const Seen& s) {
        if (s.type == ZefEventPhaseSet && s.number == 2) ZefCancel();
    });
    // Still ZefSuccess: the status only says the start was accepted, and the cancel shows only in
    // the trace.
    ASSERT_EQ(Run(ZefPlay), ZefSuccess);
    const Strings trace = events().Trace();
    EXPECT_EQ(trace.back(), "C");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "P:3"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "S:Building Waveform Sequence.."), 0);
    EXPECT_FALSE(Contains(Log(kGenerator), ":SOURce:RADio:ARB:WAVeform \"SEQ:Multitone_Sequence\";*OPC?"));
    events().Reset();
    EXPECT_EQ(Run(ZefPlay), ZefSuccess);  // released and free, and the cancel is forgotten
    // Six events are the whole three-set trace: the scale step, P:1 to P:3, the sequence step and
    // Complete. Getting all six shows no stop was carried over from the cancel.
    EXPECT_EQ(events().Trace().size(), 6u);
}

// Cancels right after the start returns, possibly before the worker has run. Play has already
// accepted, so the status is success and the run must still end with Complete.
TEST_F(Operations, CancelBeforeTheWorkerRunsIsHonoured) {
    events().Reset();
    const int32_t status = ZefPlay(EventRecorder::Callback);
    ZefCancel();
    EXPECT_EQ(status, ZefSuccess);
    ASSERT_TRUE(events().WaitComplete());
    EXPECT_EQ(events().Trace().back(), "C");
}

// Arms a generator fault from the hook once the scale-factor step is reported. It then expects the
// event before Complete to name the error, and a following clean run to work normally.
TEST_F(Operations, InstrumentFailingInTheMiddleEndsTheRunInOrder) {
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        const char* error;
    } cases[] = {
        {"dropped connection", "generator.fault.drop_after", "6", "VI_ERROR_CONN_LOST"},
        {"no answer", "generator.fault.no_answer", "*OPC?", "VI_ERROR_TMO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(orvisa_sim_reset(), 0);
        events().Reset([&](const Seen& s) {
            // Armed once validation is over, so that it strikes in the run itself.
            if (s.type == ZefEventStep && s.text == "Calculating waveform scale factor..") {
                EXPECT_EQ(orvisa_sim_configure(c.key, c.value), 0) << orvisa_sim_error();
            }
        });
        ASSERT_EQ(Run(ZefPlay), ZefSuccess);
        const Strings trace = events().Trace();
        ASSERT_GE(trace.size(), 3u);
        EXPECT_EQ(trace.back(), "C");
        // The event before Complete is the step that reports the failure; its text must contain
        // the error name.
        const std::string failure = trace[trace.size() - 2];
        EXPECT_NE(failure.find(c.error), std::string::npos)
            << ::testing::PrintToString(trace) << ::testing::PrintToString(Log(kGenerator));
        // Disarms the fault so that the next run is clean: drop_after goes back to -1 and the
        // other key to an empty value.
        orvisa_sim_configure(c.key, c.key == std::string("generator.fault.drop_after") ? "-1" : "");
        events().Reset();
        EXPECT_EQ(Run(ZefPlay), ZefSuccess);  // every session was released
        EXPECT_EQ(events().Trace().back(), "C");
        // A clean run selects the signal again, so the fault left the generator usable.
        EXPECT_EQ(State("generator.selected"), "ARBI:MULTITONE_SIGNAL");
    }
}

// Starts a five-set Play and closes the engine at once; the run's Complete must still arrive.
TEST_F(Operations, CloseWhileAnOperationRunsWaitsForIt) {
    ZefSetNSets(5);
    ASSERT_EQ(ZefPlay(EventRecorder::Callback), ZefSuccess);
    ZefClose();  // cancels and waits; nothing runs on a deleted engine
    EXPECT_TRUE(events().WaitComplete());
    // Reopened so that the fixture's TearDown has an engine to close.
    ZefOpen();
}

}  // namespace
}  // namespace orvane::testing
