// Connection points: sinks advised and unadvised, also from inside an event and
// from other threads while events fire.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "stack_dispatch.h"
#include "connection_point.h"
#include "temporary_registry.h"
#include "text.h"

using namespace orvane::automation;

namespace {

// An event sink: counts Ticked events and runs an optional action inside each.
class Sink : public StackDispatch {
public:
    // The counters are atomic because events may arrive on threads other than the test's.
    std::atomic<int> ticks{0};
    std::atomic<int> lastNumber{0};
    std::function<void()> onTick;
    // The answer is returned only after the sink has counted the event, so a failing sink still
    // records every tick.
    HRESULT answer = S_OK;

    // Anything other than method 1 with a number and matching text "tick N" is refused without
    // counting. rgvarg[1] is the first declared argument.
    HRESULT Invoke(DISPID id, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        if (id != 1 || flags != DISPATCH_METHOD || !params || params->cArgs != 2) return DISP_E_MEMBERNOTFOUND;
        // Reverse order: the text, then the number.
        if (params->rgvarg[1].vt != VT_I4 || params->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        if (BstrText(params->rgvarg[0].bstrVal) != "tick " + std::to_string(params->rgvarg[1].lVal))
            return DISP_E_TYPEMISMATCH;
        lastNumber = params->rgvarg[1].lVal;
        ++ticks;
        if (onTick) onTick();
        return answer;
    }
};

class EventsTest : public TemporaryRegistry {
protected:
    // Each test works on the events connection point. Asking for an interface the object does not
    // fire must give CONNECT_E_NOCONNECTION.
    void SetUp() override {
        TemporaryRegistry::SetUp();
        object_ = Create();
        ASSERT_NE(object_, nullptr);
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(object_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID_ITestObjectEvents, &point_), S_OK);
        IConnectionPoint* none = nullptr;
        EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyBag, &none), CONNECT_E_NOCONNECTION);
        container->Release();
    }
    void TearDown() override {
        if (point_) point_->Release();
        if (object_) {
            // The point is released first, so a count of zero here shows nothing else still holds
            // the object.
            EXPECT_EQ(object_->Release(), 0u);
        }
        TemporaryRegistry::TearDown();
    }

    ITestObject* object_ = nullptr;
    IConnectionPoint* point_ = nullptr;
};

TEST_F(EventsTest, EverySinkGetsEachEventAndAFailingSinkIsSkipped) {
    Sink a, b, failing;
    failing.answer = E_FAIL;
    DWORD ca = 0, cb = 0, cf = 0;
    ASSERT_EQ(point_->Advise(&a, &ca), S_OK);
    ASSERT_EQ(point_->Advise(&failing, &cf), S_OK);
    ASSERT_EQ(point_->Advise(&b, &cb), S_OK);
    EXPECT_NE(ca, cb);
    // All three sinks see all three events even though one of them fails, and Fire still reports
    // S_OK.
    ASSERT_EQ(object_->Fire(3), S_OK);
    EXPECT_EQ(a.ticks, 3);
    EXPECT_EQ(b.ticks, 3);
    EXPECT_EQ(failing.ticks, 3);
    EXPECT_EQ(b.lastNumber, 3);

    // A cookie works once. The repeat and the never-issued 0 are refused.
    ASSERT_EQ(point_->Unadvise(ca), S_OK);
    EXPECT_EQ(point_->Unadvise(ca), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point_->Unadvise(0), CONNECT_E_NOCONNECTION);
    // After unadvising, sink a receives nothing from the other-thread firing while b gains 2 more.
    ASSERT_EQ(object_->FireFromThread(2), S_OK);
    EXPECT_EQ(a.ticks, 3);
    EXPECT_EQ(b.ticks, 5);
    EXPECT_EQ(a.references, 1u);  // its reference went back
    point_->Unadvise(cb);
    point_->Unadvise(cf);

    DWORD cookie = 7;
    EXPECT_EQ(point_->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(point_->Advise(&a, nullptr), E_POINTER);
}

// On its first event the sink unadvises itself and advises another one. With three events, that
// gives self 1 and added the later 2, so each event uses the sinks present when it fires.
TEST_F(EventsTest, ASinkMayUnadviseAndAdviseFromInsideAnEvent) {
    Sink self, added;
    DWORD selfCookie = 0, addedCookie = 0;
    self.onTick = [&] {
        if (self.ticks == 1) {
            EXPECT_EQ(point_->Unadvise(selfCookie), S_OK);
            EXPECT_EQ(point_->Advise(&added, &addedCookie), S_OK);
        }
    };
    ASSERT_EQ(point_->Advise(&self, &selfCookie), S_OK);
    ASSERT_EQ(object_->Fire(3), S_OK);
    EXPECT_EQ(self.ticks, 1);   // gone after its first event
    EXPECT_EQ(added.ticks, 2);  // there from the second on
    EXPECT_EQ(point_->Unadvise(addedCookie), S_OK);
}

// Two threads fire continuously while two others advise and unadvise 300 short-lived sinks each.
// The steady sink must keep receiving events and end holding only its own reference.
TEST_F(EventsTest, SinksComeAndGoWhileEventsFireOnOtherThreads) {
    std::atomic<bool> stop{false};
    Sink steady;
    DWORD steadyCookie = 0;
    ASSERT_EQ(point_->Advise(&steady, &steadyCookie), S_OK);
    std::vector<std::thread> firers;
    for (int t = 0; t < 2; ++t)
        firers.emplace_back([&] {
            while (!stop) object_->Fire(5);
        });
    std::vector<std::thread> advisers;
    for (int t = 0; t < 2; ++t)
        advisers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                Sink transient;
                DWORD cookie = 0;
                ASSERT_EQ(point_->Advise(&transient, &cookie), S_OK);
                std::this_thread::yield();
                ASSERT_EQ(point_->Unadvise(cookie), S_OK);
                // A firing that copied the list still holds a reference; it lets go
                // before the sink may go away.
                while (transient.references != 1) std::this_thread::yield();
            }
        });
    for (auto& t : advisers) t.join();
    stop = true;
    for (auto& t : firers) t.join();
    EXPECT_GT(steady.ticks, 0);
    EXPECT_EQ(point_->Unadvise(steadyCookie), S_OK);
    EXPECT_EQ(steady.references, 1u);
}

TEST(ConnectionPointAlone, ReleasesEverySinkWhenDisconnected) {
    // This container's AddRef and Release do no counting, so the ConnectionPoint can be used
    // outside any object.
    struct Container : IConnectionPointContainer {
        HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
        HRESULT FindConnectionPoint(const IID&, IConnectionPoint**) override { return E_NOTIMPL; }
    } container;
    Sink a;
    {
        ConnectionPoint point(&container, DIID_ITestObjectEvents);
        DWORD cookie = 0;
        ASSERT_EQ(point.Advise(&a, &cookie), S_OK);
        EXPECT_TRUE(point.HasSinks());
        // Advise holds one reference of its own on the sink.
        EXPECT_EQ(a.references, 2u);
        // The arguments are given in declared order, number first. The sink accepting them shows
        // Fire reverses them into rgvarg.
        std::vector<VARIANT> args(2);
        args[0].vt = VT_I4;
        args[0].lVal = 9;
        args[1].vt = VT_BSTR;
        args[1].bstrVal = NewBstr("tick 9");
        // With one sink advised, Fire returns 1.
        EXPECT_EQ(point.Fire(1, std::move(args)), 1);
    }
    // Destroying the point gave back the reference it held on the sink.
    EXPECT_EQ(a.references, 1u);
    EXPECT_EQ(a.lastNumber, 9);
}

}  // namespace
