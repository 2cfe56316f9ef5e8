/*
 * DLLFeedback turns each progress report into one ZefEvent. MakeEvent zero-fills the event and
 * sets its type and level, the report fills the one data field it carries, and Send hands the
 * event to the C callback when one is set. ThreadStart and ThreadEnd send nothing.
 */
#include "feedback.h"

namespace orvane {
namespace {

ZefEvent MakeEvent(int32_t type, float level = 0.0f) {
    // Zero-filling leaves every field that a report does not set at zero.
    ZefEvent e{};
    e.type = type;
    e.level = level;
    return e;
}

}  // namespace

void DLLFeedback::Send(const ZefEvent& event) const {
    // A null callback drops the event without sending anything.
    if (callback_) callback_(event);
}

void DLLFeedback::UpdateFlatness(double db) {
    ZefEvent e = MakeEvent(ZefEventFlatness);
    e.data.flatness = static_cast<float>(db);
    Send(e);
}

void DLLFeedback::MeasureTone(int32_t index, double requiredDbc) {
    ZefEvent e = MakeEvent(ZefEventMeasuring, static_cast<float>(requiredDbc));
    e.data.index = index;
    Send(e);
}

void DLLFeedback::UpdateProductLevel(int32_t index, double measuredDbc) {
    ZefEvent e = MakeEvent(ZefEventLevel, static_cast<float>(measuredDbc));
    e.data.index = index;
    Send(e);
}

void DLLFeedback::UpdateStep(const char* text) {
    ZefEvent e = MakeEvent(ZefEventStep);
    e.data.text = text;
    Send(e);
}

void DLLFeedback::UpdateIteration(uint16_t iteration) {
    ZefEvent e = MakeEvent(ZefEventIteration);
    e.data.number = iteration;
    Send(e);
}

void DLLFeedback::UpdatePhaseSet(uint16_t set) {
    ZefEvent e = MakeEvent(ZefEventPhaseSet);
    e.data.number = set;
    Send(e);
}

void DLLFeedback::Complete(Outcome outcome) {
    ZefEvent e = MakeEvent(ZefEventComplete);
    // The outcome travels as its enum value: 0 finished, 1 cancelled, 2 failed.
    e.data.number = static_cast<uint16_t>(outcome);
    Send(e);
}

}  // namespace orvane
