#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace qarnix {

// The document: a thin shell over the engine's file functions, with the path,
// the modified flag and the framework's prompts (save changes, file dialogs,
// recent files) around New, Open and Save.
class CQarnixDoc : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecentFiles = 4;

    explicit CQarnixDoc(QObject* parent = nullptr);

    // The three engine steps.
    bool OnNewDocument();
    bool OnOpenDocument(const QString& path);
    bool OnSaveDocument(const QString& path);

    void SetModifiedFlag(bool modified);
    bool IsModified() const { return modified_; }
    const QString& PathName() const { return path_; }
    // "Untitled" or the file's name.
    QString Title() const;

    // The framework's commands. `window` parents the prompts.
    bool FileNew(QWidget* window);
    bool FileOpen(QWidget* window);                      // asks for a file
    bool OpenDocumentFile(QWidget* window, const QString& path);  // recent list, command line, drop
    bool FileSave(QWidget* window);
    bool FileSaveAs(QWidget* window);
    // The save-changes question; false when the user cancels or the save fails.
    bool SaveModified(QWidget* window);

    // Most recently used files, newest first (kept in the settings under "Orvane").
    QStringList RecentFiles() const;

    // Where file dialogs start and what they show; tests replace the dialogs.
    QString (*askOpenPath)(QWidget* window) = nullptr;
    QString (*askSavePath)(QWidget* window, const QString& suggested) = nullptr;

signals:
    // After New or a successful Open: the view reloads everything.
    void DocumentReset();
    void TitleChanged();
    void RecentFilesChanged();

private:
    bool DoSave(QWidget* window, QString path);
    void AddToRecent(const QString& path);
    void RemoveFromRecent(const QString& path);
    void WriteRecent(const QStringList& files);
    void SetPath(const QString& path);

    QString path_;
    bool modified_ = false;
};

}  // namespace qarnix
