// The setup form driven as a user drives it: every control reaches the engine
// value it is bound to, and the form's rules hold.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

#include "desktop_fixture.h"

namespace qarnix::testing {
namespace {

using Form = Desktop;

TEST_F(Form, EveryControlChangesItsEngineValue) {
    ASSERT_TRUE(started);
    // Each case acts through a control, then checks the engine value and that the document is
    // marked.
    const struct Case {
        const char* what;
        std::function<void(Form&)> act;
        std::function<bool()> holds;
    } cases[] = {
        {"tones", [](Form& f) { f.TypeNumeric(1043, "12"); }, [] { return ZefGetNTones() == 12; }},
        {"spacing", [](Form& f) { f.TypeNumeric(1018, "250 kHz"); }, [] { return ZefGetSpacing() == 250e3; }},
        {"carrier", [](Form& f) { f.Find<QCheckBox>(1002)->click(); }, [] { return !ZefGetHideCarrier(); }},
        {"distribution", [](Form& f) { f.Choose(1004, "Constant"); }, [] { return ZefGetPhaseDistribution() == 0; }},
        {"phase value", [](Form& f) { f.TypeText(1006, "45"); }, [] { return ZefGetPhaseValue() == 45; }},
        {"random again", [](Form& f) { f.Choose(1004, "Random"); }, [] { return ZefGetPhaseDistribution() == 1; }},
        {"phase seed", [](Form& f) { f.TypeText(1007, "7"); }, [] { return ZefGetPhaseSeed() == 7; }},
        {"frequency shift", [](Form& f) { f.TypeNumeric(1193, "10 MHz"); }, [] { return ZefGetOffsetFrequency() == 10e6; }},
        {"path gain", [](Form& f) { f.TypeNumeric(1194, "3"); }, [] { return ZefGetOffsetPower() == 3; }},
        {"frequency", [](Form& f) { f.TypeNumeric(1044, "1.5 GHz"); }, [] { return ZefGetFrequency() == 1.5e9; }},
        {"power", [](Form& f) { f.TypeNumeric(1057, "-7"); }, [] { return ZefGetPower() == -7; }},
        {"waveform name", [](Form& f) { f.TypeText(1049, "Bench_A"); },
         [] { return std::string(ZefGetWaveformName()) == "Bench_A"; }},
        {"flatten", [](Form& f) { f.Find<QCheckBox>(1054)->click(); }, [] { return ZefGetFlatten(); }},
        // Hidden controls are kept consistent; their events come from the control.
        {"phase sets", [](Form& f) { f.TypeNumeric(1056, "3"); }, [] { return ZefGetNSets() == 3; }},
        {"signal time",
         [](Form& f) { emit f.Find<CNumeron>(1019)->ValueChanged(5 * ZefGetMPSSignalRepetitionTime()); },
         [] { return ZefGetMPSSignalRepetitions() == 5; }},
        {"switch time", [](Form& f) { emit f.Find<CNumeron>(1020)->ValueChanged(8 * ZefGetMPSSwitchBlockTime()); },
         [] { return ZefGetMPSSwitchBlocks() == 8; }},
        {"ext mixer", [](Form& f) { f.Choose(1197, "Minus"); }, [] { return ZefGetOffsetFrequency() == -10e6; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is cleared first, so each case must mark the document itself.
        document->SetModifiedFlag(false);
        c.act(*this);
        EXPECT_TRUE(c.holds());
        EXPECT_TRUE(document->IsModified());
    }
}

TEST_F(Form, PhaseControlsFollowTheDistributionAndTheSetCount) {
    ASSERT_TRUE(started);
    const struct {
        const char* distribution;
        bool value, seed;
    } cases[] = {{"Constant", true, false}, {"Random", false, true}, {"Parabolic", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distribution);
        Choose(1004, c.distribution);
        EXPECT_EQ(Find<QLineEdit>(1006)->isEnabled(), c.value);
        EXPECT_EQ(Find<QLabel>(1005)->isEnabled(), c.value);
        EXPECT_EQ(Find<QLineEdit>(1007)->isEnabled(), c.seed);
        EXPECT_EQ(Find<QLabel>(1013)->isEnabled(), c.seed);
    }
    // Several phase sets force Random and lock the distribution.
    Choose(1004, "Parabolic");
    // Two phase sets force Random and lock the list, and label 1015 is enabled; returning to one
    // set unlocks the list and disables that label.
    TypeNumeric(1056, "2");
    EXPECT_EQ(ZefGetPhaseDistribution(), 1);
    EXPECT_EQ(Find<QComboBox>(1004)->currentText(), "Random");
    EXPECT_FALSE(Find<QComboBox>(1004)->isEnabled());
    EXPECT_TRUE(Find<QLabel>(1015)->isEnabled());
    TypeNumeric(1056, "1");
    EXPECT_TRUE(Find<QComboBox>(1004)->isEnabled());
    EXPECT_FALSE(Find<QLabel>(1015)->isEnabled());
}

TEST_F(Form, TimeFieldsRoundToWholeRepetitionsAndBlocks) {
    ASSERT_TRUE(started);
    // Repetitions are the time divided by t and rounded: 2.4 gives 2, 2.5 gives 3, and 1e12 is cut
    // to the maximum.
    const double t = ZefGetMPSSignalRepetitionTime();
    const struct {
        double times;
        uint32_t stored;
    } cases[] = {{2.4, 2}, {2.5, 3}, {1e12, static_cast<uint32_t>(ZefGetMPSSignalRepetitionsMax())}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.times);
        emit Find<CNumeron>(1019)->ValueChanged(c.times * t);
        EXPECT_EQ(ZefGetMPSSignalRepetitions(), c.stored);
        // The field shows the stored count times t, but never more than 100.
        EXPECT_DOUBLE_EQ(Find<CNumeron>(1019)->GetValue(), std::min(c.stored * t, 100.0));
    }
}

TEST_F(Form, ExtMixerSetsTheShiftsSign) {
    ASSERT_TRUE(started);
    ASSERT_EQ(ZefGetOffsetFrequency(), 0);
    // Starting from no shift, "Plus" sets 1e9, "Minus" sets -1e9 and "Off" sets 0.
    Choose(1197, "Plus");
    EXPECT_EQ(ZefGetOffsetFrequency(), 1e9);
    Choose(1197, "Minus");
    EXPECT_EQ(ZefGetOffsetFrequency(), -1e9);
    Choose(1197, "Off");
    EXPECT_EQ(ZefGetOffsetFrequency(), 0);
    // After "Off" the refresh shows "Plus" in the list.
    EXPECT_EQ(Find<QComboBox>(1197)->currentText(), "Plus");  // the refresh never shows "Off"
}

TEST_F(Form, SpacingStepGrowsWithTheSpacing) {
    ASSERT_TRUE(started);
    const struct {
        const char* typed;
        double next;  // after one step up
    } cases[] = {{"1000 Hz", 1010}, {"20 kHz", 20100}, {"250 kHz", 251e3}, {"2 MHz", 2.01e6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeNumeric(1018, c.typed);
        // The field's step-up button is the child named "up".
        auto* up = Find<CNumeron>(1018)->ControlWidget()->findChild<QWidget*>("up");
        ASSERT_NE(up, nullptr);
        QTest::mouseClick(up, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(ZefGetSpacing(), c.next);
    }
}

TEST_F(Form, UnchangedEditsDoNotMarkTheDocument) {
    ASSERT_TRUE(started);
    // Typing back the value already held leaves the document unmarked.
    TypeText(1007, QString::number(ZefGetPhaseSeed()));
    TypeText(1049, ZefGetWaveformName());
    EXPECT_FALSE(document->IsModified());
}

TEST_F(Form, OutOfRangeEntriesAreRefusedBeforeTheEngine) {
    ASSERT_TRUE(started);
    // Constant enables the phase value, and the flag is cleared so the final checks concern only
    // the refused entries.
    Choose(1004, "Constant");
    document->SetModifiedFlag(false);
    const struct {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {1006, "400", "Please enter a number between 0 and 360."},
        {1006, "abc", "Please enter a number."},
        {1007, "1.5", "Please enter an integer."},
        {1049, "", "Please enter a waveform name."},
        {1049, "Bench1", "A waveform name may hold letters and the characters _ # + - only."},
    };
    const double phase = ZefGetPhaseValue();
    const std::string name = ZefGetWaveformName();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        MessageCatcher message;
        message.Arm();
        // The seed edit is enabled only under Random, so the distribution is switched around that
        // case and switched back afterwards.
        if (c.id == 1007) Choose(1004, "Random");
        TypeText(c.id, c.typed);
        // The message box is caught from a timer, so the test serves events until it has been
        // seen.
        ASSERT_TRUE(WaitFor([&] { return message.seen; }, 5000));
        EXPECT_EQ(message.text, c.message);
        if (c.id == 1007) Choose(1004, "Constant");
    }
    // After every refused entry the engine keeps the old phase value and waveform name.
    EXPECT_EQ(ZefGetPhaseValue(), phase);
    EXPECT_EQ(ZefGetWaveformName(), name);
    // The name edit accepts at most 14 characters.
    EXPECT_EQ(Find<QLineEdit>(1049)->maxLength(), 14);
}

TEST_F(Form, BandButtonsFollowTheSelection) {
    ASSERT_TRUE(started);
    // Two bands are added directly in the engine; the list shows them only after RefreshBandList,
    // with the start in column 0 and the level in column 2.
    ZefAddBand(-5e6, -4e6, -70);
    ZefAddBand(4e6, 5e6, -65);
    view->RefreshBandList();
    auto* list = Find<QTreeWidget>(1023);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "4 MHz");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "-65 dBc");
    // Button 1026 is enabled only while a line is selected.
    EXPECT_FALSE(Find<QPushButton>(1026)->isEnabled());
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_TRUE(Find<QPushButton>(1026)->isEnabled());
    // Button 1025 removes the selected first band, which leaves the 4 MHz one, clears the
    // selection, disables both buttons and marks the document.
    Find<QPushButton>(1025)->click();
    EXPECT_EQ(ZefGetBandCount(), 1);
    double start = 0, stop = 0, level = 0;
    ZefGetBandInfo(0, &start, &stop, &level);
    EXPECT_EQ(start, 4e6);
    EXPECT_FALSE(Find<QPushButton>(1026)->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(1025)->isEnabled());
    EXPECT_TRUE(document->IsModified());
}

TEST_F(Form, CcdfPhaseSetFollowsAShrinkingSetCount) {
    ASSERT_TRUE(started);
    // With 4 phase sets, the CCDF view (mode 1) enables the set list, and set 4 is chosen.
    TypeNumeric(1056, "4");
    Choose(1186, "CCDF Curve");
    EXPECT_EQ(view->ShowMode(), 1);
    EXPECT_TRUE(Find<QComboBox>(1187)->isEnabled());
    Choose(1187, "4");
    EXPECT_EQ(view->CcdfPhaseSet(), 4);
    // Cutting to 2 sets pulls the chosen set down to 2, both in the view and in the list.
    TypeNumeric(1056, "2");
    EXPECT_EQ(view->CcdfPhaseSet(), 2);
    EXPECT_EQ(Find<QComboBox>(1187)->currentText(), "2");
    EXPECT_GT(ZefGetCCDFLength(), 1u);
    // Back in Tone Preview the set list is disabled.
    Choose(1186, "Tone Preview");
    EXPECT_FALSE(Find<QComboBox>(1187)->isEnabled());
}

TEST_F(Form, FormatFrequencyChoosesTheUnit) {
    const struct {
        double hz;
        const char* text;
    } cases[] = {{1e6, "1 MHz"}, {-4.5e6, "-4.5 MHz"}, {250e3, "250 kHz"}, {999, "999 Hz"}, {0, "0 Hz"}};
    for (const auto& c : cases) EXPECT_EQ(CQarnixView::FormatFrequency(c.hz), c.text);
}

}  // namespace
}  // namespace qarnix::testing
