/*
 * Tests that DLLFeedback turns each progress report into exactly one ZefEvent on the flat
 * callback. Record copies the field of the event's data union that matches its type into a Seen
 * and appends it to the global g_seen, which each test clears first. The first test checks order,
 * type codes and payloads. The second checks that a null callback is accepted.
 */
#include "feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

struct Seen {
    int32_t type = 0;
    float flatness = 0;
    int32_t index = 0;
    std::string text;
    uint16_t number = 0;
    float level = 0;
};
// Shared by the tests through Record, because the flat callback carries no context; each test must
// clear it before use.
std::vector<Seen> g_seen;

// Reads only the union member that belongs to the event type. The level is copied for every type
// but is checked only for Measuring and Level events.
void Record(ZefEvent e) {
    Seen s;
    s.type = e.type;
    s.level = e.level;
    switch (e.type) {
        case ZefEventFlatness: s.flatness = e.data.flatness; break;
        case ZefEventMeasuring:
        case ZefEventLevel: s.index = e.data.index; break;
        case ZefEventStep: s.text = e.data.text; break;
        case ZefEventIteration:
        case ZefEventPhaseSet:
        case ZefEventComplete: s.number = e.data.number; break;
        default: break;
    }
    g_seen.push_back(s);
}

TEST(DLLFeedback, EachReportBecomesOneEvent) {
    g_seen.clear();
    DLLFeedback f(Record);
    f.ThreadStart();
    f.UpdateFlatness(0.25);
    f.MeasureTone(-9, -60.5);
    f.UpdateProductLevel(11, -72.25);
    f.UpdateStep("Probe 1");
    f.UpdateIteration(3);
    f.UpdatePhaseSet(2);
    f.Complete(Outcome::kCancelled);
    f.ThreadEnd();
    ASSERT_EQ(g_seen.size(), 7u);  // thread start and end send nothing
    // Type codes follow the order of the calls here, from flatness at 0 up to complete at 6.
    EXPECT_EQ(g_seen[0].type, 0);
    EXPECT_FLOAT_EQ(g_seen[0].flatness, 0.25f);
    EXPECT_EQ(g_seen[1].type, 1);
    EXPECT_EQ(g_seen[1].index, -9);  // the product index, not a frequency
    EXPECT_FLOAT_EQ(g_seen[1].level, -60.5f);
    EXPECT_EQ(g_seen[2].type, 2);
    EXPECT_EQ(g_seen[2].index, 11);
    EXPECT_FLOAT_EQ(g_seen[2].level, -72.25f);
    EXPECT_EQ(g_seen[3].type, 3);
    EXPECT_EQ(g_seen[3].text, "Probe 1");
    EXPECT_EQ(g_seen[4].type, 4);
    EXPECT_EQ(g_seen[4].number, 3);
    EXPECT_EQ(g_seen[5].type, 5);
    EXPECT_EQ(g_seen[5].number, 2);
    EXPECT_EQ(g_seen[6].type, 6);
    EXPECT_EQ(g_seen[6].number, ZefCancelled);  // how the operation ended
}

// Has no expectations: it passes as long as reporting with a null callback returns normally.
TEST(DLLFeedback, NullCallbackIsIgnored) {
    DLLFeedback f(nullptr);
    f.Complete(Outcome::kFinished);
    f.UpdateStep("Measure");
}

}  // namespace
}  // namespace orvane
