/*
 * Relays the engine's progress reports to clients as events of the server. Each Feedback override
 * packs its arguments into VARIANTs and passes them to CHalvexServer::FireEvent under the matching
 * event id. Tone indexes become frequency offsets on the way. The outcome given to Complete is
 * dropped. ThreadStart and ThreadEnd put the worker thread in the multithreaded apartment for the
 * run.
 */
#include "com_feedback.h"

#include <vector>

#include "halvex_server.h"
#include "text.h"
#include "variant_values.h"

namespace orvane::halvex {


double COMFeedback::Offset(int32_t index) const {
    double spacing = 0;
    server_->get_ToneSpacing(&spacing);  // through the object's own property, as clients see it
    // The index counts half spacings from the carrier: with 1000 Hz spacing, index 3 gives 3 ×
    // 1000 × 0.5 = 1500 Hz. If the property read writes nothing, spacing stays 0 and every offset
    // is 0.
    return index * spacing * 0.5;
}

void COMFeedback::UpdateFlatness(double db) { server_->FireEvent(HalvexEventUpdateFlatness, {automation::DoubleVariant(db)}); }

void COMFeedback::MeasureTone(int32_t index, double requiredDbc) {
    server_->FireEvent(HalvexEventMeasureTone, {automation::DoubleVariant(Offset(index)), automation::DoubleVariant(requiredDbc)});
}

void COMFeedback::UpdateProductLevel(int32_t index, double measuredDbc) {
    server_->FireEvent(HalvexEventUpdateProductLevel, {automation::DoubleVariant(Offset(index)), automation::DoubleVariant(measuredDbc)});
}

void COMFeedback::UpdateStep(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = automation::NewBstr(std::string(text ? text : ""));
    server_->FireEvent(HalvexEventUpdateStep, {v});
}

void COMFeedback::UpdateIteration(uint16_t iteration) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = static_cast<int16_t>(iteration);
    server_->FireEvent(HalvexEventUpdateIteration, {v});
}

void COMFeedback::Complete(Outcome) { server_->FireEvent(HalvexEventComplete, {}); }

void COMFeedback::ThreadStart() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
void COMFeedback::ThreadEnd() { CoUninitialize(); }

}  // namespace orvane::halvex
