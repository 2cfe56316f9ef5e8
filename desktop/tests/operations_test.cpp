// Play, Correct and Verify from the form through their progress dialogs, on the
// simulated bench: every event shown as it comes, Close at the end.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <atomic>
#include <cmath>

#include "desktop_fixture.h"
#include "progress_dialogs.h"
#include "tone_plot.h"

namespace qarnix::testing {
namespace {

// Fixture for the progress-dialog tests. When the base SetUp did not start, the hook is left alone
// and each test then fails on its own ASSERT_TRUE(started).
class Operations : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        if (!started) return;
        // Every operation a command starts goes through RunOperationDialog, so the tests meet the
        // modal progress dialog that the form normally shows.
        view->runOperation = [this](Operation operation) { RunOperationDialog(view, operation); };
    }

    // Starts a command and hands its progress dialog to `watch` once the
    // operation has completed (or ended otherwise).
    void RunAndWatch(const std::function<void(CQarnixView*)>& command, std::function<void(CProgressDialog*)> watch,
                     std::function<void(CProgressDialog*)> whileRunning = nullptr) {
        // Set only after every ASSERT in the callback has passed. A failed ASSERT returns from the
        // lambda alone, so EXPECT_TRUE(watched) below is what reports it to the test.
        bool watched = false;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<CProgressDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            // whileRunning acts before the wait for completion, so it can press Cancel or read
            // fields while the run is still going.
            if (whileRunning) whileRunning(dialog);
            // The wait allows up to 240000 ms, which leaves room for the longest simulated run.
            ASSERT_TRUE(WaitFor([&] { return dialog->Completed(); }, 240000));
            watch(dialog);
            watched = true;
        });
        // The callback must be registered before the command starts, because the command does not
        // return until its modal dialog has closed.
        command(view);
        EXPECT_TRUE(watched);
        // Waits for the engine's own operation to finish as well, so the next step or test starts
        // with an idle engine.
        ZefWaitForOperation(-1);
    }
};

TEST_F(Operations, CorrectThenVerifyFromTheForm) {
    ASSERT_TRUE(started);
    const double f0 = ZefGetToneFrequency(0), fN = ZefGetToneFrequency(ZefGetNTones() - 1);
    // Third-order products of the comb fall at 2·fa − fb, so their extremes are 2·f0 − fN and 2·fN
    // − f0. For tones at −1 MHz and +1 MHz, the band runs from −3 MHz to +3 MHz and asks for −65
    // dBc.
    ZefAddBand(2 * f0 - fN, 2 * fN - f0, -65);
    // The band was added through the engine directly, so the form's band list has to be reloaded
    // to show it.
    view->RefreshBandList();
    RunAndWatch(&CQarnixView::OnCorrect, [](CProgressDialog* dialog) {
        auto* close = dialog->findChild<QPushButton*>("1");
        auto* cancel = dialog->findChild<QPushButton*>("2");
        // Once the run has completed, Close is the only way out and Cancel no longer applies.
        EXPECT_TRUE(close->isEnabled());
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_FALSE(dialog->findChild<QLineEdit*>("1069")->text().isEmpty());  // the last step
        EXPECT_EQ(dialog->findChild<QLineEdit*>("1067")->text(), "1");
        EXPECT_TRUE(dialog->findChild<QLineEdit*>("1071")->text().startsWith("00:"));
        auto* plot = dialog->findChild<CTonePlot*>("1066");
        ASSERT_NE(plot, nullptr);
        EXPECT_FALSE(plot->ProductLevels().empty());  // the products fell on the plot
        for (const auto& [index, level] : plot->ProductLevels()) EXPECT_LT(level, -40) << index;
        // Closing the dialog ends the modal loop, which lets the command, and with it RunAndWatch,
        // return.
        close->click();
    });

    RunAndWatch(&CQarnixView::OnVerify, [](CProgressDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>("1135");
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->topLevelItemCount(), 0);
        for (int k = 0; k < list->topLevelItemCount(); ++k) {
            const QTreeWidgetItem* line = list->topLevelItem(k);
            EXPECT_EQ(line->text(0), "1");
            EXPECT_EQ(line->text(2), "-65");
            // The margin of 0.05 dB lets a level that is shown rounded to one decimal still count
            // as meeting −65.
            EXPECT_LE(line->text(3).toDouble(), -65 + 0.05) << line->text(1).toStdString();  // corrected
        }
        const QString csv = static_cast<CProductLevelsDlg*>(dialog)->Csv();
        EXPECT_TRUE(csv.startsWith("set,frequency_hz,required_dbc,measured_dbc\n1,"));
        // One newline for the header and one for each row of the list.
        EXPECT_EQ(csv.count('\n'), list->topLevelItemCount() + 1);
        dialog->findChild<QPushButton*>("1")->click();
    });
    EXPECT_FALSE(ZefIsBusy());
}

TEST_F(Operations, VerifyListsEachSetInTurn) {
    ASSERT_TRUE(started);
    ZefSetNSets(2);
    // The minimum repetition count keeps this two-set run short.
    ZefSetMPSSignalRepetitions(static_cast<uint32_t>(ZefGetMPSSignalRepetitionsMin()));
    const double f0 = ZefGetToneFrequency(0), fN = ZefGetToneFrequency(ZefGetNTones() - 1);
    // The band covers only the lower products, from 2·f0 − fN up to just below the first tone.
    ZefAddBand(2 * f0 - fN, f0 - 1, -60);
    RunAndWatch(&CQarnixView::OnVerify, [](CProgressDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>("1135");
        QStringList sets;
        for (int k = 0; k < list->topLevelItemCount(); ++k) sets << list->topLevelItem(k)->text(0);
        ASSERT_FALSE(sets.isEmpty());
        EXPECT_EQ(sets.first(), "1");
        EXPECT_EQ(sets.last(), "2");
        // The last row of set 1 comes right before the first row of set 2, so no row of one set
        // sits among the other set's rows.
        EXPECT_EQ(sets.lastIndexOf("1") + 1, sets.indexOf("2"));  // set 1's lines before set 2's
        dialog->findChild<QPushButton*>("1")->click();
    });
}

// Notes every progress dialog that is shown, however briefly.
class ShownDialogs : public QObject {
public:
    // The filter is installed on the whole application and removed in the destructor, so it
    // records dialogs only while the test's object is alive.
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A title is noted on Show, so a dialog that closes at once is still counted. Returning
        // false lets the event go on to the dialog.
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<CProgressDialog*>(watched))
                titles << dialog->windowTitle() + (dialog->findChild<QLabel*>("1180") ? " with its status" : "");
        return false;
    }
};

TEST_F(Operations, PlayClosesByItself) {
    ASSERT_TRUE(started);
    ShownDialogs shown;
    view->OnPlay();  // returns when the dialog has ended itself
    // Exactly one dialog was shown, and it had the status label.
    EXPECT_EQ(shown.titles, QStringList{"Play Signal Status with its status"});
    ZefWaitForOperation(-1);
    EXPECT_FALSE(ZefIsBusy());
}

// Repeated Cancel clicks and Escape only request a stop. The dialog stays up until the run
// completes and Close is pressed.
TEST_F(Operations, CancelOnlyAsksTheOperationToStop) {
    ASSERT_TRUE(started);
    ZefAddBand(-5e6, 5e6, -80);
    RunAndWatch(
        &CQarnixView::OnCorrect,
        [](CProgressDialog* dialog) {
            EXPECT_TRUE(dialog->isVisible());  // a cancelled dialog still waits for Close
            EXPECT_TRUE(dialog->findChild<QPushButton*>("1")->isEnabled());
            dialog->findChild<QPushButton*>("1")->click();
        },
        [](CProgressDialog* dialog) {
            auto* cancel = dialog->findChild<QPushButton*>("2");
            cancel->click();
            cancel->click();
            // For a dialog, Escape arrives as reject(), which is why calling it here stands in for
            // the key.
            dialog->reject();  // Escape: the same as Cancel while running
            EXPECT_TRUE(dialog->isVisible());
        });
    EXPECT_FALSE(ZefIsBusy());
}

// A cancel while Correct measures, or probes either way, ends the run in order.
TEST_F(Operations, CancelDuringEachStepOfCorrect) {
    ASSERT_TRUE(started);
    const double f0 = ZefGetToneFrequency(0), fN = ZefGetToneFrequency(ZefGetNTones() - 1);
    ZefAddBand(2 * f0 - fN, 2 * fN - f0, -80);
    // The run is cancelled once inside each named step. The same engine and band are reused, so
    // each round also checks that the previous cancel left the engine idle.
    for (const char* step : {"Measure", "Probe 1", "Probe 2"}) {
        SCOPED_TRACE(step);
        RunAndWatch(
            &CQarnixView::OnCorrect,
            [](CProgressDialog* dialog) {
                EXPECT_TRUE(dialog->findChild<QPushButton*>("1")->isEnabled());
                EXPECT_FALSE(dialog->findChild<QPushButton*>("2")->isEnabled());
                dialog->findChild<QPushButton*>("1")->click();
            },
            [step](CProgressDialog* dialog) {
                auto* shown = dialog->findChild<QLineEdit*>("1069");
                // Waits until the step field shows this step's name, or until the run ends before
                // reaching it; the next line tells the two cases apart.
                EXPECT_TRUE(WaitFor([&] { return shown->text() == step || dialog->Completed(); }, 120000));
                EXPECT_FALSE(dialog->Completed()) << "the run ended before " << step;
                dialog->findChild<QPushButton*>("2")->click();
            });
        EXPECT_FALSE(ZefIsBusy());
    }
}

// The fixture's bench file is written before the base SetUp, because that setup runs with the
// bench path already set. The process id keeps parallel runs apart. A file that cannot be opened
// is ignored silently.
class FailingAnalyzer : public Operations {
protected:
    void SetUp() override {
        const QString dir = QString::fromStdString(::testing::TempDir());
        bench = dir + "qarnix-failing-bench-" + QString::number(::getpid()) + ".txt";
        QFile file(bench);
        if (file.open(QIODevice::WriteOnly)) file.write("analyzer.fault.drop_after = 40\n");
        file.close();
        Operations::SetUp();
    }
};

TEST_F(FailingAnalyzer, AFailureMidRunShowsItsStepAndCompletes) {
    ASSERT_TRUE(started);
    ZefAddBand(-5e6, 5e6, -80);
    RunAndWatch(&CQarnixView::OnCorrect, [](CProgressDialog* dialog) {
        const QString step = dialog->findChild<QLineEdit*>("1069")->text();
        EXPECT_FALSE(step.isEmpty());
        // The step still shown names the point where the run stopped, which came after the
        // measuring step.
        EXPECT_NE(step, "Measure");
        EXPECT_TRUE(dialog->findChild<QPushButton*>("1")->isEnabled());
        dialog->findChild<QPushButton*>("1")->click();
    });
    EXPECT_FALSE(ZefIsBusy());
}

// The scaled values are truncated toward zero. 0.12345f × 10000 is 1234.5, which becomes 1234, and
// −72.36 × 10 is −723.6, which becomes −723. A translator returns false for events its operation
// does not show, and the same event can map to a different message number in each operation.
TEST(EventTranslation, NumbersTravelAsScaledIntegers) {
    ProgressMessage m;
    ZefEvent flatness{};
    flatness.type = ZefEventFlatness;
    flatness.data.flatness = 0.12345f;
    ASSERT_TRUE(TranslateCorrectionEvent(flatness, m));
    EXPECT_EQ(m.number, 1225);
    EXPECT_EQ(m.second, 1234);
    ZefEvent level{};
    level.type = ZefEventLevel;
    level.data.index = -7;
    level.level = -72.36f;
    ASSERT_TRUE(TranslateVerificationEvent(level, m));
    EXPECT_EQ(m.number, 1227);
    EXPECT_EQ(m.first, -7);
    EXPECT_EQ(m.second, -723);
    ZefEvent step{};
    step.type = ZefEventStep;
    step.data.text = "Probe 1";
    EXPECT_FALSE(TranslateVerificationEvent(step, m));  // verification does not show steps
    ASSERT_TRUE(TranslatePlayEvent(step, m));
    EXPECT_EQ(m.number, 1325);
    EXPECT_EQ(m.text, "Probe 1");
    ZefEvent iteration{};
    iteration.type = ZefEventIteration;
    EXPECT_FALSE(TranslatePlayEvent(iteration, m));
    ASSERT_TRUE(TranslateCorrectionEvent(iteration, m));
    EXPECT_EQ(m.number, 1229);
    ZefEvent complete{};
    complete.type = ZefEventComplete;
    ASSERT_TRUE(TranslateVerificationEvent(complete, m));
    EXPECT_EQ(m.number, 1229);
    ASSERT_TRUE(TranslateCorrectionEvent(complete, m));
    EXPECT_EQ(m.number, 1231);
}

// Messages are built as {number, first, second, text}. An iteration of 0 clears the field, and
// 1234 is shown as 1234 / 10000 to three decimals. In the list, index 4 gives the frequency 4 ×
// spacing / 2, −650 shows as −65, and −723 as −72.3. The required and measured messages for the
// same index fill one row.
TEST_F(Operations, DialogFieldsShowTheMessages) {
    ASSERT_TRUE(started);
    CCorrectionDlg correction(frame);
    correction.OnMessage({1229, 3, 0, {}});
    EXPECT_EQ(correction.findChild<QLineEdit*>("1068")->text(), "3");
    correction.OnMessage({1229, 0, 0, {}});
    EXPECT_EQ(correction.findChild<QLineEdit*>("1068")->text(), "");
    correction.OnMessage({1225, 0, 1234, {}});
    EXPECT_EQ(correction.findChild<QLineEdit*>("1133")->text(), "0.123");
    CProductLevelsDlg verification(frame);
    verification.OnMessage({1228, 2, 0, {}});
    verification.OnMessage({1226, 4, -650, {}});
    verification.OnMessage({1227, 4, -723, {}});
    auto* list = verification.findChild<QTreeWidget*>("1135");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "2");
    EXPECT_EQ(list->topLevelItem(0)->text(1), CQarnixView::FormatFrequency(ZefGetSpacing() * 2));
    EXPECT_EQ(list->topLevelItem(0)->text(2), "-65");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "-72.3");
}

}  // namespace
}  // namespace qarnix::testing
