/*
 * The main window builds its menus, toolbar and status bar from one map of actions keyed by
 * integer command ids, all created through Add, so the toolbar shows the same QAction objects as
 * the menus. File, recent-file and close handling go to the document, Signal commands go to the
 * view, and help commands go to the help system. Document signals and a 400 ms timer keep the
 * caption, the recent-file list and the Signal enable state current. The window is held at a fixed
 * size fitted to its contents and is refitted after a bar is shown or hidden. The order of
 * construction matters: view_ must exist before BuildMenus connects Signal actions to it, and
 * BuildToolBar and BuildStatusBar look up actions that BuildMenus created.
 */
#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "app_identity.h"
#include "artwork.h"
#include "dravix/zef.h"
#include "help_window.h"
#include "qarnix_doc.h"
#include "qarnix_view.h"

namespace qarnix {

// Command ids of the menus and toolbar.
enum Command {
    // Each value is both the key into commands_ and the action's object name. Recent files take
    // consecutive names from kRecentFile: the first entry is kRecentFile, the second kRecentFile +
    // 1.
    kNew = 57600, kOpen = 57601, kSave = 57603, kSaveAs = 57604, kRecentFile = 57616, kExit = 57665,
    kUndo = 57643, kCut = 57635, kCopy = 57634, kPaste = 57637, kPrint = 57607,
    kToolBar = 59392, kStatusBar = 59393,
    kPlay = 32776, kCorrect = 32783, kVerify = 32786,
    kHelpContents = 32787, kHelpIndex = 57666, kHelpSearch = 32788, kAbout = 57664,
};

CMainFrame::CMainFrame(CQarnixDoc* document, HelpSystem* help, QWidget* parent)
    : QMainWindow(parent), document_(document), help_(help) {
    setObjectName("mainFrame");
    setWindowIcon(AppIcon());
    // No thick frame, no maximize box: the window is as large as the form.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // The view is created before BuildMenus because the Signal actions are connected to its slots
    // there.
    view_ = new CQarnixView(document_, this);
    setCentralWidget(view_);
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    setAcceptDrops(true);
    // Title changes, recent-list changes and a document reset each refresh the matching part of
    // the window.
    connect(document_, &CQarnixDoc::TitleChanged, this, &CMainFrame::UpdateTitle);
    connect(document_, &CQarnixDoc::RecentFilesChanged, this, &CMainFrame::RebuildRecentFiles);
    connect(document_, &CQarnixDoc::DocumentReset, this, &CMainFrame::UpdateCommandUi);
    // The framework refreshes command state when idle; a light periodic check
    // keeps the toolbar's Signal buttons current while the menus are closed.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateCommandUi);
    idle->start(400);
    // These calls run once here so the menu, caption and size are right before any document signal
    // or timer tick arrives; FitToForm comes last, after every bar exists.
    RebuildRecentFiles();
    UpdateTitle();
    FitToForm();
}

CMainFrame::~CMainFrame() {
    // Hiding the bars while the window is taken down must not reach this
    // object's handlers any more.
    for (QAction* action : commands_) action->disconnect(this);
    document_->disconnect(this);
    // disconnect() with no arguments drops every connection whose sender is the bar, such as the
    // toolbar's visibilityChanged link back to the Toolbar action.
    for (QObject* bar : {static_cast<QObject*>(findChild<QToolBar*>()), static_cast<QObject*>(statusBar())})
        if (bar) bar->disconnect();
}

// The prompt holds the status tip before its newline and the tooltip after it: "Create a new
// document\nNew" gives the status tip "Create a new document" and the tooltip "New", and a prompt
// with no newline gets an empty tooltip. The action is parented to the window and stored in
// commands_ even when menu is null. A repeated id replaces the earlier map entry.
QAction* CMainFrame::Add(QMenu* menu, int id, const QString& text, const QString& prompt,
                         const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setStatusTip(prompt.section('\n', 0, 0));
    action->setToolTip(prompt.section('\n', 1, 1));
    action->setShortcuts(keys);
    if (menu) menu->addAction(action);
    commands_.insert(id, action);
    return action;
}

void CMainFrame::BuildMenus() {
    fileMenu_ = menuBar()->addMenu("&File");
    connect(Add(fileMenu_, kNew, "&New\tCtrl+N", "Create a new document\nNew", {QKeySequence("Ctrl+N")}),
            &QAction::triggered, this, [this] { document_->FileNew(this); });
    connect(Add(fileMenu_, kOpen, "&Open...\tCtrl+O", "Open an existing document\nOpen", {QKeySequence("Ctrl+O")}),
            &QAction::triggered, this, [this] { document_->FileOpen(this); });
    connect(Add(fileMenu_, kSave, "&Save\tCtrl+S", "Save the active document\nSave", {QKeySequence("Ctrl+S")}),
            &QAction::triggered, this, [this] { document_->FileSave(this); });
    connect(Add(fileMenu_, kSaveAs, "Save &As...", "Save the active document with a new name\nSave As"),
            &QAction::triggered, this, [this] { document_->FileSaveAs(this); });
    fileMenu_->addSeparator();
    // The disabled placeholder marks where recent-file entries are inserted, and it is visible
    // only while the list is empty.
    recentPlaceholder_ = Add(fileMenu_, kRecentFile, "Recent File", "Open this document");
    recentPlaceholder_->setEnabled(false);
    fileMenu_->addSeparator();
    // Exit closes the window, so quitting goes through closeEvent and its save prompt.
    connect(Add(fileMenu_, kExit, "E&xit", "Quit the application; prompts to save documents\nExit"),
            &QAction::triggered, this, &QWidget::close);
    // Printing has an accelerator but no command in this program.
    Add(nullptr, kPrint, "Print", "Print the active document\nPrint", {QKeySequence("Ctrl+P")})->setEnabled(false);

    QMenu* edit = menuBar()->addMenu("&Edit");
    Add(edit, kUndo, "&Undo\tCtrl+Z", "Undo the last action\nUndo", {QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
    edit->addSeparator();
    Add(edit, kCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut",
        {QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    Add(edit, kCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy",
        {QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    Add(edit, kPaste, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste",
        {QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});
    // No handler: shown disabled, as the framework does.
    for (int id : {kUndo, kCut, kCopy, kPaste}) {
        commands_[id]->setEnabled(false);
        commands_[id]->setShortcutContext(Qt::WidgetShortcut);  // leave the keys to the edit fields
    }

    QMenu* viewMenu = menuBar()->addMenu("&View");
    QAction* toolbar = Add(viewMenu, kToolBar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar");
    QAction* statusbar = Add(viewMenu, kStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar");
    // Both actions start checked because both bars start shown; toggling them later drives
    // visibility through connections made in BuildToolBar and BuildStatusBar.
    for (QAction* a : {toolbar, statusbar}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    QMenu* signal = menuBar()->addMenu("&Signal");
    connect(Add(signal, kPlay, "&Play", "Play waveform on signal generator\nPlay"), &QAction::triggered, view_,
            &CQarnixView::OnPlay);
    signal->addSeparator();
    connect(Add(signal, kCorrect, "&Correct", "Determine the signal correction required\nCorrect"), &QAction::triggered,
            view_, &CQarnixView::OnCorrect);
    connect(Add(signal, kVerify, "&Verify", "Verify the signal correction\nVerify"), &QAction::triggered, view_,
            &CQarnixView::OnVerify);
    // The Signal actions are also re-evaluated just before the menu opens, so the menu never shows
    // state up to one timer period old.
    connect(signal, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);

    QMenu* helpMenu = menuBar()->addMenu("&Help");
    const struct {
        int id;
        const char* text;
        const char* prompt;
        CHelpWindow::Tab tab;
    } helpItems[] = {
        {kHelpContents, "&Contents", "Display the help contents\nHelp Contents", CHelpWindow::Tab::kContents},
        {kHelpIndex, "&Index", "List the help topics by keyword\nHelp Index", CHelpWindow::Tab::kIndex},
        {kHelpSearch, "&Search", "Search the help for words\nHelp Search", CHelpWindow::Tab::kSearch},
    };
    for (const auto& item : helpItems) {
        // The tab is copied out because helpItems is local to this function, and each lambda must
        // hold its own value after BuildMenus returns.
        const CHelpWindow::Tab tab = item.tab;
        connect(Add(helpMenu, item.id, item.text, item.prompt), &QAction::triggered, this,
                [this, tab] { help_->Show(this, tab); });
    }
    helpMenu->addSeparator();
    // About only emits AboutRequested; whoever connects to that signal shows the dialog.
    connect(Add(helpMenu, kAbout, "&About Wavedeck for Corvella...",
                "Display program information, version number and copyright\nAbout"),
            &QAction::triggered, this, &CMainFrame::AboutRequested);
    // A help book that cannot be found leaves the help commands without effect.
    connect(helpMenu, &QMenu::aboutToShow, this, [this] {
        const bool available = help_->Available();
        for (int id : {kHelpContents, kHelpIndex, kHelpSearch}) commands_[id]->setEnabled(available);
    });
}

void CMainFrame::BuildToolBar() {
    QToolBar* bar = addToolBar("Standard");
    // The bar is named after its command id, in the same way as the actions.
    bar->setObjectName(QString::number(kToolBar));
    bar->setMovable(true);
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setIconSize(QSize(20, 20));
    QStyle* s = style();
    commands_[kNew]->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    commands_[kOpen]->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    commands_[kSave]->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    commands_[kCut]->setIcon(ToolIcon("cut"));
    commands_[kCopy]->setIcon(ToolIcon("copy"));
    commands_[kPaste]->setIcon(ToolIcon("paste"));
    commands_[kPlay]->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    commands_[kCorrect]->setIcon(ToolIcon("correct"));
    commands_[kVerify]->setIcon(ToolIcon("verify"));
    commands_[kAbout]->setIcon(ToolIcon("about"));
    // Zero is none of the command ids and marks a separator. Because the toolbar shares the menu
    // actions, enabling or disabling a command changes both places.
    for (int id : std::initializer_list<int>{kNew, kOpen, kSave, 0, kCut, kCopy, kPaste, 0, kPlay, kCorrect, kVerify, 0, kAbout}) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(commands_[id]);
    }
    QAction* toggle = commands_[kToolBar];
    // The two connections keep the check mark and the bar's visibility in step in both directions.
    // setChecked with an unchanged value emits no toggled signal, so the pair does not loop.
    connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
    connect(bar, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
    // The refit is queued with a zero timer so it runs after the show or hide has been processed.
    // Only then does adjustSize see the new layout.
    connect(toggle, &QAction::toggled, this, [this] { QTimer::singleShot(0, this, &CMainFrame::FitToForm); });
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(kStatusBar));
    caps_ = new QLabel;
    num_ = new QLabel;
    scroll_ = new QLabel;
    const struct {
        QLabel* label;
        const char* name;
    } panes[] = {{caps_, "CAP"}, {num_, "NUM"}, {scroll_, "SCRL"}};
    for (const auto& pane : panes) {
        pane.label->setObjectName(pane.name);
        pane.label->setAlignment(Qt::AlignCenter);
        // All three panes share one width, the width of "SCRL" plus 12 pixels, so they do not
        // resize as indicators appear or clear.
        pane.label->setMinimumWidth(pane.label->fontMetrics().horizontalAdvance("SCRL") + 12);
        pane.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(pane.label);
    }
    // "Ready" is also the idle text that event() restores when a prompt is empty.
    bar->showMessage("Ready");
    QAction* toggle = commands_[kStatusBar];
    // Only the action-to-bar direction is connected here, unlike the toolbar.
    connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
    connect(toggle, &QAction::toggled, this, [this] { QTimer::singleShot(0, this, &CMainFrame::FitToForm); });
}

void CMainFrame::ShowKeyLocks(bool caps, bool num, bool scroll) {
    // A key that is off clears its pane's text rather than hiding the pane, so the layout of the
    // status bar stays put.
    caps_->setText(caps ? "CAP" : "");
    num_->setText(num ? "NUM" : "");
    scroll_->setText(scroll ? "SCRL" : "");
}

void CMainFrame::RebuildRecentFiles() {
    // Later: the action being triggered may be the one that changed the list.
    for (QAction* a : recentActions_) {
        fileMenu_->removeAction(a);
        a->setObjectName(QString());
        a->deleteLater();
    }
    recentActions_.clear();
    const QStringList files = document_->RecentFiles();
    // The placeholder shows only when there are no files; otherwise the numbered entries take its
    // place.
    recentPlaceholder_->setVisible(files.isEmpty());
    for (int k = 0; k < files.size(); ++k) {
        // Entries are numbered from 1 with an accelerator, so the first file a.zef reads "&1
        // a.zef", with separators in native form.
        auto* action = new QAction(QString("&%1 %2").arg(k + 1).arg(QDir::toNativeSeparators(files[k])), this);
        action->setObjectName(QString::number(kRecentFile + k));
        action->setStatusTip("Open this document");
        // The path is copied into the lambda because files is local and is gone by the time the
        // action fires.
        const QString path = files[k];
        connect(action, &QAction::triggered, this, [this, path] { document_->OpenDocumentFile(this, path); });
        // Inserting each entry before the placeholder keeps the entries in list order between the
        // two separators.
        fileMenu_->insertAction(recentPlaceholder_, action);
        recentActions_ << action;
    }
}

void CMainFrame::UpdateTitle() {
    // "[*]" marks where Qt shows the modified marker, and setWindowModified shows it only while
    // the document is modified. A title of "setup.zef" gives "setup.zef[*] - " followed by
    // kAppTitle.
    setWindowTitle(document_->Title() + "[*] - " + kAppTitle);
    setWindowModified(document_->IsModified());
}

void CMainFrame::UpdateCommandUi() {
    commands_[kPlay]->setEnabled(ZefCanPlay());
    commands_[kCorrect]->setEnabled(ZefCanCorrect());
    commands_[kVerify]->setEnabled(ZefCanVerify());
}

void CMainFrame::FitToForm() {
    // SetFixedSize makes the layout pin the window to its size hint, so the user cannot resize it.
    // adjustSize then grows or shrinks the window to fit the current bars and form.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

bool CMainFrame::event(QEvent* event) {
    // An empty prompt (the pointer left a command) shows the idle text.
    if (event->type() == QEvent::StatusTip) {
        // Every command's status tip arrives here instead of going to the default handling, so the
        // prompt and the idle text share one path.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        statusBar()->showMessage(tip.isEmpty() ? QString("Ready") : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // An edit in progress goes to the engine first, so the question below knows of it.
    if (QWidget* editing = focusWidget()) editing->clearFocus();
    // A false result keeps the window open by ignoring the close.
    if (!document_->SaveModified(this)) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; the checks on those URLs happen at drop time.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is used. A drop whose first URL is not a local file is ignored, even if
    // later URLs are local files.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    // The window is activated before the document opens the dropped file.
    activateWindow();
    document_->OpenDocumentFile(this, urls.first().toLocalFile());
}

}  // namespace qarnix
