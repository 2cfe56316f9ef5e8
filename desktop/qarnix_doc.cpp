/*
 * Keeps the document state for the engine's single setup: its file path, its modified flag and a
 * recent-files list stored in settings. The document holds no setup data itself. File commands
 * first offer to save changes through SaveModified, then ask for a path through the askOpenPath
 * and askSavePath members, and call the engine to reset, load or save. Changing the path or the
 * modified flag emits TitleChanged. A new or loaded setup emits DocumentReset, and each rewrite of
 * the recent list emits RecentFilesChanged.
 */
#include "qarnix_doc.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "app_identity.h"
#include "dravix/zef.h"

namespace qarnix {
namespace {

const char* const kFilter = "Corvella Files (*.zef)";

QString AskOpen(QWidget* window) { return QFileDialog::getOpenFileName(window, "Open", QString(), kFilter); }

QString AskSave(QWidget* window, const QString& suggested) {
    QFileDialog dialog(window, "Save As", suggested, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("zef");
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                    : QString();
}

// Uses the same organization and application names that start-up gives the application.
QSettings Settings() { return QSettings(kCompany, kApplication); }

// Appends a blank line and the engine's last error text, or nothing when the engine reports none,
// so both warning forms read as one sentence.
QString EngineReason() {
    const QString why = QString::fromUtf8(ZefGetLastError());
    return why.isEmpty() ? QString() : "\n\n" + why;
}

}  // namespace

CQarnixDoc::CQarnixDoc(QObject* parent) : QObject(parent), askOpenPath(&AskOpen), askSavePath(&AskSave) {}

// ZefNewFile's result is not examined, so this always returns true.
bool CQarnixDoc::OnNewDocument() {
    ZefNewFile();
    SetPath(QString());
    SetModifiedFlag(false);
    emit DocumentReset();
    return true;
}

// The path is stored in absolute form, so recent entries compare equal however the file was named.
bool CQarnixDoc::OnOpenDocument(const QString& path) {
    if (!ZefLoadFile(path.toLocal8Bit().constData())) return false;
    SetPath(QFileInfo(path).absoluteFilePath());
    SetModifiedFlag(false);
    emit DocumentReset();
    return true;
}

bool CQarnixDoc::OnSaveDocument(const QString& path) {
    if (!ZefSaveFile(path.toLocal8Bit().constData())) return false;
    SetModifiedFlag(false);
    return true;
}

// Emits only when the flag actually changes.
void CQarnixDoc::SetModifiedFlag(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    emit TitleChanged();
}

QString CQarnixDoc::Title() const { return path_.isEmpty() ? QString("Untitled") : QFileInfo(path_).fileName(); }

void CQarnixDoc::SetPath(const QString& path) {
    path_ = path;
    emit TitleChanged();
}

// Yes saves to the current path, asking for one if the document is untitled. A failed or cancelled
// save returns false, and the caller's command stops.
bool CQarnixDoc::SaveModified(QWidget* window) {
    if (!modified_) return true;
    const auto answer = QMessageBox::question(window, kAppTitle, QString("Save changes to %1?").arg(Title()),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    return FileSave(window);
}

bool CQarnixDoc::FileNew(QWidget* window) {
    if (!SaveModified(window)) return false;
    return OnNewDocument();
}

bool CQarnixDoc::FileOpen(QWidget* window) {
    if (!SaveModified(window)) return false;
    const QString path = askOpenPath(window);
    if (path.isEmpty()) return false;
    return OpenDocumentFile(nullptr, path);
}

// A null window skips the save prompt, as at start-up.
bool CQarnixDoc::OpenDocumentFile(QWidget* window, const QString& path) {
    if (window && !SaveModified(window)) return false;
    if (!OnOpenDocument(path)) {
        // The engine keeps the setup it had; say why the file was refused.
        RemoveFromRecent(QFileInfo(path).absoluteFilePath());
        QMessageBox::warning(window, kAppTitle,
                             QString("Cannot open %1.%2").arg(QDir::toNativeSeparators(path), EngineReason()));
        return false;
    }
    AddToRecent(path_);
    return true;
}

bool CQarnixDoc::FileSave(QWidget* window) { return DoSave(window, path_); }

bool CQarnixDoc::FileSaveAs(QWidget* window) { return DoSave(window, QString()); }

// An empty path asks for one. The suggestion is the current path, or Title plus ".zef" for an
// untitled document, giving "Untitled.zef".
bool CQarnixDoc::DoSave(QWidget* window, QString path) {
    if (path.isEmpty()) {
        path = askSavePath(window, path_.isEmpty() ? Title() + ".zef" : path_);
        if (path.isEmpty()) return false;
    }
    if (!OnSaveDocument(path)) {
        QMessageBox::warning(window, kAppTitle,
                             QString("Cannot save %1.%2").arg(QDir::toNativeSeparators(path), EngineReason()));
        return false;
    }
    // The path is adopted only after a successful save, so a failed Save As keeps the old name.
    SetPath(QFileInfo(path).absoluteFilePath());
    AddToRecent(path_);
    return true;
}

QStringList CQarnixDoc::RecentFiles() const {
    QSettings settings = Settings();
    QStringList files;
    // Reads File1 up to FilekRecentFiles in order and skips empty entries, so the list may be
    // shorter.
    for (int k = 1; k <= kRecentFiles; ++k) {
        const QString file = settings.value(QString("Recent File List/File%1").arg(k)).toString();
        if (!file.isEmpty()) files << file;
    }
    return files;
}

// Moves an existing entry to the front rather than adding it twice, then trims the list to
// kRecentFiles.
void CQarnixDoc::AddToRecent(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles) files.removeLast();
    WriteRecent(files);
}

void CQarnixDoc::WriteRecent(const QStringList& files) {
    QSettings settings = Settings();
    // The whole group is cleared first so no entries beyond the new list's length are left behind.
    settings.remove("Recent File List");
    for (int k = 0; k < files.size(); ++k) settings.setValue(QString("Recent File List/File%1").arg(k + 1), files[k]);
    emit RecentFilesChanged();
}

void CQarnixDoc::RemoveFromRecent(const QString& path) {
    QStringList files = RecentFiles();
    // Rewrites the list only when an entry was actually removed.
    if (files.removeAll(path)) WriteRecent(files);
}

}  // namespace qarnix
