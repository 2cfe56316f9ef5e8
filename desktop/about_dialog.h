#pragma once

#include <QDialog>

namespace qarnix {

// "About Corvella": picture, revision, description and the build line.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent);
    // "Built on Sep 10 2004 at 10:22:19" from the compiler's date and time.
    static QString BuildLine(const char* date, const char* time);
};

// The splash window over the main window: gone after its timer or at the first
// key or mouse press anywhere, which it swallows.
class CSplashDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 2500;
    explicit CSplashDlg(QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Dismiss();
    int timer_ = 0;
};

}  // namespace qarnix
