#pragma once

#include <cstdint>

#include "dravix/zef.h"

namespace orvane {

// How a long operation ended, as its Complete report carries it.
enum class Outcome : uint16_t { kFinished = 0, kCancelled = 1, kFailed = 2 };

// Progress sink of a long operation. The worker thread calls ThreadStart first
// and ThreadEnd last, then deletes the sink.
class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void UpdateFlatness(double db) = 0;                         // largest deviation
    virtual void MeasureTone(int32_t index, double requiredDbc) = 0;    // before a measurement
    virtual void UpdateProductLevel(int32_t index, double measuredDbc) = 0;
    virtual void UpdateStep(const char* text) = 0;
    virtual void UpdateIteration(uint16_t iteration) = 0;  // 0 at the start of each set
    virtual void UpdatePhaseSet(uint16_t set) = 0;         // 1-based
    virtual void Complete(Outcome outcome) = 0;
    virtual void ThreadStart() = 0;
    virtual void ThreadEnd() = 0;
};

// Feedback that turns each report into one ZefEvent for a C callback.
class DLLFeedback : public Feedback {
public:
    explicit DLLFeedback(ZefCallback callback) : callback_(callback) {}

    void UpdateFlatness(double db) override;
    void MeasureTone(int32_t index, double requiredDbc) override;
    void UpdateProductLevel(int32_t index, double measuredDbc) override;
    void UpdateStep(const char* text) override;
    void UpdateIteration(uint16_t iteration) override;
    void UpdatePhaseSet(uint16_t set) override;
    void Complete(Outcome outcome) override;
    void ThreadStart() override {}
    void ThreadEnd() override {}

private:
    void Send(const ZefEvent& event) const;
    ZefCallback callback_;
};

}  // namespace orvane
