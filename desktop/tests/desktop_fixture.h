#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "dravix/zef.h"
#include "main_frame.h"
#include "numeron_host.h"
#include "qarnix_app.h"
#include "qarnix_doc.h"
#include "qarnix_view.h"

namespace qarnix::testing {

// Runs `action` on the next modal window (dialog or message box) other than
// `besides`, from inside its modal loop.
inline void WhenModal(std::function<void(QWidget*)> action, QWidget* besides = nullptr, int timeoutMs = 20000) {
    auto* timer = new QTimer(qApp);  // deleted with the application at the latest
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != besides && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window opened";
        }
    });
    timer->start(5);
}

// The text of the next message box, which is then closed with OK.
struct MessageCatcher {
    QString text;
    bool seen = false;
    void Arm() {
        WhenModal([this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << "expected a message box, got " << w->metaObject()->className();
            text = box->text();
            seen = true;
            box->accept();
        });
    }
};

// Waits (serving events) until `done` holds; false after the timeout.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// Types into a numeric field as a user does: the text, then Enter.
inline void TypeInto(CNumeron* field, const QString& text) {
    auto* edit = field->ControlWidget()->findChild<QLineEdit*>("202");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The program started on the simulated bench without its splash, with its own
// class registry and settings.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh folder per test: a class registry left by another build must not be read.
        ASSERT_TRUE(temp.isValid());
        folder = temp.path();
        ::setenv("ORVANE_AUTOMATION_REGISTRY", qPrintable(folder + "/registry"), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder + "/config");
        app = std::make_unique<CQarnixApp>();
        CQarnixApp::Options options;
        options.simulate = bench.isEmpty();
        if (!bench.isEmpty()) ::setenv("ORVISA_SIMULATION", qPrintable(bench), 1);
        options.splash = false;
        options.file = openAtStart;
        started = app->InitInstance(options);
        if (!started) return;
        frame = app->MainFrame();
        view = frame->View();
        document = app->Document();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame, 2000));
        // Operations run in tests only where a test asks for them.
        view->runOperation = [this](Operation operation) { operations.push_back(operation); };
    }
    void TearDown() override {
        if (document) document->SetModifiedFlag(false);
        app.reset();
    }

public:
    template <typename W = QWidget>
    W* Find(int id) const {
        W* widget = frame->findChild<W*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << "no control " << id;
        return widget;
    }

    void TypeNumeric(int id, const QString& text) { TypeInto(Find<CNumeron>(id), text); }
    // Types into a plain edit and leaves it, as a user does.
    void TypeText(int id, const QString& text) {
        auto* edit = Find<QLineEdit>(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void Choose(int id, const QString& entry) {
        auto* list = Find<QComboBox>(id);
        const int index = list->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        // As a user's choice: also when the entry is already shown.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    QTemporaryDir temp{QDir::tempPath() + "/qarnix-test-XXXXXX"};
    QString folder;
    QString openAtStart;
    QString bench;  // a bench description instead of the default simulated bench
    std::unique_ptr<CQarnixApp> app;
    bool started = false;
    CMainFrame* frame = nullptr;
    CQarnixView* view = nullptr;
    CQarnixDoc* document = nullptr;
    std::vector<Operation> operations;
};

}  // namespace qarnix::testing
