// The setup dialogs driven by their controls as a user drives them.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <cstring>

#include "desktop_fixture.h"
#include "setup_dialogs.h"

namespace qarnix::testing {
namespace {

using Dialogs = Desktop;

// Looks up a dialog control by its numeric object name; a missing control adds a non-fatal failure
// and the nullptr is still returned to the caller.
template <typename W>
W* In(QWidget* dialog, int id) {
    W* w = dialog->findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

TEST_F(Dialogs, ToneTableRowsAndScrolling) {
    ASSERT_TRUE(started);
    // Five tones fill five of the eight rows, eight fill all of them, and twenty need the scroll
    // bar; only the scroll case is also scrolled below.
    const struct {
        uint32_t tones;
        int rows;
        bool scroll;
    } cases[] = {{5, 5, false}, {8, 8, false}, {20, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tones);
        ZefSetNTones(c.tones);
        CToneTableDlg table(frame);
        table.show();
        int visible = 0;
        // These are the eight row check boxes, first row first, so the sum counts the rows shown.
        for (int id : {1073, 1074, 1075, 1079, 1080, 1081, 1082, 1083}) visible += In<QCheckBox>(&table, id)->isVisible();
        EXPECT_EQ(visible, c.rows);
        EXPECT_EQ(In<QScrollBar>(&table, 1122)->isVisible(), c.scroll);
        if (c.tones == 20) {
            In<QScrollBar>(&table, 1122)->setValue(In<QScrollBar>(&table, 1122)->maximum());
            // Twenty tones minus eight rows gives a highest top of 12, so the rows show tones 12
            // to 19.
            EXPECT_EQ(table.Top(), 12);  // tones 12 to 19
            EXPECT_EQ(In<QCheckBox>(&table, 1073)->text(), CQarnixView::FormatFrequency(ZefGetToneFrequency(12)));
            EXPECT_EQ(In<QCheckBox>(&table, 1083)->text(), CQarnixView::FormatFrequency(ZefGetToneFrequency(19)));
            // A top past the end is held at the same highest top of 12.
            table.Scroll(1000);
            EXPECT_EQ(table.Top(), 12);
        }
        // Loading and scrolling rows alone never count as a change.
        EXPECT_FALSE(table.Changed());
    }
}

TEST_F(Dialogs, ToneTableWritesEachChange) {
    ASSERT_TRUE(started);
    ZefSetNTones(20);
    CToneTableDlg table(frame);
    table.show();
    // With the top at 4, row 1 holds tone 5 and row 2 holds tone 6.
    table.Scroll(4);
    // The click reaches the engine at once, with no OK needed.
    In<QCheckBox>(&table, 1074)->click();  // row 1: tone 5
    EXPECT_FALSE(ZefGetToneEnable(5));
    // The power edit of a row has the id 1106 plus twice the row, so row 2 is 1110.
    auto* power = In<QLineEdit>(&table, 1106 + 2 * 2);  // row 2: tone 6
    power->setFocus();
    power->selectAll();
    QTest::keyClicks(power, "-12.5");
    QTest::keyClick(power, Qt::Key_Return);
    EXPECT_EQ(ZefGetTonePower(6), -12.5);
    EXPECT_TRUE(table.Changed());
    // Out of range: refused with the standard message, nothing written.
    MessageCatcher message;
    message.Arm();
    power->selectAll();
    QTest::keyClicks(power, "-60");
    QTest::keyClick(power, Qt::Key_Return);
    // The accepted power range is -50 to 0, so -60 is refused and the earlier -12.5 stays.
    EXPECT_EQ(message.text, "Please enter a number between -50 and 0.");
    EXPECT_EQ(ZefGetTonePower(6), -12.5);
}

TEST_F(Dialogs, TheToneTableFromTheFormMarksOnlyAChange) {
    ASSERT_TRUE(started);
    // The form's button 1003 opens the editor; pressing button 1 closes it without any change, so
    // the form is not marked.
    WhenModal([](QWidget* w) { In<QPushButton>(w, 1)->click(); });
    Find<QPushButton>(1003)->click();
    EXPECT_FALSE(document->IsModified());
    // Toggling the first row (tone 0) and then closing marks the document and leaves tone 0
    // disabled.
    WhenModal([](QWidget* w) {
        In<QCheckBox>(w, 1073)->click();
        In<QPushButton>(w, 1)->click();
    });
    Find<QPushButton>(1003)->click();
    EXPECT_TRUE(document->IsModified());
    EXPECT_FALSE(ZefGetToneEnable(0));
}

TEST_F(Dialogs, BandDefaultsAndTheCenterSpanInvariant) {
    ASSERT_TRUE(started);
    ZefSetNTones(4);
    // The default band runs from -4.5 to 4.5 MHz at -75, with start/stop (1060) chosen.
    ZefSetHideCarrier(false);  // tones at -1.5, -0.5, 0.5 and 1.5 MHz
    view->RefreshFromEngine();
    WhenModal([](QWidget* w) {
        EXPECT_EQ(In<CNumeron>(w, 1063)->GetValue(), -4.5e6);
        EXPECT_EQ(In<CNumeron>(w, 1064)->GetValue(), 4.5e6);
        EXPECT_EQ(In<QLineEdit>(w, 1065)->text(), "-75");
        EXPECT_TRUE(In<QRadioButton>(w, 1060)->isChecked());
        // In center/span mode, 1 MHz and 200 kHz give start = 1e6 - 100e3 = 900 kHz and stop = 1e6
        // + 100e3 = 1.1 MHz.
        In<QRadioButton>(w, 1059)->click();
        TypeInto(In<CNumeron>(w, 1061), "1 MHz");
        TypeInto(In<CNumeron>(w, 1062), "200 kHz");
        EXPECT_DOUBLE_EQ(In<CNumeron>(w, 1063)->GetValue(), 900e3);
        EXPECT_DOUBLE_EQ(In<CNumeron>(w, 1064)->GetValue(), 1.1e6);
        In<QPushButton>(w, 1)->click();
    });
    // Button 1024 runs the band dialog; its OK adds exactly one band with the typed values.
    Find<QPushButton>(1024)->click();
    ASSERT_EQ(ZefGetBandCount(), 1);
    double start = 0, stop = 0, level = 0;
    ZefGetBandInfo(0, &start, &stop, &level);
    EXPECT_DOUBLE_EQ(start, 900e3);
    EXPECT_DOUBLE_EQ(stop, 1.1e6);
    EXPECT_EQ(level, -75);
    EXPECT_TRUE(Find<QPushButton>(1026)->isEnabled());  // the new line is selected
}

TEST_F(Dialogs, ABandLevelOutOfRangeKeepsTheDialogOpen) {
    ASSERT_TRUE(started);
    BandValues band{-1e6, 1e6, -75};
    // A level of -40 lies outside -90 to -50, so accept shows the message and the dialog neither
    // closes nor sets a result.
    CBandDlg dialog(frame, band);
    dialog.show();
    In<QLineEdit>(&dialog, 1065)->setText("-40");
    MessageCatcher message;
    message.Arm();
    dialog.accept();
    EXPECT_EQ(message.text, "Please enter a number between -90 and -50.");
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(Dialogs, ConnectionDialogOnALanAnalyzer) {
    ASSERT_TRUE(started);
    // The analyzer is set to TCPIP before the dialog opens, so the dialog must start on the TCPIP
    // choice with only the address enabled.
    ZefIOConfig lan{};
    lan.kind = ZefIOLAN;
    std::strcpy(lan.address.host, "sa.lab.example");
    ZefSetSAIO(&lan);
    CConnectDlg dialog(frame, false);
    EXPECT_EQ(dialog.windowTitle(), "Connect to Spectrum Analyzer");
    EXPECT_TRUE(In<QRadioButton>(&dialog, 1035)->isChecked());
    EXPECT_EQ(In<QLineEdit>(&dialog, 1146)->text(), "sa.lab.example");
    EXPECT_TRUE(In<QLineEdit>(&dialog, 1146)->isEnabled());
    for (int id : {1140, 1142, 1144}) EXPECT_FALSE(In<QSpinBox>(&dialog, id)->isEnabled());
    EXPECT_FALSE(In<QLabel>(&dialog, 1148)->isEnabled());
    // Back to the simulated analyzer by GPIB: the test says so, OK keeps it.
    In<QRadioButton>(&dialog, 1034)->click();
    In<QSpinBox>(&dialog, 1142)->setValue(18);
    dialog.TestConnection();
    EXPECT_EQ(dialog.Status(), "Established");
    // Each Get record returned by the engine is released with ZefFreeIOConfig.
    ZefIOConfig* still = ZefGetSAIO();
    EXPECT_EQ(still->kind, ZefIOLAN);  // a test changes nothing
    ZefFreeIOConfig(still);
    // Only accept stores the new GPIB record; the test before it left the LAN record unchanged.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ZefIOConfig* now = ZefGetSAIO();
    EXPECT_EQ(now->kind, ZefIOGPIB);
    EXPECT_EQ(now->address.gpib.primary, 18);
    ZefFreeIOConfig(now);
}

TEST_F(Dialogs, AFailedConnectionKeepsTheDialogAndTheOldConnection) {
    ASSERT_TRUE(started);
    // The generator dialog starts on GPIB; primary 7 finds no instrument, so accept keeps the
    // dialog open and the engine keeps primary 19.
    CConnectDlg dialog(frame, true);
    dialog.show();
    EXPECT_TRUE(In<QRadioButton>(&dialog, 1034)->isChecked());
    In<QSpinBox>(&dialog, 1142)->setValue(7);
    dialog.accept();
    EXPECT_EQ(dialog.Status(), "Failed");
    EXPECT_TRUE(dialog.isVisible());
    ZefIOConfig* sg = ZefGetSGIO();
    EXPECT_EQ(sg->address.gpib.primary, 19);
    ZefFreeIOConfig(sg);
    // An address longer than the record holds is refused before any detection.
    In<QRadioButton>(&dialog, 1035)->click();
    // 1024 characters are one more than the 1023 the message allows, so the address is refused
    // with a message before any detection.
    In<QLineEdit>(&dialog, 1146)->setText(QString(1024, 'a'));
    MessageCatcher message;
    message.Arm();
    dialog.TestConnection();
    EXPECT_TRUE(message.text.contains("at most 1023")) << message.text.toStdString();
}

TEST_F(Dialogs, MarkerTimesRoundToWholeSamples) {
    ASSERT_TRUE(started);
    // The length field holds samples times the sample time t: 1.4 samples store 1, 1.5 store 2,
    // and 1e9 are cut to the marker maximum.
    const double t = ZefGetMarkerSampleTime();
    const struct {
        double samples;
        uint32_t stored;
    } cases[] = {{1.4, 1}, {1.5, 2}, {1e9, ZefGetMarkerMax()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        CSigGenSettingsDlg dialog(frame);
        auto* length = In<CNumeron>(&dialog, 1157);
        // The value is emitted as if the field produced it, so the field's own limits are bypassed
        // and the dialog's rounding is what is checked.
        emit length->ValueChanged(c.samples * t);
        EXPECT_DOUBLE_EQ(length->GetValue(), c.stored * t);
        dialog.accept();
        EXPECT_EQ(ZefGetMarkerLength(), c.stored);
    }
    // Start stays within the room the length leaves; with no length it is off.
    ZefSetMarkerLength(0);
    // With a marker length of 0 the start field's label is disabled; a length of 10 samples
    // enables it.
    CSigGenSettingsDlg dialog(frame);
    EXPECT_FALSE(In<QLabel>(&dialog, 1166)->isEnabled());
    auto* length = In<CNumeron>(&dialog, 1157);
    auto* start = In<CNumeron>(&dialog, 1063);
    emit length->ValueChanged(10 * t);
    EXPECT_TRUE(In<QLabel>(&dialog, 1166)->isEnabled());
    // A start far past the end is pulled back so that start plus length fits within the marker
    // maximum.
    emit start->ValueChanged(1e9 * t);
    dialog.accept();
    EXPECT_LE(ZefGetMarkerStart() + ZefGetMarkerLength(), ZefGetMarkerMax());
}

TEST_F(Dialogs, AutomaticAnalyzerSettingsLockTheFields) {
    ASSERT_TRUE(started);
    // In automatic mode the detector and trigger lists and their labels are disabled.
    ZefSetSAAutoMode(true);
    CSpecAnSettingsDlg dialog(frame);
    EXPECT_TRUE(In<QCheckBox>(&dialog, 1167)->isChecked());
    for (int id : {1172, 1173}) EXPECT_FALSE(In<QComboBox>(&dialog, id)->isEnabled());
    for (int id : {1174, 1175}) EXPECT_FALSE(In<QLabel>(&dialog, id)->isEnabled());
    const int32_t detector = ZefGetSADetector();
    // This moves to a different index among five; accept must not pass it to the engine while
    // automatic is on.
    In<QComboBox>(&dialog, 1172)->setCurrentIndex((detector + 1) % 5);
    dialog.accept();
    EXPECT_TRUE(ZefGetSAAutoMode());
    EXPECT_EQ(ZefGetSADetector(), detector);  // only the automatic flag passes

    CSpecAnSettingsDlg manual(frame);
    // Unchecking automatic writes the engine at once, before accept.
    In<QCheckBox>(&manual, 1167)->click();
    EXPECT_FALSE(ZefGetSAAutoMode());
    EXPECT_TRUE(In<QComboBox>(&manual, 1172)->isEnabled());
    In<QComboBox>(&manual, 1172)->setCurrentIndex(In<QComboBox>(&manual, 1172)->findText("Sample"));
    manual.accept();
    // The "Sample" entry is stored as detector 2.
    EXPECT_EQ(ZefGetSADetector(), 2);
}

}  // namespace
}  // namespace qarnix::testing
