/*
 * Runs the program's start-up and shut-down around the engine. Start-up parses the command line,
 * opens the engine before the document and main window are built, and loads the given setup or a
 * new one. ExitInstance, also called from the destructor, cancels and waits out any running
 * operation while still serving events, then deletes the main window and closes the engine;
 * engineOpen_ makes any further call return at once. An application-wide event filter keeps the
 * main window's lock-key panes in step with key events.
 */
#include "qarnix_app.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSettings>
#include <QThread>
#include <cstdlib>

#include "about_dialog.h"
#include "app_identity.h"
#include "dravix/zef.h"
#include "help_window.h"
#include "main_frame.h"
#include "orvane_automation.h"
#include "qarnix_doc.h"
#include "qarnix_view.h"

namespace qarnix {

// Starts at 1 to skip the program name. A lone "-" counts as a file name; a second file, or any
// other word starting with a dash, is an error.
bool CQarnixApp::ParseCommandLine(const QStringList& arguments, Options& options, QString& error) {
    for (int k = 1; k < arguments.size(); ++k) {
        const QString& a = arguments[k];
        if (a == "--simulate")
            options.simulate = true;
        else if (a == "--no-splash")
            options.splash = false;
        else if (a.startsWith("-") && a != "-")
            return error = "unknown option \"" + a + "\"", false;
        else if (!options.file.isEmpty())
            return error = "only one setup file can be opened", false;
        else
            options.file = a;
    }
    return true;
}

CQarnixApp::CQarnixApp() = default;

CQarnixApp::~CQarnixApp() { ExitInstance(); }

bool CQarnixApp::InitInstance(const Options& options) {
    // Controls are hosted in-process on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    QCoreApplication::setOrganizationName(kCompany);
    QCoreApplication::setApplicationName(kApplication);
    // Exported before the engine is opened by ZefOpen.
    if (options.simulate) ::setenv("ORVISA_SIMULATION", "1", 1);

    ZefOpen();
    engineOpen_ = true;

    // The help book is installed beside the program's data (share/qarnix/help).
    helpFile_ = QDir(QCoreApplication::applicationDirPath() + "/../share/qarnix/help").absoluteFilePath("qarnix.toc");
    help_ = std::make_unique<HelpSystem>(helpFile_);
    document_ = new CQarnixDoc(this);
    frame_ = new CMainFrame(document_, help_.get());
    connect(frame_, &CMainFrame::AboutRequested, this, &CQarnixApp::OnAppAbout);

    const bool processed = options.file.isEmpty() ? document_->OnNewDocument()
                                                  : document_->OpenDocumentFile(nullptr, options.file);
    // A setup that fails to open returns false before the window is shown; the engine stays open
    // until ExitInstance closes it.
    if (!processed) return false;

    frame_->show();
    // The splash is skipped when the window starts minimized.
    if (options.splash && !frame_->isMinimized()) new CSplashDlg(frame_);
    qApp->installEventFilter(this);
    return true;
}

void CQarnixApp::ExitInstance() {
    if (!engineOpen_) return;
    qApp->removeEventFilter(this);
    // The worker may be waiting for the window to take an event: keep serving
    // events until the cancelled operation has ended.
    if (ZefIsBusy()) {
        ZefCancel();
        while (!ZefWaitForOperation(20)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    delete frame_;
    frame_ = nullptr;
    ZefClose();
    engineOpen_ = false;
    CoUninitialize();
}

void CQarnixApp::OnAppAbout() {
    CAboutDlg about(frame_);
    about.exec();
}

bool CQarnixApp::eventFilter(QObject*, QEvent* event) {
    // The lock-key panes follow the modifier state each key event carries
    // (X11: Lock for Caps Lock, Mod2 for Num Lock).
    if (frame_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const quint32 native = key->nativeModifiers();
        // Scroll Lock is not read from the modifiers. It is kept here, starting off and toggled on
        // each non-repeated press, shared by every event.
        static bool scroll = false;
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_ScrollLock && !key->isAutoRepeat())
            scroll = !scroll;
        frame_->ShowKeyLocks(native & 0x2, native & 0x10, scroll);
    }
    // Returns false so every event still reaches its own target.
    return false;
}

}  // namespace qarnix
