#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dravix/zef.h"

namespace orvane::testing {

// One progress event as a client sees it, with the step text copied.
struct Seen {
    int32_t type = 0;
    int32_t index = 0;
    uint16_t number = 0;
    float level = 0, flatness = 0;
    std::string text;
};

// Collects the events of the flat callback (which carries no context) and lets a
// test wait for Complete. A hook may run inside the callback, on the worker.
class EventRecorder {
public:
    static EventRecorder& Instance() {
        static EventRecorder r;
        return r;
    }
    static void Callback(ZefEvent e) { Instance().Add(e); }

    void Reset(std::function<void(const Seen&)> hook = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
        hook_ = std::move(hook);
    }
    // Waits for a Complete event; false after the time limit.
    bool WaitComplete(std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            for (const Seen& s : events_)
                if (s.type == ZefEventComplete) return true;
            return false;
        });
    }
    // How the operation ended (ZefOutcome of its Complete event), -1 before it did.
    int Outcome() {
        for (const Seen& s : Events())
            if (s.type == ZefEventComplete) return s.number;
        return -1;
    }
    std::vector<Seen> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<std::string> Steps() {
        std::vector<std::string> out;
        for (const Seen& s : Events())
            if (s.type == ZefEventStep) out.push_back(s.text);
        return out;
    }
    // "S:text", "P:n", "I:n", "M:index", "L:index", "F", "C" per event.
    std::vector<std::string> Trace() {
        std::vector<std::string> out;
        for (const Seen& s : Events()) {
            switch (s.type) {
                case ZefEventFlatness: out.push_back("F"); break;
                case ZefEventMeasuring: out.push_back("M:" + std::to_string(s.index)); break;
                case ZefEventLevel: out.push_back("L:" + std::to_string(s.index)); break;
                case ZefEventStep: out.push_back("S:" + s.text); break;
                case ZefEventIteration: out.push_back("I:" + std::to_string(s.number)); break;
                case ZefEventPhaseSet: out.push_back("P:" + std::to_string(s.number)); break;
                case ZefEventComplete: out.push_back("C"); break;
                default: out.push_back("?"); break;
            }
        }
        return out;
    }

private:
    void Add(const ZefEvent& e) {
        Seen s;
        s.type = e.type;
        s.level = e.level;
        if (e.type == ZefEventStep) s.text = e.data.text ? e.data.text : "";
        if (e.type == ZefEventMeasuring || e.type == ZefEventLevel) s.index = e.data.index;
        if (e.type == ZefEventIteration || e.type == ZefEventPhaseSet || e.type == ZefEventComplete)
            s.number = e.data.number;
        if (e.type == ZefEventFlatness) s.flatness = e.data.flatness;
        std::function<void(const Seen&)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = hook_;
        }
        // The hook runs before the event is visible, so a test waiting for Complete
        // goes on only once the hook has returned.
        if (hook) hook(s);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(s);
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> events_;
    std::function<void(const Seen&)> hook_;
};

}  // namespace orvane::testing
