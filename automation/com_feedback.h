#pragma once

#include "feedback.h"

namespace orvane::halvex {

class CHalvexServer;

// Turns the engine's progress reports into events of _IHalvexServerEvents. One
// per accepted operation; the engine owns it until its worker thread ends.
class COMFeedback : public Feedback {
public:
    explicit COMFeedback(CHalvexServer* server) : server_(server) {}

    void UpdateFlatness(double db) override;
    void MeasureTone(int32_t index, double requiredDbc) override;
    void UpdateProductLevel(int32_t index, double measuredDbc) override;
    void UpdateStep(const char* text) override;
    void UpdateIteration(uint16_t iteration) override;
    void UpdatePhaseSet(uint16_t) override {}  // no event carries the phase set
    void Complete(Outcome outcome) override;
    // The worker joins the multithreaded apartment for the run, and leaves it.
    void ThreadStart() override;
    void ThreadEnd() override;

private:
    double Offset(int32_t index) const;  // half tone spacings to Hz
    CHalvexServer* server_;
};

}  // namespace orvane::halvex
