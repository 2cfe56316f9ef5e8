// New, Open and Save on real files through the program's commands, the
// save-changes question and the recent-file list.
#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "desktop_fixture.h"

namespace qarnix::testing {
namespace {

using Document = Desktop;

// Both path functions ignore their arguments and return g_nextPath, so Save and Open take that
// path without showing a file dialog.
QString g_nextPath;
QString NextPath(QWidget*) { return g_nextPath; }
QString NextSavePath(QWidget*, const QString&) { return g_nextPath; }

TEST_F(Document, SaveThenOpenRestoresTheSetup) {
    ASSERT_TRUE(started);
    document->askSavePath = &NextSavePath;
    document->askOpenPath = &NextPath;
    // Typing 16 tones marks the document and adds the window's [*] modified marker.
    TypeNumeric(1043, "16");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(frame->isWindowModified());
    EXPECT_EQ(frame->windowTitle(), "Untitled[*] - Orvane Wavedeck for Corvella");

    g_nextPath = folder + "/sixteen.zef";
    // Command 57603 is Save; on an untitled document it asks for a path, writes there, clears the
    // flag and puts the file name in the title.
    frame->Command(57603)->trigger();  // Save on an untitled document asks for a name
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(QFile::exists(g_nextPath));
    EXPECT_EQ(frame->windowTitle(), "sixteen.zef[*] - Orvane Wavedeck for Corvella");

    // Command 57600 is New; it resets to 8 tones, and the form shows 8.
    frame->Command(57600)->trigger();  // New: unmodified, so no question
    EXPECT_EQ(ZefGetNTones(), 8u);
    EXPECT_EQ(Find<CNumeron>(1043)->GetValue(), 8);
    EXPECT_EQ(document->PathName(), "");

    // Command 57601 is Open; askOpenPath returns the same sixteen.zef, so 16 tones come back into
    // both the engine and the form.
    frame->Command(57601)->trigger();
    EXPECT_EQ(ZefGetNTones(), 16u);
    EXPECT_EQ(Find<CNumeron>(1043)->GetValue(), 16);  // the form reloaded
    EXPECT_FALSE(document->IsModified());
}

TEST_F(Document, ABadFileIsRefusedAndTheSetupStays) {
    ASSERT_TRUE(started);
    TypeNumeric(1043, "10");
    const QString bad = folder + "/bad.zef";
    // A file with text that is not a setup.
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a setup\n");
    file.close();
    MessageCatcher message;
    message.Arm();
    // The refused open keeps everything as it was: 10 tones, the modified flag, no path, and an
    // empty recent list.
    EXPECT_FALSE(document->OpenDocumentFile(nullptr, bad));
    EXPECT_TRUE(message.seen);
    EXPECT_TRUE(message.text.startsWith("Cannot open ")) << message.text.toStdString();
    EXPECT_EQ(ZefGetNTones(), 10u);
    EXPECT_EQ(Find<CNumeron>(1043)->GetValue(), 10);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->PathName(), "");
    EXPECT_TRUE(document->RecentFiles().isEmpty());
}

TEST_F(Document, AFailedSaveKeepsTheModifiedFlag) {
    ASSERT_TRUE(started);
    TypeNumeric(1043, "10");
    document->askSavePath = &NextSavePath;
    // A folder that does not exist makes the save fail with a message, and both the flag and the
    // window marker stay set.
    g_nextPath = folder + "/no-such-folder/setup.zef";
    MessageCatcher message;
    message.Arm();
    EXPECT_FALSE(document->FileSaveAs(frame));
    EXPECT_TRUE(message.text.startsWith("Cannot save ")) << message.text.toStdString();
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(frame->isWindowModified());
}

TEST_F(Document, TheSaveChangesQuestionCanCancelNew) {
    ASSERT_TRUE(started);
    TypeNumeric(1043, "10");
    // Cancel on the question stops New, so 10 tones remain; No then discards them and New resets
    // to 8.
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Save changes to Untitled?");
        box->button(QMessageBox::Cancel)->click();
    });
    frame->Command(57600)->trigger();
    EXPECT_EQ(ZefGetNTones(), 10u);
    EXPECT_TRUE(document->IsModified());
    WhenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::No)->click(); });
    frame->Command(57600)->trigger();
    EXPECT_EQ(ZefGetNTones(), 8u);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(Document, TheRecentListKeepsTheLastFourNewestFirst) {
    ASSERT_TRUE(started);
    document->askSavePath = &NextSavePath;
    // Five saves leave four recent entries, newest first: setup5 down to setup2.
    for (int k = 1; k <= 5; ++k) {
        g_nextPath = folder + QString("/setup%1.zef").arg(k);
        ASSERT_TRUE(document->FileSaveAs(frame));
    }
    const QStringList recent = document->RecentFiles();
    ASSERT_EQ(recent.size(), 4);
    EXPECT_TRUE(recent[0].endsWith("setup5.zef"));
    EXPECT_TRUE(recent[3].endsWith("setup2.zef"));
    // The File menu lists them; choosing one opens it and moves it to the top.
    QAction* fourth = frame->findChild<QAction*>("57619");
    ASSERT_NE(fourth, nullptr);
    EXPECT_TRUE(fourth->text().endsWith("setup2.zef"));
    fourth->trigger();
    EXPECT_TRUE(document->PathName().endsWith("setup2.zef"));
    EXPECT_TRUE(document->RecentFiles()[0].endsWith("setup2.zef"));
    // A recent file that has gone is refused and leaves the list.
    QFile::remove(folder + "/setup3.zef");
    MessageCatcher message;
    message.Arm();
    EXPECT_FALSE(document->OpenDocumentFile(frame, folder + "/setup3.zef"));
    EXPECT_EQ(document->RecentFiles().size(), 3);
}

TEST_F(Document, ADroppedSetupIsOpened) {
    ASSERT_TRUE(started);
    ZefSetNTones(20);
    const QString path = folder + "/dropped.zef";
    // The 20 tones are saved, then ZefNewFile resets the engine, so 20 can return only through the
    // drop.
    ASSERT_TRUE(ZefSaveFile(qPrintable(path)));
    ZefNewFile();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    // A local file URL is accepted on drag enter; the drop then opens the file and takes its path.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    EXPECT_EQ(ZefGetNTones(), 20u);
    EXPECT_TRUE(document->PathName().endsWith("dropped.zef"));
}

TEST_F(Document, ClosingAskToSaveAndCanStay) {
    ASSERT_TRUE(started);
    // A value still being typed reaches the engine before the question.
    auto* edit = Find<CNumeron>(1043)->ControlWidget()->findChild<QLineEdit*>("202");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "12");
    WhenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Cancel)->click(); });
    // Closing commits the pending 12 before asking; Cancel keeps the window open and close returns
    // false.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(ZefGetNTones(), 12u);
    EXPECT_TRUE(document->IsModified());
}

class OpenedAtStart : public Desktop {
protected:
    void SetUp() override {
        // The process id keeps the start folder apart from other runs.
        const QString dir = QString::fromStdString(::testing::TempDir()) + "qarnix-start-" + QString::number(::getpid());
        QDir().mkpath(dir);
        openAtStart = dir + "/given.zef";
        // The file is written through the engine directly between ZefOpen and ZefClose, before the
        // application exists; the base SetUp then passes it as the start file.
        ZefOpen();
        ZefNewFile();
        ZefSetNTones(24);
        ZefSaveFile(qPrintable(openAtStart));
        ZefClose();
        Desktop::SetUp();
    }
};

TEST_F(OpenedAtStart, AFileOnTheCommandLineIsOpened) {
    ASSERT_TRUE(started);
    EXPECT_EQ(ZefGetNTones(), 24u);
    EXPECT_EQ(Find<CNumeron>(1043)->GetValue(), 24);
    EXPECT_EQ(frame->windowTitle(), "given.zef[*] - Orvane Wavedeck for Corvella");
}

TEST(CommandLine, OptionsAndOneFile) {
    // Options and the file may come in any order; an unknown option or a second file fails and
    // must give an error text.
    const struct {
        QStringList arguments;
        bool ok;
        QString file;
        bool simulate;
    } cases[] = {
        {{"qarnix"}, true, "", false},
        {{"qarnix", "--simulate", "a.zef"}, true, "a.zef", true},
        {{"qarnix", "a.zef", "--simulate"}, true, "a.zef", true},
        {{"qarnix", "--bogus"}, false, "", false},
        {{"qarnix", "a.zef", "b.zef"}, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CQarnixApp::Options options;
        QString error;
        EXPECT_EQ(CQarnixApp::ParseCommandLine(c.arguments, options, error), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(options.file, c.file);
        EXPECT_EQ(options.simulate, c.simulate);
    }
}

}  // namespace
}  // namespace qarnix::testing
