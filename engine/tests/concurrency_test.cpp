// The flat interface used the way automation clients and user interfaces use it:
// from several threads at once, while an operation runs, and from inside its
// progress callbacks. Run under ThreadSanitizer and AddressSanitizer too.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "flat_bench_fixture.h"

namespace orvane::testing {
namespace {

using Strings = std::vector<std::string>;

class Concurrency : public FlatBench {
protected:
    void SetUp() override {
        FlatBench::SetUp();
        // Third-order products of the default setup near -45 dBc, round 5 .. 8 MHz.
        ASSERT_EQ(orvisa_sim_configure("dut.iip3_dbm", "19.5"), 0);
        ZefAddBand(4.5e6, 8.5e6, -65);
    }
    // The last level reported for each product.
    static std::map<int32_t, float> LastLevels() {
        std::map<int32_t, float> last;
        for (const Seen& s : events().Events())
            if (s.type == ZefEventLevel) last[s.index] = s.level;
        return last;
    }
    static ZefIOConfig Gpib(int16_t primary) {
        ZefIOConfig c{};
        c.kind = ZefIOGPIB;
        c.address.gpib.primary = primary;
        return c;
    }
};

// Another thread reads and edits the setup, computes the CCDF and detects both
// instruments for as long as a Correct runs: the Correct still converges on what
// it started with, and nothing it measures is disturbed.
TEST_F(Concurrency, EditsCcdfAndDetectionDuringACorrect) {
    std::atomic<bool> running{true};
    std::atomic<int> rounds{0};
    std::thread client([&] {
        const ZefIOConfig generator = Gpib(19), analyzer = Gpib(18);
        for (int k = 0; running; ++k, ++rounds) {
            ZefCalculateCCDF(k % 2 ? 1 : -1);
            (void)ZefGetCCDFData(static_cast<uint32_t>(k % 151));
            EXPECT_TRUE(ZefDetectSG(&generator));
            EXPECT_TRUE(ZefDetectSA(&analyzer));
            ZefSetSARBW(100 + k % 3);
            ZefSetWaveformName(k % 2 ? "Edited" : "Multitone");
            (void)ZefGetWaveformName();
            (void)ZefGetSGModel();
            ZefSetTonePhase(1, 0, k);  // moves the samples: the run keeps its own copy
            (void)ZefGetTonePower(3);
            (void)ZefGetBandCount();
            ZefIOConfig* record = ZefGetSGIO();
            ZefFreeIOConfig(record);
        }
    });
    ASSERT_EQ(Run(ZefCorrect), ZefSuccess);
    running = false;
    client.join();
    EXPECT_GT(rounds.load(), 0);
    EXPECT_EQ(events().Outcome(), ZefFinished) << ::testing::PrintToString(events().Steps());
    const auto last = LastLevels();
    ASSERT_EQ(last.size(), 4u);  // products 10, 12, 14, 16
    for (const auto& [index, level] : last) {
        EXPECT_LE(level, -65.0f) << index;
        EXPECT_LT(level, -1.0f) << index;  // a real reading, not a disturbed marker's 0
    }
}

// The engine closed from another thread while a Correct runs: the close cancels
// and waits, and everything the client holds stays valid.
TEST_F(Concurrency, CloseFromAnotherThreadWhileCorrectRuns) {
    // The first measurement holds until the engine is gone from the interface,
    // so the close lands in the middle of the run.
    std::atomic<bool> started{false};
    events().Reset([&](const Seen& s) {
        if (s.type != ZefEventMeasuring || started.exchange(true)) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ZefGetNTones() != 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
    ASSERT_EQ(ZefCorrect(EventRecorder::Callback), ZefSuccess);
    std::thread closer([&] {
        while (!started) std::this_thread::yield();
        ZefClose();
    });
    closer.join();
    ASSERT_TRUE(events().WaitComplete());
    EXPECT_EQ(events().Outcome(), ZefCancelled);
    EXPECT_FALSE(ZefIsBusy());      // no engine: the neutral answer
    EXPECT_EQ(ZefGetNTones(), 0u);
    ZefOpen();  // and a new engine can start
    ZefNewFile();
    EXPECT_EQ(ZefGetNTones(), 8u);
}

// Closing the engine from inside its own Complete callback: the engine is freed
// only once the operation's thread has let go of it.
TEST_F(Concurrency, CloseFromInsideTheCompleteCallback) {
    std::atomic<bool> closed{false};
    events().Reset([&](const Seen& s) {
        if (s.type == ZefEventComplete) {
            ZefClose();
            closed = true;
        }
    });
    ASSERT_EQ(ZefPlay(EventRecorder::Callback), ZefSuccess);
    ASSERT_TRUE(events().WaitComplete());
    EXPECT_TRUE(closed);
    ZefOpen();
    ZefNewFile();
    events().Reset();
    EXPECT_EQ(Run(ZefPlay), ZefSuccess);
    EXPECT_EQ(events().Outcome(), ZefFinished);
}

TEST_F(Concurrency, RacingStartsLetExactlyOneProceed) {
    ASSERT_TRUE(ZefWaitForOperation(60000));
    // The accepted operation holds at its first report until every start was tried.
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    events().Reset([&](const Seen&) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return released; });
    });
    std::atomic<bool> go{false};
    std::atomic<int> accepted{0}, busy{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < 4; ++k) {
        clients.emplace_back([&, k] {
            while (!go) std::this_thread::yield();
            const int32_t status = (k % 2 ? ZefPlay : ZefVerify)(EventRecorder::Callback);
            if (status == ZefSuccess) ++accepted;
            if (status == ZefBusy) ++busy;
        });
    }
    go = true;
    for (auto& t : clients) t.join();
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(busy.load(), 3);
    ASSERT_TRUE(events().WaitComplete());
    EXPECT_TRUE(ZefWaitForOperation(60000));
}

TEST_F(Concurrency, WaitingForAnOperationHasNoSideEffects) {
    std::atomic<int> fromCallback{-1};
    events().Reset([&](const Seen& s) {
        if (s.type == ZefEventPhaseSet) fromCallback = ZefWaitForOperation(1000) ? 1 : 0;
    });
    ZefSetPower(30);  // above the generator's range: only Play's validation would clamp it
    const double power = ZefGetPower();
    ASSERT_EQ(ZefVerify(EventRecorder::Callback), ZefSuccess);
    EXPECT_TRUE(ZefIsBusy());
    EXPECT_FALSE(ZefWaitForOperation(0));
    EXPECT_TRUE(ZefWaitForOperation(-1));
    EXPECT_FALSE(ZefIsBusy());
    EXPECT_EQ(fromCallback.load(), 0);  // a callback cannot wait for its own operation
    EXPECT_EQ(ZefGetPower(), power);
}

TEST_F(Concurrency, CompleteCarriesHowTheOperationEnded) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int32_t (*start)(ZefCallback);
        int outcome;
    } cases[] = {
        {"finished", [] {}, ZefVerify, ZefFinished},
        {"cancelled",
         [] {
             events().Reset([](const Seen& s) {
                 if (s.type == ZefEventMeasuring) ZefCancel();
             });
         },
         ZefVerify, ZefCancelled},
        {"refused", [] { ZefSetFrequency(90e9); }, ZefVerify, ZefFailed},
        {"instrument failure", [] { orvisa_sim_configure("analyzer.fault.no_answer", "*OPC?"); }, ZefVerify,
         ZefFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(orvisa_sim_reset(), 0);
        ZefNewFile();
        ZefAddBand(4.5e6, 8.5e6, -65);
        events().Reset();
        c.arrange();
        Run(c.start);
        EXPECT_EQ(events().Outcome(), c.outcome);
        if (c.outcome == ZefFailed) {
            EXPECT_STRNE(ZefGetLastError(), "");
        }
    }
}

TEST_F(Concurrency, RecordsTheEngineReturnsCanBeFreedWithFree) {
    ZefIOConfig* record = ZefGetSGIO();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->address.gpib.primary, 19);
    std::free(record);
    ZefFreeIOConfig(ZefGetSAIO());
}

// A failed connection keeps the session layer's own cause.
TEST_F(Concurrency, DetectionSaysWhyNothingAnswered) {
    struct Case {
        const char* name;
        const char* fault;
        const char* value;
        int16_t address;
        const char* because;
    } cases[] = {
        {"nothing at the address", nullptr, nullptr, 7, "GPIB0::7::INSTR"},
        {"another instrument answers", "generator.fault.identity", "Other,XY1,1,1", 19, "unknown generator"},
        {"no answer to the identity query", "generator.fault.no_answer", "*IDN?", 19, "VI_ERROR_TMO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(orvisa_sim_reset(), 0);
        if (c.fault) {
            ASSERT_EQ(orvisa_sim_configure(c.fault, c.value), 0);
        }
        const ZefIOConfig config = Gpib(c.address);
        EXPECT_FALSE(ZefDetectSG(&config));
        EXPECT_NE(std::string(ZefGetLastError()).find(c.because), std::string::npos) << ZefGetLastError();
    }
}

}  // namespace
}  // namespace orvane::testing
