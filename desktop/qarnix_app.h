#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

namespace qarnix {

class CMainFrame;
class CQarnixDoc;
class HelpSystem;

// The application: opens the engine, builds the document and the main window,
// processes the command line, shows the splash, and closes the engine at exit.
class CQarnixApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString file;         // a setup to open
        bool simulate = false;
        bool splash = true;
    };
    // Reads "qarnix [--simulate] [--no-splash] [FILE]"; false with a message for
    // anything else.
    static bool ParseCommandLine(const QStringList& arguments, Options& options, QString& error);

    CQarnixApp();
    ~CQarnixApp() override;

    // Start-up in order; false when the command line could not be processed.
    bool InitInstance(const Options& options);
    // Exit: any running operation is cancelled and waited for, then the engine closed.
    void ExitInstance();

    CMainFrame* MainFrame() const { return frame_; }
    CQarnixDoc* Document() const { return document_; }
    QString HelpFilePath() const { return helpFile_; }
    void OnAppAbout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool engineOpen_ = false;
    CQarnixDoc* document_ = nullptr;
    CMainFrame* frame_ = nullptr;
    std::unique_ptr<HelpSystem> help_;
    QString helpFile_;
};

}  // namespace qarnix
