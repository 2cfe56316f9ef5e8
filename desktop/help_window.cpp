/*
 * Loads a help book from a tab-separated contents file and shows it in a window with Contents,
 * Index and Search tabs beside a QTextBrowser. HelpBook holds the parsed topics and a keyword list
 * sorted without regard to case. CHelpWindow shares the book read-only and turns every tab
 * selection into a page[#anchor] target for ShowTopic. HelpSystem loads the book once on first use
 * and keeps a single window, created on demand and hidden rather than deleted when closed, so
 * later calls reuse it.
 */
#include "help_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qarnix {

bool HelpBook::Load(const QString& contentsFile) {
    // Clearing first means a failed load leaves the book empty rather than holding old entries.
    contents.clear();
    index.clear();
    QFile file(contentsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    // Page targets are resolved relative to the folder that holds the contents file.
    folder = QFileInfo(contentsFile).absolutePath();
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split('\t');
        // Lines whose tag or field count does not match are skipped silently. A level that is not
        // a number reads as 0.
        if (fields.size() == 4 && fields[0] == "toc") contents.push_back({fields[1].toInt(), fields[2], fields[3]});
        if (fields.size() == 3 && fields[0] == "key") index.push_back({fields[1], fields[2]});
    }
    std::sort(index.begin(), index.end(),
              [](const Keyword& a, const Keyword& b) { return a.word.compare(b.word, Qt::CaseInsensitive) < 0; });
    // A book counts as loaded only if it has at least one "toc" line. Keywords alone are not
    // enough.
    return !contents.empty();
}

std::vector<std::pair<QString, QString>> HelpBook::Search(const QString& query) const {
    // The query is lowercased and split on runs of non-word characters, so "Phase, set" becomes
    // ["phase", "set"]. An empty or punctuation-only query finds nothing.
    const QStringList words = query.toLower().split(QRegularExpression("\\W+"), Qt::SkipEmptyParts);
    std::vector<std::pair<int, std::pair<QString, QString>>> hits;
    if (words.isEmpty()) return {};
    for (const Topic& topic : contents) {
        if (topic.target.contains('#')) continue;  // sections are searched with their page
        // Every search reopens each page and converts its HTML to plain text, so the text is
        // matched as the reader sees it, without tags.
        QFile file(QDir(folder).filePath(topic.target));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QTextDocument document;
        document.setHtml(QString::fromUtf8(file.readAll()));
        const QString text = document.toPlainText().toLower();
        int score = 0;
        // Every word must occur somewhere, and the score is the total count of occurrences. A page
        // with "phase" three times and "set" once scores 4, and a page without "set" is dropped.
        // Counting matches substrings, so "set" also counts inside "offset".
        for (const QString& word : words) {
            const int count = text.count(word);
            if (count == 0) {
                score = 0;
                break;
            }
            score += count;
        }
        if (score > 0) hits.push_back({score, {topic.title, topic.target}});
    }
    // The sort is stable, so pages with equal scores keep their table-of-contents order.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::pair<QString, QString>> pages;
    for (const auto& hit : hits) pages.push_back(hit.second);
    return pages;
}

CHelpWindow::CHelpWindow(std::shared_ptr<const HelpBook> book, QWidget* parent)
    : QWidget(parent, Qt::Window), book_(std::move(book)) {
    setObjectName("help");
    setWindowTitle("Orvane Wavedeck for Corvella Help");
    resize(900, 620);
    auto* splitter = new QSplitter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(splitter);

    tabs_ = new QTabWidget;
    contents_ = new QTreeWidget;
    contents_->setObjectName("helpContents");
    contents_->setHeaderHidden(true);
    // parents holds the last item seen at each depth. A topic at level n hangs under parents[n−1],
    // so levels 0, 1, 1, 0 give a root with two children followed by a second root. A negative
    // level counts as 0, and a jump deeper than the stack allows hangs under the deepest open
    // item.
    std::vector<QTreeWidgetItem*> parents;
    for (const HelpBook::Topic& topic : book_->contents) {
        const size_t level = static_cast<size_t>(std::max(0, topic.level));
        parents.resize(std::min(parents.size(), level));
        auto* item = parents.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
        item->setText(0, topic.title);
        item->setData(0, Qt::UserRole, topic.target);
        parents.push_back(item);
    }
    contents_->expandAll();
    // currentItemChanged also fires on keyboard moves, so arrowing through the tree shows each
    // page.
    connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) ShowTopic(item->data(0, Qt::UserRole).toString());
    });
    tabs_->addTab(contents_, "Contents");

    auto* indexPage = new QWidget;
    auto* indexColumn = new QVBoxLayout(indexPage);
    indexFilter_ = new QLineEdit;
    indexFilter_->setObjectName("helpIndexFilter");
    indexFilter_->setPlaceholderText("Type in the keyword to find");
    index_ = new QListWidget;
    index_->setObjectName("helpIndex");
    indexColumn->addWidget(indexFilter_);
    indexColumn->addWidget(index_);
    connect(indexFilter_, &QLineEdit::textChanged, this, &CHelpWindow::FillIndex);
    connect(index_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ShowTopic(item->data(Qt::UserRole).toString()); });
    connect(index_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) ShowTopic(item->data(Qt::UserRole).toString());
    });
    tabs_->addTab(indexPage, "Index");
    // An empty filter matches every keyword, so the index opens full.
    FillIndex(QString());

    auto* searchPage = new QWidget;
    auto* searchColumn = new QVBoxLayout(searchPage);
    query_ = new QLineEdit;
    query_->setObjectName("helpQuery");
    query_->setPlaceholderText("Type in the word(s) to search for");
    auto* listTopics = new QPushButton("List Topics");
    listTopics->setObjectName("helpListTopics");
    results_ = new QListWidget;
    results_->setObjectName("helpResults");
    searchColumn->addWidget(query_);
    searchColumn->addWidget(listTopics);
    searchColumn->addWidget(results_);
    connect(query_, &QLineEdit::returnPressed, this, &CHelpWindow::RunSearch);
    connect(listTopics, &QPushButton::clicked, this, &CHelpWindow::RunSearch);
    connect(results_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) ShowTopic(item->data(Qt::UserRole).toString());
    });
    tabs_->addTab(searchPage, "Search");

    browser_ = new QTextBrowser;
    browser_->setObjectName("helpPage");
    browser_->setOpenExternalLinks(true);
    // The search path lets relative links and images in the pages resolve inside the book's
    // folder.
    browser_->setSearchPaths({book_->folder});
    splitter->addWidget(tabs_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    if (!book_->contents.empty()) ShowTopic(book_->contents.front().target);
}

void CHelpWindow::FillIndex(const QString& filter) {
    index_->clear();
    for (const HelpBook::Keyword& k : book_->index) {
        // The filter matches the start of a keyword, ignoring case: "ph" matches "Phase set" but
        // not "Alpha".
        if (!k.word.startsWith(filter, Qt::CaseInsensitive)) continue;
        auto* item = new QListWidgetItem(k.word, index_);
        item->setData(Qt::UserRole, k.target);
    }
}

void CHelpWindow::RunSearch() {
    results_->clear();
    for (const auto& [title, target] : book_->Search(query_->text())) {
        auto* item = new QListWidgetItem(title, results_);
        item->setData(Qt::UserRole, target);
    }
    // The placeholder item carries no target, so selecting it gives an empty string, which
    // ShowTopic ignores.
    if (results_->count() == 0) new QListWidgetItem("No topics found", results_);
}

void CHelpWindow::ShowTab(Tab tab) {
    // The Tab values follow the order in which the tabs were added: Contents 0, Index 1, Search 2.
    tabs_->setCurrentIndex(static_cast<int>(tab));
    if (tab == Tab::kIndex) indexFilter_->setFocus();
    if (tab == Tab::kSearch) query_->setFocus();
}

void CHelpWindow::ShowTopic(const QString& target) {
    if (target.isEmpty()) return;
    // The target "page.html#opt" opens page.html in the book's folder and scrolls to the anchor
    // "opt".
    QUrl url = QUrl::fromLocalFile(QDir(book_->folder).filePath(target.section('#', 0, 0)));
    if (target.contains('#')) url.setFragment(target.section('#', 1));
    browser_->setSource(url);
}

bool HelpSystem::Available() {
    // The load is tried only once and its outcome is cached, so a book that appears later is not
    // picked up.
    if (!bound_) {
        bound_ = true;
        book_ = std::make_shared<HelpBook>();
        failed_ = !book_->Load(contentsFile_);
    }
    return !failed_;
}

bool HelpSystem::Show(QWidget* owner, CHelpWindow::Tab tab) {
    if (!Available()) return false;
    if (!window_) {
        // The window is parented to the owner of the first call. Owners passed in later calls are
        // ignored.
        window_ = new CHelpWindow(book_, owner);
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->ShowTab(tab);
    return true;
}

}  // namespace qarnix
