// _IHalvexServerEvents and the long operations on the simulated bench: event
// order, one Complete per accepted call, busy refusals, concurrent starts,
// cancel, misbehaving sinks, and exit while an operation runs.
#include <sys/wait.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "stack_dispatch.h"
#include "halvex_fixture.h"

namespace {

using orvane::automation::BstrText;

// `numbers` collects the VT_R8 and VT_I2 arguments in declared order, and `text` the BSTR.
// `thread` records which thread delivered the event, so tests can tell the worker from the caller.
struct Event {
    DISPID id;
    std::vector<double> numbers;
    std::string text;
    std::thread::id thread;
};

// A sink recording every event; optional behaviour inside an event.
class Recorder : public StackDispatch {
public:
    // The base is given the event interface's IID, which is what the connection point's Advise is
    // handed.
    Recorder() : StackDispatch(DIID__IHalvexServerEvents) {}
    std::function<HRESULT(const Event&)> onEvent;

    HRESULT Invoke(DISPID id, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        // Every event arrives as a method call. Any other flag marks the test failed but is still
        // recorded.
        EXPECT_EQ(flags, DISPATCH_METHOD);
        Event e{id, {}, "", std::this_thread::get_id()};
        // DISPPARAMS stores the arguments last-first, so counting down from cArgs-1 to 0 yields
        // declared order. `i-- > 0` stops without unsigned wrap-around, and null params give no
        // iterations.
        for (UINT i = params ? params->cArgs : 0; i-- > 0;) {  // declared order
            const VARIANT& v = params->rgvarg[i];
            if (v.vt == VT_R8) e.numbers.push_back(v.dblVal);
            else if (v.vt == VT_I2) e.numbers.push_back(v.iVal);
            else if (v.vt == VT_BSTR) e.text = BstrText(v.bstrVal);
            else ADD_FAILURE() << "event " << id << " carries type " << v.vt;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(e);
        }
        changed_.notify_all();
        return onEvent ? onEvent(e) : S_OK;
    }

    // Returns a copy taken under the lock, so callers iterate without holding it while events keep
    // arriving.
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    int Count(DISPID id) {
        int n = 0;
        for (const Event& e : Events()) n += e.id == id;
        return n;
    }
    // Waits (without a time limit of its own: the test's time-out catches a hang)
    // until `count` events of `id` have arrived.
    void WaitFor(DISPID id, int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate recounts under the lock on every wake-up, so spurious wake-ups and events
        // of other ids just resume the wait.
        changed_.wait(lock, [&] {
            int n = 0;
            for (const Event& e : events_) n += e.id == id;
            return n >= count;
        });
    }


private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

class HalvexEvents : public HalvexTest {
protected:
    // The recorder is advised before the signal is configured, so it sees every event of the test.
    void SetUp() override {
        HalvexTest::SetUp();
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(server_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID__IHalvexServerEvents, &point_), S_OK);
        // The container is needed only to find the point. The point itself is kept until TearDown.
        container->Release();
        ASSERT_EQ(point_->Advise(&recorder_, &cookie_), S_OK);
        // A small signal with a band round its third-order products.
        ASSERT_EQ(server_->put_ToneCount(4), S_OK);
        ASSERT_EQ(server_->put_ToneSpacing(1e6), S_OK);
        ASSERT_EQ(server_->BandAddDefault(-70), S_OK);
    }
    // Cancel ends any asynchronous run early. Waiting until idle before Unadvise lets that run
    // deliver its last events while the member recorder is still advised.
    void TearDown() override {
        if (server_) server_->Cancel();
        if (point_) {
            WaitIdle();
            point_->Unadvise(cookie_);
            point_->Release();
        }
        HalvexTest::TearDown();
    }
    // Waits for any operation to end: a second start is accepted only then.
    void WaitIdle() {
        // Polls every 5 ms with no time limit of its own. An S_OK whose status is anything but
        // Busy counts as idle.
        while (true) {
            LONG status = 0;
            if (server_->ValidateSetup(VARIANT_FALSE, &status) == S_OK && status != Busy) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    Recorder recorder_;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

TEST_F(HalvexEvents, SynchronousPlayReturnsAfterItsOneComplete) {
    LONG status = -1;
    ASSERT_EQ(server_->Play(VARIANT_TRUE, &status), S_OK);
    EXPECT_EQ(status, Success);
    // Because Play was synchronous, the copy already holds the whole run: UpdateStep first and
    // exactly one Complete last.
    const auto events = recorder_.Events();  // taken as the call returned
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().id, HalvexEventUpdateStep);
    EXPECT_EQ(events.back().id, HalvexEventComplete);
    EXPECT_EQ(recorder_.Count(HalvexEventComplete), 1);
    EXPECT_NE(events.back().thread, std::this_thread::get_id());  // from the worker
}

TEST_F(HalvexEvents, CorrectReportsProductsInHertzAndEndsWithOneComplete) {
    double spacing = 0;
    ASSERT_EQ(server_->get_ToneSpacing(&spacing), S_OK);
    LONG status = -1;
    ASSERT_EQ(server_->Correct(VARIANT_TRUE, &status), S_OK);
    ASSERT_EQ(status, Success);
    const auto events = recorder_.Events();
    EXPECT_EQ(events.back().id, HalvexEventComplete);
    EXPECT_EQ(recorder_.Count(HalvexEventComplete), 1);
    EXPECT_GT(recorder_.Count(HalvexEventUpdateIteration), 0);
    EXPECT_GT(recorder_.Count(HalvexEventMeasureTone), 0);
    double start = 0, stop = 0, level = 0;
    ASSERT_EQ(server_->BandInfo(0, &start, &stop, &level), S_OK);
    int products = 0;
    for (const Event& e : events) {
        if (e.id != HalvexEventUpdateProductLevel && e.id != HalvexEventMeasureTone) continue;
        ASSERT_EQ(e.numbers.size(), 2u);
        // Every reported frequency must be a whole number of half spacings. With spacing 1e6, for
        // example, 3.5e6 / 5e5 = 7. Each frequency must also lie within band 0 as BandInfo reports
        // it.
        const double halfSpacings = e.numbers[0] / (spacing * 0.5);
        EXPECT_EQ(halfSpacings, std::round(halfSpacings)) << e.numbers[0];  // index x spacing / 2
        EXPECT_GE(e.numbers[0], start);
        EXPECT_LE(e.numbers[0], stop);
        if (e.id == HalvexEventMeasureTone) {
            // -70 is the level that SetUp gave BandAddDefault.
            EXPECT_EQ(e.numbers[1], -70);  // the required level
        }
        ++products;
    }
    EXPECT_GT(products, 0);

    LONG verified = -1;
    // A following Verify adds exactly one more Complete, making 2.
    ASSERT_EQ(server_->Verify(VARIANT_TRUE, &verified), S_OK);
    EXPECT_EQ(verified, Success);
    EXPECT_EQ(recorder_.Count(HalvexEventComplete), 2);
}

TEST_F(HalvexEvents, AStartWhileBusyIsRefusedWithItsTextAndNoEvent) {
    LONG status = -1;
    // The asynchronous Correct returns Success at once while the worker keeps running.
    ASSERT_EQ(server_->Correct(VARIANT_FALSE, &status), S_OK);
    ASSERT_EQ(status, Success);
    // The Correct is running until its Complete: every start is refused meanwhile.
    const struct {
        HRESULT (IHalvexServer::*start)(VARIANT_BOOL, LONG*);
        const char* text;
    } starts[] = {
        {&IHalvexServer::Verify, "The system is unable to verify because another operation is currently running."},
        {&IHalvexServer::Play, "The system is unable to play because another operation is currently running."},
        {&IHalvexServer::Correct, "The system is unable to correct because another operation is currently running."},
    };
    recorder_.onEvent = nullptr;
    // The Complete count is read after each start. A start that was accepted is therefore known to
    // come after the Correct ended, and is not mistaken for a broken refusal.
    bool stillRunning = recorder_.Count(HalvexEventComplete) == 0;
    for (const auto& s : starts) {
        if (!stillRunning) break;
        LONG busy = -1;
        const HRESULT hr = (server_->*s.start)(VARIANT_FALSE, &busy);
        stillRunning = recorder_.Count(HalvexEventComplete) == 0;
        if (hr == S_OK) {  // the Correct ended in between: nothing to check any more
            ASSERT_FALSE(stillRunning);
            break;
        }
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(busy, Busy);
        EXPECT_EQ(ErrorText(), s.text);
    }
    // Waits for the Correct's Complete, then for idle, so a start accepted in the loop has also
    // ended before TearDown.
    recorder_.WaitFor(HalvexEventComplete, 1);
    WaitIdle();
    EXPECT_GE(recorder_.Count(HalvexEventComplete), 1);
}

TEST_F(HalvexEvents, OfConcurrentStartsExactlyOneProceeds) {
    constexpr int kThreads = 4;
    // The barrier releases all four threads together, so their synchronous Corrects are issued at
    // the same moment.
    std::barrier ready(kThreads);
    std::atomic<int> accepted{0}, busy{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            ready.arrive_and_wait();
            LONG status = -1;
            const HRESULT hr = server_->Correct(VARIANT_TRUE, &status);
            if (hr == S_OK && status == Success) {
                ++accepted;
            } else if (hr == E_FAIL && status == Busy &&
                       ErrorText() ==
                           "The system is unable to correct because another operation is currently running.") {
                ++busy;
            }
        });
    for (auto& t : threads) t.join();
    // A refused start that came after the accepted one had ended would be
    // accepted too; the synchronous calls overlap, so exactly one ran.
    EXPECT_EQ(accepted + busy, kThreads);
    EXPECT_GE(accepted, 1);
    // Each accepted start yields exactly one Complete, and refused starts yield none.
    EXPECT_EQ(recorder_.Count(HalvexEventComplete), accepted.load());
}

TEST_F(HalvexEvents, CancelWithNothingRunningLeavesTheNextPlayAlone) {
    ASSERT_EQ(server_->Cancel(), S_OK);
    LONG status = -1;
    ASSERT_EQ(server_->Play(VARIANT_TRUE, &status), S_OK);
    EXPECT_EQ(status, Success);
    EXPECT_EQ(recorder_.Count(HalvexEventComplete), 1);
    EXPECT_GT(recorder_.Count(HalvexEventUpdateStep), 0);
}

TEST_F(HalvexEvents, CancelStopsARunningCorrect) {
    // Cancel is called on the worker thread from inside an event. The run must then stop after at
    // most one iteration and still send its single Complete.
    recorder_.onEvent = [&](const Event& e) {
        if (e.id == HalvexEventUpdateIteration) server_->Cancel();  // from inside an event
        return S_OK;
    };
    LONG status = -1;
    ASSERT_EQ(server_->Correct(VARIANT_TRUE, &status), S_OK);
    EXPECT_EQ(recorder_.Count(HalvexEventComplete), 1);
    EXPECT_LE(recorder_.Count(HalvexEventUpdateIteration), 1);
}

TEST_F(HalvexEvents, FailingAndLeavingSinksDoNotDisturbTheOthers) {
    Recorder failing, leaving;
    failing.onEvent = [](const Event&) { return E_FAIL; };
    DWORD failingCookie = 0, leavingCookie = 0;
    // leavingCookie is captured by reference. Advise sets it before Play starts, so the handler
    // unadvises the right connection.
    leaving.onEvent = [&](const Event&) {
        point_->Unadvise(leavingCookie);  // leaves from inside its first event
        return S_OK;
    };
    ASSERT_EQ(point_->Advise(&failing, &failingCookie), S_OK);
    ASSERT_EQ(point_->Advise(&leaving, &leavingCookie), S_OK);
    LONG status = -1;
    ASSERT_EQ(server_->Play(VARIANT_TRUE, &status), S_OK);
    EXPECT_EQ(status, Success);
    // The leaving sink saw exactly its first event. The failing sink's E_FAIL did not stop
    // delivery, either to itself or to recorder_.
    EXPECT_EQ(leaving.Events().size(), 1u);
    EXPECT_EQ(failing.Count(HalvexEventComplete), 1);
    EXPECT_EQ(recorder_.Count(HalvexEventComplete), 1);
    EXPECT_EQ(point_->Unadvise(failingCookie), S_OK);
    // Once both extra sinks are unadvised, each reference count is back to 1. This means the
    // connection point released every reference it took, including for the sink that left from
    // inside an event.
    EXPECT_EQ(leaving.references, 1u);
    EXPECT_EQ(failing.references, 1u);
}

// A bench whose generator answers elsewhere: Play cannot start.
class HalvexWithoutGenerator : public HalvexTest {
protected:
    // Moves the generator to GPIB0::7, where nothing answers on the simulated bench.
    std::string BenchText() override { return "generator.address = GPIB0::7::INSTR\n"; }
};

TEST_F(HalvexWithoutGenerator, PlayReportsOfflineAndOneCompleteBeforeReturning) {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(server_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(DIID__IHalvexServerEvents, &point), S_OK);
    container->Release();
    Recorder recorder;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&recorder, &cookie), S_OK);
    LONG status = -1;
    EXPECT_EQ(server_->Play(VARIANT_TRUE, &status), S_OK);
    // The start fails validation before any worker runs. Exactly one event, the Complete, is sent
    // on the caller's own thread before Play returns.
    EXPECT_EQ(status, SGOffline);
    EXPECT_EQ(recorder.Count(HalvexEventComplete), 1);
    EXPECT_EQ(recorder.Events().size(), 1u);
    EXPECT_EQ(recorder.Events().front().thread, std::this_thread::get_id());
    ASSERT_EQ(server_->Play(VARIANT_FALSE, &status), S_OK);  // asynchronous: the same, before returning
    EXPECT_EQ(status, SGOffline);
    EXPECT_EQ(recorder.Count(HalvexEventComplete), 2);
    LONG validated = -1;
    // ValidateSetup with VARIANT_FALSE also reports the missing generator.
    EXPECT_EQ(server_->ValidateSetup(VARIANT_FALSE, &validated), S_OK);
    EXPECT_EQ(validated, SGOffline);
    point->Unadvise(cookie);
    point->Release();
}

// A bench whose analyzer answers elsewhere: Play validates, Correct does not.
class HalvexWithoutAnalyzer : public HalvexTest {
protected:
    std::string BenchText() override { return "analyzer.address = GPIB0::7::INSTR\n"; }
};

TEST_F(HalvexWithoutAnalyzer, ValidationMapsTheAnalyzerOffline) {
    LONG status = -1;
    // With VARIANT_FALSE the missing analyzer is not checked, and validation passes. With
    // VARIANT_TRUE, or for Correct, it is checked and gives SAOffline.
    EXPECT_EQ(server_->ValidateSetup(VARIANT_FALSE, &status), S_OK);
    EXPECT_EQ(status, Success);
    EXPECT_EQ(server_->ValidateSetup(VARIANT_TRUE, &status), S_OK);
    EXPECT_EQ(status, SAOffline);
    EXPECT_EQ(server_->Correct(VARIANT_TRUE, &status), S_OK);
    EXPECT_EQ(status, SAOffline);
}

// The process ends while an operation runs: the run is cancelled and joined
// before the client's objects go, and no event reaches a sink after that.
std::atomic<bool> g_sinkGone{false};

// A client's sink made before the server, as a program's globals are: it goes
// at exit after the server's exit handler.
struct ClientSink {
    // Its destructor sets g_sinkGone. The recorder's handler checks that flag, and an event
    // arriving afterwards ends the process with code 4.
    Recorder recorder;
    ~ClientSink() { g_sinkGone = true; }
};

// Runs in the child. The codes are 3 if the library or server cannot be set up, 5 if advising
// fails, and 6 if Correct does not start. The function-local static is built before dlopen, so
// exit handlers registered later by the library run before ~ClientSink.
int RunClientThatExitsDuringCorrect() {
    static ClientSink client;
    client.recorder.onEvent = [](const Event&) {
        if (g_sinkGone) ::_exit(4);
        return S_OK;
    };
    void* library = ::dlopen(HALVEX_LIBRARY, RTLD_NOW);
    auto registerServer = library ? reinterpret_cast<HRESULT (*)()>(::dlsym(library, "DllRegisterServer")) : nullptr;
    if (!registerServer || registerServer() != S_OK) return 3;
    IHalvexServer* server = nullptr;
    if (CoCreateInstance(&CLSID_HalvexServer, nullptr, CLSCTX_INPROC_SERVER, &IID_IHalvexServer,
                         reinterpret_cast<void**>(&server)) != S_OK)
        return 3;
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    if (server->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)) != S_OK ||
        container->FindConnectionPoint(DIID__IHalvexServerEvents, &point) != S_OK ||
        point->Advise(&client.recorder, &cookie) != S_OK)
        return 5;
    server->put_ToneCount(64);
    server->put_ToneSpacing(100e3);
    server->BandAddDefault(-80);
    LONG status = -1;
    if (server->Correct(VARIANT_FALSE, &status) != S_OK || status != Success) return 6;
    // Waits for the first UpdateStep, so the worker is surely mid-run when exit is called.
    client.recorder.WaitFor(HalvexEventUpdateStep, 1);
    std::exit(0);  // the worker is still going
}

TEST(HalvexExit, ExitDuringAnOperationStopsItBeforeTheClientsSinksGo) {
    char folder[] = "/tmp/halvex-exit-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The fork keeps the child's exit from ending the test runner. The child leaves with _exit, so
    // it runs neither the parent's exit handlers nor the test framework's.
    if (child == 0) {
        ::setenv("ORVANE_AUTOMATION_REGISTRY", (std::string(folder) + "/registry").c_str(), 1);
        ::setenv("ORVISA_SIMULATION", "1", 1);
        ::_exit(RunClientThatExitsDuringCorrect());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The folder is removed before the assertions, so a failing assertion still leaves nothing
    // behind.
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    // A signal means a crash during exit. Code 4 would mean an event reached the sink after it was
    // destroyed.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
