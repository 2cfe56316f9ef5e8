#pragma once

#include <QMainWindow>
#include <QMap>

class QAction;
class QLabel;
class QMenu;

namespace qarnix {

class CQarnixDoc;
class CQarnixView;
class HelpSystem;

// The main window: menus, toolbar, status bar and the form, at a fixed size
// fitted to the form.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CQarnixDoc* document, HelpSystem* help, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CQarnixView* View() const { return view_; }
    // The action of a command id ("32776" Play, ...).
    QAction* Command(int id) const { return commands_.value(id); }
    // Re-evaluates the enable rules of the Signal commands (the framework's
    // update-command-UI step).
    void UpdateCommandUi();
    // Shows the lock-key indicators from a key event's native modifier state.
    void ShowKeyLocks(bool caps, bool num, bool scroll);

signals:
    void AboutRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* Add(QMenu* menu, int id, const QString& text, const QString& prompt, const QList<QKeySequence>& keys = {});
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void RebuildRecentFiles();
    void UpdateTitle();
    void FitToForm();

    CQarnixDoc* document_;
    HelpSystem* help_;
    CQarnixView* view_ = nullptr;
    QMap<int, QAction*> commands_;
    QMenu* fileMenu_ = nullptr;
    QAction* recentPlaceholder_ = nullptr;
    QList<QAction*> recentActions_;
    QLabel* caps_ = nullptr;
    QLabel* num_ = nullptr;
    QLabel* scroll_ = nullptr;
};

}  // namespace qarnix
