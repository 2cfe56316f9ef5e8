#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "feedback.h"

namespace orvane::testing {

// A progress sink that keeps every report as a short text ("S:Measure", "P:1",
// "I:0", "M:10", "L:10", "F", "C") with the levels beside it, and may run a hook
// on each report (on the worker thread).
class RecordingFeedback : public Feedback {
public:
    struct Log {
        std::mutex mutex;
        std::vector<std::string> trace;
        std::vector<double> levels;  // measured level per "L", flatness per "F"
        std::function<void(const std::string&)> hook;
        Outcome outcome = Outcome::kFinished;

        std::vector<std::string> Trace() {
            std::lock_guard<std::mutex> lock(mutex);
            return trace;
        }
    };

    explicit RecordingFeedback(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    void UpdateFlatness(double db) override { Add("F", db); }
    void MeasureTone(int32_t index, double) override { Add("M:" + std::to_string(index)); }
    void UpdateProductLevel(int32_t index, double level) override { Add("L:" + std::to_string(index), level); }
    void UpdateStep(const char* text) override { Add(std::string("S:") + text); }
    void UpdateIteration(uint16_t n) override { Add("I:" + std::to_string(n)); }
    void UpdatePhaseSet(uint16_t n) override { Add("P:" + std::to_string(n)); }
    void Complete(Outcome outcome) override {
        {
            std::lock_guard<std::mutex> lock(log_->mutex);
            log_->outcome = outcome;
        }
        Add("C");
    }
    void ThreadStart() override {}
    void ThreadEnd() override {}

private:
    void Add(const std::string& entry, double value = 0) {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> lock(log_->mutex);
            log_->trace.push_back(entry);
            if (entry[0] == 'L' || entry[0] == 'F') log_->levels.push_back(value);
            hook = log_->hook;
        }
        if (hook) hook(entry);
    }
    std::shared_ptr<Log> log_;
};

}  // namespace orvane::testing
