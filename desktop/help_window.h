#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

namespace qarnix {

// The help book: HTML pages with a table of contents and a keyword index,
// described by one contents file beside the pages:
//   "toc<TAB>level<TAB>title<TAB>page[#anchor]" and "key<TAB>keyword<TAB>page[#anchor]".
struct HelpBook {
    struct Topic {
        int level = 0;
        QString title, target;
    };
    struct Keyword {
        QString word, target;
    };
    QString folder;
    std::vector<Topic> contents;
    std::vector<Keyword> index;

    // Reads the contents file; false (book empty) when it is missing or holds no topic.
    bool Load(const QString& contentsFile);
    // Pages whose text holds every word of the query, best match first (title, page).
    std::vector<std::pair<QString, QString>> Search(const QString& query) const;
};

// The help window: Contents, Index and full-text Search beside the page.
class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    enum class Tab { kContents, kIndex, kSearch };
    explicit CHelpWindow(std::shared_ptr<const HelpBook> book, QWidget* parent = nullptr);
    void ShowTab(Tab tab);
    void ShowTopic(const QString& target);
    QTextBrowser* Browser() const { return browser_; }

private:
    void FillIndex(const QString& filter);
    void RunSearch();

    std::shared_ptr<const HelpBook> book_;
    QTabWidget* tabs_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* indexFilter_ = nullptr;
    QListWidget* index_ = nullptr;
    QLineEdit* query_ = nullptr;
    QListWidget* results_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

// Help for the program: bound at the first call; when the book cannot be found
// every help call does nothing.
class HelpSystem {
public:
    explicit HelpSystem(QString contentsFile) : contentsFile_(std::move(contentsFile)) {}
    // Opens (or raises) the help window on a tab. False when help is unavailable.
    bool Show(QWidget* owner, CHelpWindow::Tab tab);
    bool Available();
    CHelpWindow* Window() const { return window_; }

private:
    QString contentsFile_;
    bool bound_ = false, failed_ = false;
    std::shared_ptr<HelpBook> book_;
    CHelpWindow* window_ = nullptr;
};

}  // namespace qarnix
