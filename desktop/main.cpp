// qarnix: the desktop program for multitone setups.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app_identity.h"
#include "artwork.h"
#include "qarnix_app.h"

// Sets the window icon and desktop file name, then parses the arguments into options. A bad
// command line prints the error and a usage line and exits with 2, and a failed InitInstance exits
// with 1. Otherwise it runs the event loop, calls ExitInstance, and returns the loop's status.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(qarnix::AppIcon());
    QApplication::setDesktopFileName("qarnix");
    qarnix::CQarnixApp::Options options;
    QString error;
    if (!qarnix::CQarnixApp::ParseCommandLine(QApplication::arguments(), options, error)) {
        std::fprintf(stderr, "qarnix: %s\nusage: qarnix [--simulate] [--no-splash] [FILE.zef]\n", qPrintable(error));
        return 2;
    }
    qarnix::CQarnixApp app;
    if (!app.InitInstance(options)) return 1;
    const int status = application.exec();
    app.ExitInstance();
    return status;
}
