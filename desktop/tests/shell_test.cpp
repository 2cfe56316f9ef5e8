// The main window's commands: validation before each Signal command, the enable
// rules, the splash, help and About.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <thread>

#include "about_dialog.h"
#include "desktop_fixture.h"
#include "help_window.h"

namespace qarnix::testing {
namespace {

using Shell = Desktop;

// Builds a GPIB configuration with only the primary address set and every other field zeroed. The
// tests pick addresses they then expect the connection to fail on.
ZefIOConfig Gpib(int primary) {
    ZefIOConfig c{};
    c.kind = ZefIOGPIB;
    c.address.gpib.primary = static_cast<int16_t>(primary);
    return c;
}

TEST_F(Shell, ARefusedValidationShowsItsMessageAndStopsTheCommand) {
    ASSERT_TRUE(started);
    // A case with a null message expects the command to go ahead and queue exactly one operation.
    const struct Case {
        const char* what;
        std::function<void()> arrange;
        int command;
        const char* message;  // null: the command runs
    } cases[] = {
        {"carrier out of range", [] { ZefSetFrequency(9e10); }, 32776, "Frequency is out of range."},
        {"too wide", [] { ZefSetNTones(1024); ZefSetSpacing(ZefGetSpacingMax()); }, 32776, "Bandwidth exceeded"},
        {"no 0 dB tone",
         [] {
             // No tone is left at 0 dB, since every tone is set to −10.
             for (uint32_t t = 0; t < ZefGetNTones(); ++t) ZefSetTonePower(t, -10);
         },
         32776, "At least one tone must have 0 dB power"},
        {"no generator", [] { const ZefIOConfig c = Gpib(7); ZefSetSGIO(&c); }, 32776, "Unable to connect to Signal Generator"},
        {"no analyzer for correct", [] { const ZefIOConfig c = Gpib(5); ZefSetSAIO(&c); }, 32783,
         "Unable to connect to the Spectrum Analyzer"},
        {"no analyzer for verify", [] { const ZefIOConfig c = Gpib(5); ZefSetSAIO(&c); }, 32786,
         "Unable to connect to the Spectrum Analyzer"},
        {"no analyzer does not stop play", [] { const ZefIOConfig c = Gpib(5); ZefSetSAIO(&c); }, 32776, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new document with one band, so that Correct and Verify are able
        // to run unless the case itself prevents it.
        ZefNewFile();
        ZefAddBand(-5e6, 5e6, -60);
        c.arrange();
        operations.clear();
        MessageCatcher message;
        // The message catcher is armed only for cases that expect a message box.
        if (c.message) message.Arm();
        if (c.command == 32776) view->OnPlay();
        if (c.command == 32783) view->OnCorrect();
        if (c.command == 32786) view->OnVerify();
        if (c.message) {
            EXPECT_TRUE(message.seen);
            EXPECT_EQ(message.text, c.message);
            EXPECT_TRUE(operations.empty());
        } else {
            EXPECT_EQ(operations.size(), 1u);
        }
        // The wait cursor must also be removed on the refusal path.
        EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor));  // the wait cursor is gone
    }
}

TEST_F(Shell, ABusyEngineEndsTheCommandSilently) {
    ASSERT_TRUE(started);
    // Static, because the event callback is a lambda with no captures and can reach only static
    // state. Atomic, so the store in the callback and the load in the wait below can safely happen
    // on different threads.
    static std::atomic<bool> complete{false};
    complete = false;
    ASSERT_EQ(ZefPlay([](ZefEvent e) {
                  if (e.type == ZefEventComplete) complete = true;
              }),
              ZefSuccess);
    operations.clear();
    // Play may already have finished by this point, so the empty-operations check applies only
    // when the engine was still busy.
    const bool busy = ZefIsBusy();
    view->OnPlay();  // a message box here would fail the test by blocking it
    if (busy) {
        EXPECT_TRUE(operations.empty());
    }
    // The run is allowed to reach its Complete event before the test tears down.
    ASSERT_TRUE(WaitFor([] { return complete.load(); }));
    ZefWaitForOperation(-1);
}

TEST_F(Shell, SignalCommandsFollowTheEngine) {
    ASSERT_TRUE(started);
    frame->UpdateCommandUi();
    EXPECT_EQ(frame->Command(32776)->isEnabled(), ZefCanPlay());
    // Correct and Verify stay disabled while there is no band.
    EXPECT_FALSE(frame->Command(32783)->isEnabled());  // no band yet
    EXPECT_FALSE(frame->Command(32786)->isEnabled());
    ZefAddBand(-5e6, 5e6, -60);
    frame->UpdateCommandUi();
    EXPECT_TRUE(frame->Command(32783)->isEnabled());
    EXPECT_TRUE(frame->Command(32786)->isEnabled());
    // None of these editing commands is enabled in this state.
    for (int edit : {57643, 57635, 57634, 57637}) EXPECT_FALSE(frame->Command(edit)->isEnabled()) << edit;
}

TEST_F(Shell, MenusCarryTheirTextsAndPrompts) {
    ASSERT_TRUE(started);
    const struct {
        int id;
        const char* text;
        const char* prompt;
    } cases[] = {
        {57600, "&New\tCtrl+N", "Create a new document"},
        {32776, "&Play", "Play waveform on signal generator"},
        {32783, "&Correct", "Determine the signal correction required"},
        {32786, "&Verify", "Verify the signal correction"},
        {57664, "&About Wavedeck for Corvella...", "Display program information, version number and copyright"},
    };
    for (const auto& c : cases) {
        QAction* action = frame->Command(c.id);
        ASSERT_NE(action, nullptr) << c.id;
        EXPECT_EQ(action->text(), c.text);
        EXPECT_EQ(action->statusTip(), c.prompt);
    }
    EXPECT_EQ(frame->Command(57600)->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Ready");
    for (const char* pane : {"CAP", "NUM", "SCRL"}) EXPECT_NE(frame->statusBar()->findChild<QLabel*>(pane), nullptr);
    // The window is as large as the form and cannot be resized.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(Shell, AKeyRemovesTheSplashAndIsNotDelivered) {
    ASSERT_TRUE(started);
    auto* splash = new CSplashDlg(frame);
    QPointer<CSplashDlg> alive(splash);
    auto* edit = Find<QLineEdit>(1049);
    edit->setFocus();
    const QString before = edit->text();
    // The first key only dismisses the splash, and the edit's text must stay unchanged.
    QTest::keyClick(edit, Qt::Key_X);
    QApplication::processEvents();
    QTest::qWait(10);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_EQ(edit->text(), before);
    QTest::keyClick(edit, Qt::Key_Y);  // the splash has gone: keys reach the form again
    EXPECT_NE(edit->text(), before);
}

TEST_F(Shell, TheSplashGoesByItself) {
    ASSERT_TRUE(started);
    QPointer<CSplashDlg> splash(new CSplashDlg(frame));
    EXPECT_TRUE(splash->isVisible());
    // The QPointer becoming null shows that the splash deleted itself, within its timer plus a 5 s
    // margin.
    EXPECT_TRUE(WaitFor([&] { return splash.isNull(); }, CSplashDlg::kTimerMs + 5000));
}

TEST_F(Shell, AboutShowsTheBuildLine) {
    EXPECT_EQ(CAboutDlg::BuildLine("Sep 10 2004", "10:22:19"), "Built on Sep 10 2004 at 10:22:19");
    // The extra space in the padded day, as __DATE__ writes days below 10, is collapsed in the
    // build line.
    EXPECT_EQ(CAboutDlg::BuildLine("Sep  1 2004", "09:05:00"), "Built on Sep 1 2004 at 09:05:00");
    CAboutDlg about(nullptr);
    EXPECT_EQ(about.windowTitle(), "About Corvella");
    auto* line = about.findChild<QLabel*>("1188");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().startsWith("Built on ")) << line->text().toStdString();
}

TEST_F(Shell, HelpHasContentsIndexAndSearch) {
    ASSERT_TRUE(started);
    frame->Command(32787)->trigger();
    auto* help = frame->findChild<CHelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    auto* contents = help->findChild<QTreeWidget*>("helpContents");
    EXPECT_GE(contents->topLevelItemCount(), 5);
    EXPECT_TRUE(help->Browser()->toPlainText().contains("multitone"));

    frame->Command(57666)->trigger();
    auto* filter = help->findChild<QLineEdit*>("helpIndexFilter");
    auto* index = help->findChild<QListWidget*>("helpIndex");
    // Typing into the filter narrows the index as each key arrives, and "GP" leaves one entry.
    QTest::keyClicks(filter, "GP");
    ASSERT_EQ(index->count(), 1);
    EXPECT_EQ(index->item(0)->text(), "GPIB");

    frame->Command(32788)->trigger();
    auto* query = help->findChild<QLineEdit*>("helpQuery");
    auto* results = help->findChild<QListWidget*>("helpResults");
    QTest::keyClicks(query, "canceling tone");
    QTest::keyClick(query, Qt::Key_Return);
    ASSERT_GE(results->count(), 1);
    EXPECT_EQ(results->item(0)->text(), "How correction works");
    // Selecting a search result loads that topic into the browser.
    results->setCurrentRow(0);
    EXPECT_TRUE(help->Browser()->toPlainText().contains("intermodulation products"));
}

TEST(HelpSystemWithoutBook, HelpIsSilentlyUnavailable) {
    // A table-of-contents path that does not exist makes help unavailable. Show then refuses
    // without opening a window.
    HelpSystem help("/nonexistent/qarnix.toc");
    EXPECT_FALSE(help.Available());
    EXPECT_FALSE(help.Show(nullptr, CHelpWindow::Tab::kContents));
    EXPECT_EQ(help.Window(), nullptr);
}

}  // namespace
}  // namespace qarnix::testing
