/*
 * Shows modal progress dialogs for the engine's Play, Correct and Verify operations, and carries
 * the engine's callback events to them. When first shown, each dialog becomes the target of its
 * kind's relay and starts the operation from a zero-delay timer. The engine calls a plain
 * callback, which translates the event into a ProgressMessage. That message is delivered at once
 * on the user-interface thread; from any other thread it goes through the relay, and the callback
 * blocks until it has been handled. Each OnMessage updates widgets by message number, and
 * completion either closes the play dialog or enables Close.
 */
#include "progress_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cmath>
#include <thread>

#include "dialog_support.h"
#include "qarnix_view.h"
#include "tone_plot.h"

namespace qarnix {
namespace {

// The window system's first private message number.
constexpr int kUser = 1024;

// Truncates toward zero after scaling, so the fraction is dropped rather than rounded: a level of
// -12.37 with factor 10 gives -123.7 and then -123, and a flatness of 0.01234 with factor 10000
// gives 123.
int32_t Scaled(double value, double factor) { return static_cast<int32_t>(std::trunc(value * factor)); }

// One relay per dialog kind lives on the user-interface thread for as long as
// the program runs. The worker puts each message in the relay's mailbox, asks
// the relay (queued) to empty it, and waits until the user-interface thread has
// handled the message, as a blocking queued call does. The relay passes each
// message on to the open dialog of its kind, if any, so nothing reaches a
// dialog that has closed. The mailbox and the wait use our own lock, so the
// hand-over is visible to the thread checker; the queued request carries no data.
class EventRelay : public QObject {
    Q_OBJECT
public:
    // The dialog that receives this kind's messages. The QPointer turns null if that dialog is
    // destroyed, and the dialog's destructor also clears it while it is still the target.
    QPointer<CProgressDialog> target;
    // The thread that built the relay. Forward compares the calling thread with it to choose
    // between direct delivery and the blocking hand-over.
    const std::thread::id uiThread = std::this_thread::get_id();

    // Sets closed_ and wakes every waiting worker, so a Send blocked on this relay returns without
    // its message being handled.
    ~EventRelay() override {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        handled_.notify_all();
    }

    // Drops the message when no dialog of this kind is the target.
    void Deliver(const ProgressMessage& message) {
        if (target) target->OnMessage(message);
    }

    // On the worker: returns once the user-interface thread has handled the message.
    void Send(ProgressMessage message) {
        // Ticket of this message. posted_ counts messages put in the mailbox, done_ counts
        // messages handled, and messages are handled in order, so done_ reaching mine means this
        // one has been delivered. For example, with two earlier messages posted, mine is 3 and the
        // wait ends when done_ reaches 3.
        uint64_t mine = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) return;
            mailbox_.push_back(std::move(message));
            mine = ++posted_;
        }
        // Issued outside the lock because Drain takes the same mutex. One Drain may empty several
        // posted messages; the Drain calls queued for them then find the mailbox empty and return.
        QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(mutex_);
        handled_.wait(lock, [&] { return closed_ || done_ >= mine; });
    }

    // Takes one message at a time under the lock and delivers it with the lock released, so the
    // dialog's handler runs without holding the mutex and workers can keep posting. done_ rises
    // only after delivery, and that rise is what releases the waiting sender.
    Q_INVOKABLE void Drain() {
        for (;;) {
            ProgressMessage message;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (mailbox_.empty()) return;
                message = std::move(mailbox_.front());
                mailbox_.pop_front();
            }
            Deliver(message);
            std::lock_guard<std::mutex> lock(mutex_);
            ++done_;
            handled_.notify_all();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable handled_;
    std::deque<ProgressMessage> mailbox_;
    uint64_t posted_ = 0, done_ = 0;
    bool closed_ = false;
};

// One slot per kind, indexed by Kind. The slots are atomic because Forward reads them on the
// engine's thread while the user-interface thread creates or clears them.
std::array<std::atomic<EventRelay*>, 3> g_relays{};

size_t Kind(Operation operation) { return static_cast<size_t>(operation); }

// Creates the relay on first use and parents it to the application object, so it lives until the
// application is destroyed. The destroyed connection then empties the slot, so Forward finds null
// rather than a deleted relay.
EventRelay* RelayFor(Operation operation) {
    EventRelay* relay = g_relays[Kind(operation)].load();
    if (!relay) {
        relay = new EventRelay;
        relay->setParent(qApp);
        const size_t kind = Kind(operation);
        QObject::connect(relay, &QObject::destroyed, [kind] { g_relays[kind].store(nullptr); });
        g_relays[Kind(operation)].store(relay);
    }
    return relay;
}

// Runs on whatever thread the engine calls back from. An event the kind's table does not translate
// is dropped, and so is a message when no relay exists. On the user-interface thread the message
// is delivered directly, because waiting there for Drain would block the very thread that must run
// it.
void Forward(Operation operation, const ZefEvent& event) noexcept {
    try {
        ProgressMessage message;
        const bool acted = operation == Operation::kPlay      ? TranslatePlayEvent(event, message)
                           : operation == Operation::kCorrect ? TranslateCorrectionEvent(event, message)
                                                              : TranslateVerificationEvent(event, message);
        EventRelay* relay = g_relays[Kind(operation)].load();
        if (acted && relay) {
            if (std::this_thread::get_id() == relay->uiThread)
                relay->Deliver(message);
            else
                relay->Send(std::move(message));
        }
        std::this_thread::yield();
    } catch (...) {
        // Nothing may escape into the engine's worker.
    }
}

// Plain functions the engine can take as callbacks; each one fixes the kind, which selects both
// the translation table and the relay.
void PlayCallback(ZefEvent event) { Forward(Operation::kPlay, event); }
void CorrectionCallback(ZefEvent event) { Forward(Operation::kCorrect, event); }
void VerificationCallback(ZefEvent event) { Forward(Operation::kVerify, event); }

// A read-only field given its numeric id through Named, one for each value a dialog displays.
QLineEdit* ReadOnly(int id) {
    auto* edit = Named(new QLineEdit, id);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

// A null step text becomes an empty string. The phase-set number is narrowed to int16_t before it
// is widened into first.
bool TranslatePlayEvent(const ZefEvent& e, ProgressMessage& m) {
    switch (e.type) {
        case ZefEventStep: m = {kUser + 301, 0, 0, QString::fromUtf8(e.data.text ? e.data.text : "")}; return true;
        case ZefEventPhaseSet: m = {kUser + 302, static_cast<int16_t>(e.data.number), 0, {}}; return true;
        case ZefEventComplete: m = {kUser + 303, 0, 0, {}}; return true;
        default: return false;
    }
}

// Measuring carries only the product index, while Level carries the index together with the scaled
// level. The iteration number is narrowed to uint16_t, so the dialog sees 0 to 65535, and the
// phase set is narrowed to int16_t.
bool TranslateCorrectionEvent(const ZefEvent& e, ProgressMessage& m) {
    switch (e.type) {
        case ZefEventFlatness: m = {kUser + 201, 0, Scaled(e.data.flatness, 10000), {}}; return true;
        case ZefEventMeasuring: m = {kUser + 202, e.data.index, 0, {}}; return true;
        case ZefEventLevel: m = {kUser + 203, e.data.index, Scaled(e.level, 10), {}}; return true;
        case ZefEventStep: m = {kUser + 204, 0, 0, QString::fromUtf8(e.data.text ? e.data.text : "")}; return true;
        case ZefEventIteration: m = {kUser + 205, static_cast<uint16_t>(e.data.number), 0, {}}; return true;
        case ZefEventPhaseSet: m = {kUser + 206, static_cast<int16_t>(e.data.number), 0, {}}; return true;
        case ZefEventComplete: m = {kUser + 207, 0, 0, {}}; return true;
        default: return false;
    }
}

// The numbering differs from the correction table for the same events: phase set is 204 here and
// completion 205. Measuring also carries the level, which CProductLevelsDlg keeps as the required
// level for the rows that follow. This table has no step-text or iteration message.
bool TranslateVerificationEvent(const ZefEvent& e, ProgressMessage& m) {
    switch (e.type) {
        case ZefEventFlatness: m = {kUser + 201, 0, Scaled(e.data.flatness, 10000), {}}; return true;
        case ZefEventMeasuring: m = {kUser + 202, e.data.index, Scaled(e.level, 10), {}}; return true;
        case ZefEventLevel: m = {kUser + 203, e.data.index, Scaled(e.level, 10), {}}; return true;
        case ZefEventPhaseSet: m = {kUser + 204, static_cast<int16_t>(e.data.number), 0, {}}; return true;
        case ZefEventComplete: m = {kUser + 205, 0, 0, {}}; return true;
        default: return false;
    }
}

// ---------------------------------------------------------------- common

CProgressDialog::CProgressDialog(QWidget* parent, Operation operation)
    : QDialog(parent), operation_(operation), startTime_(QDateTime::currentSecsSinceEpoch()) {
    // Creates the relay before the operation can start, so the earliest callbacks already find
    // one.
    RelayFor(operation);
}

// Detaches only when this dialog is still the target, so a newer dialog of the same kind keeps
// receiving.
CProgressDialog::~CProgressDialog() {
    EventRelay* relay = g_relays[Kind(operation_)].load();
    if (relay && relay->target == this) relay->target = nullptr;
}

void CProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent runs again each time the dialog is re-shown; started_ keeps the operation from
    // being started twice.
    if (started_) return;
    started_ = true;
    // Elapsed time counts from the first showing, not from construction.
    startTime_ = QDateTime::currentSecsSinceEpoch();
    // Becomes the target before the timer starts the operation, so no early message is dropped.
    RelayFor(operation_)->target = this;
    // Started from inside the modal loop, so that even a completion reported at
    // once ends a running dialog. The status is not examined: the engine
    // reports completion also when it refuses to start.
    QTimer::singleShot(0, this, [this] {
        switch (operation_) {
            case Operation::kPlay: ZefPlay(PlayCallback); break;
            case Operation::kCorrect: ZefCorrect(CorrectionCallback); break;
            case Operation::kVerify: ZefVerify(VerificationCallback); break;
        }
    });
}

// Before completion, Escape and the close box only ask the engine to cancel, and the dialog stays
// open until the engine reports completion. Afterwards, reject closes the dialog as Accepted, as
// Close does.
void CProgressDialog::reject() {
    if (completed_) {
        accept();
        return;
    }
    ZefCancel();
}

// Clamped at zero if the clock moves back, and hours are not wrapped at 24. For example, 3725
// seconds read 01:02:05.
QString CProgressDialog::Elapsed() const {
    const int64_t seconds = std::max<int64_t>(0, QDateTime::currentSecsSinceEpoch() - startTime_);
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

// Marks the run finished so that reject now closes the dialog, and moves default and focus to
// Close so Enter dismisses it.
void CProgressDialog::Complete(QPushButton* cancel, QPushButton* close) {
    completed_ = true;
    cancel->setEnabled(false);
    close->setEnabled(true);
    close->setDefault(true);
    close->setFocus();
}

namespace {

// Cancel (id 2) and Close (id 1, disabled until the operation completes).
QDialogButtonBox* CancelClose(CProgressDialog* dialog, QPushButton*& cancel, QPushButton*& close) {
    auto* buttons = new QDialogButtonBox;
    cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("2");
    close = buttons->addButton("Close", QDialogButtonBox::AcceptRole);
    close->setObjectName("1");
    close->setEnabled(false);
    // Cancel only requests cancellation. The box's own accepted and rejected signals are not
    // connected, so each button does only what its clicked connection says.
    QObject::connect(cancel, &QPushButton::clicked, [] { ZefCancel(); });
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    return buttons;
}

}  // namespace

// ---------------------------------------------------------------- play

CPlayStatusDlg::CPlayStatusDlg(QWidget* parent) : CProgressDialog(parent, Operation::kPlay) {
    setObjectName("152");
    setWindowTitle("Play Signal Status");
    // No system menu: the dialog ends with the operation.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* column = new QVBoxLayout(this);
    status_ = Named(new QLabel("Download status"), 1180);
    status_->setMinimumWidth(320);
    column->addWidget(status_);
    // Only Cancel is offered, because message 303 closes this dialog itself through accept.
    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("2");
    connect(cancel, &QPushButton::clicked, [] { ZefCancel(); });
    column->addWidget(buttons);
}

// The total comes from ZefGetNSets, queried on every phase-set message: first 2 with 5 sets reads
// "Downloading set 2 of 5". completed_ is set before accept, so a later reject also accepts.
void CPlayStatusDlg::OnMessage(const ProgressMessage& m) {
    switch (m.number - kUser) {
        case 301: status_->setText(m.text); break;
        case 302: status_->setText(QString::asprintf("Downloading set %d of %d", static_cast<int>(m.first), ZefGetNSets())); break;
        case 303:
            completed_ = true;
            accept();
            break;
    }
}

// ---------------------------------------------------------------- correction

CCorrectionDlg::CCorrectionDlg(QWidget* parent) : CProgressDialog(parent, Operation::kCorrect) {
    setObjectName("137");
    setWindowTitle("Correction Progress");
    auto* column = new QVBoxLayout(this);
    plot_ = new CTonePlot(this, 1066);
    // Stretch factor 1 gives the plot the extra height when the dialog is resized.
    column->addWidget(plot_, 1);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    accuracy_ = ReadOnly(1133);
    step_ = ReadOnly(1069);
    iteration_ = ReadOnly(1068);
    phaseSet_ = ReadOnly(1067);
    elapsed_ = ReadOnly(1071);
    form->addRow("Amplitude Accuracy", accuracy_);
    form->addRow("Process Step", step_);
    form->addRow("Iteration", iteration_);
    form->addRow("Phase Set:", phaseSet_);
    form->addRow("Elapsed Time", elapsed_);
    column->addLayout(form);
    column->addWidget(CancelClose(this, cancel_, close_));
}

// A number not listed changes no field but still refreshes the elapsed time, so the clock only
// advances as messages arrive.
void CCorrectionDlg::OnMessage(const ProgressMessage& m) {
    switch (m.number - kUser) {
        // Undoes the flatness scaling: second 123 gives 0.0123, shown as 0.012.
        case 201: accuracy_->setText(QString::asprintf("%0.3f", m.second * 0.0001)); break;
        case 202: plot_->MarkHighlight(static_cast<int32_t>(m.first)); break;
        // Undoes the level scaling for product index first: second -123 gives -12.3.
        case 203: plot_->SetProductLevel(static_cast<int32_t>(m.first), m.second * 0.1); break;
        case 204: step_->setText(m.text); break;
        // Iteration 0 clears the field instead of showing 0.
        case 205: iteration_->setText(m.first == 0 ? QString() : QString::asprintf("%d", static_cast<int>(m.first))); break;
        case 206: phaseSet_->setText(QString::asprintf("%d", static_cast<int>(m.first))); break;
        case 207: Complete(cancel_, close_); break;
    }
    elapsed_->setText(Elapsed());
}

// ---------------------------------------------------------------- verification

CProductLevelsDlg::CProductLevelsDlg(QWidget* parent) : CProgressDialog(parent, Operation::kVerify) {
    setObjectName("144");
    setWindowTitle("Dialog");
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel("<b>Measured Product Levels</b>"));
    list_ = Named(new QTreeWidget, 1135);
    list_->setColumnCount(4);
    list_->setHeaderLabels({"Set", "Frequency", "Level Required", "Level Measured"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->header()->setSectionResizeMode(QHeaderView::Stretch);
    list_->setMinimumSize(460, 260);
    for (int column = 1; column < 4; ++column)
        list_->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(list_, 1);
    auto* form = new QFormLayout;
    accuracy_ = ReadOnly(1133);
    elapsed_ = ReadOnly(1071);
    form->addRow("Amplitude Accuracy", accuracy_);
    form->addRow("Elapsed Time", elapsed_);
    column->addLayout(form);
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton("Copy");
    copy->setObjectName("copy");
    auto* save = new QPushButton("Save as CSV...");
    save->setObjectName("saveCsv");
    row->addWidget(copy);
    row->addWidget(save);
    row->addStretch(1);
    row->addWidget(CancelClose(this, cancel_, close_));
    column->addLayout(row);
    // Copy puts the same text that Save as CSV writes onto the clipboard.
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(Csv()); });
    connect(save, &QPushButton::clicked, this, &CProductLevelsDlg::SaveCsv);
}

// Rows are built from state kept across messages. Message 204 sets the current set and message 202
// the required level, and each stays in use for every later 203 row until it changes. Before the
// first 204 or 202, rows show set 0 and required 0.
void CProductLevelsDlg::OnMessage(const ProgressMessage& m) {
    switch (m.number - kUser) {
        case 201: accuracy_->setText(QString::asprintf("%0.3f", m.second * 0.0001)); break;
        case 202: required_ = m.second * 0.1; break;
        case 203: {
            // The offset is the spacing times the product index, halved; spacing 1000 with index 3
            // gives 1500. The raw number is stored under UserRole so the CSV is not limited to the
            // text FormatFrequency shows.
            const double offset = ZefGetSpacing() * static_cast<double>(m.first) * 0.5;
            const double measured = m.second * 0.1;
            auto* item = new QTreeWidgetItem(list_, {QString::asprintf("%d", currentSet_), CQarnixView::FormatFrequency(offset),
                                                     QString::asprintf("%g", required_), QString::asprintf("%g", measured)});
            item->setData(1, Qt::UserRole, offset);
            for (int column = 1; column < 4; ++column) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
            // Keeps the newest row in view.
            list_->scrollToItem(item);
            break;
        }
        case 204: currentSet_ = static_cast<int>(m.first); break;
        case 205: Complete(cancel_, close_); break;
    }
    elapsed_->setText(Elapsed());
}

// The frequency column is written from the stored number with 12 significant digits, and the other
// columns from the displayed text.
QString CProductLevelsDlg::Csv() const {
    QString csv = "set,frequency_hz,required_dbc,measured_dbc\n";
    for (int k = 0; k < list_->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = list_->topLevelItem(k);
        csv += QString("%1,%2,%3,%4\n")
                   .arg(item->text(0), QString::number(item->data(1, Qt::UserRole).toDouble(), 'g', 12),
                        item->text(2), item->text(3));
    }
    return csv;
}

// An empty path means the dialog was cancelled. A failed open, a short write or a failed flush
// each give one warning naming the file's error string, and success shows nothing.
void CProductLevelsDlg::SaveCsv() {
    const QString path = QFileDialog::getSaveFileName(this, "Save as CSV", "product-levels.csv", "CSV files (*.csv)");
    if (path.isEmpty()) return;
    QFile file(path);
    const QByteArray bytes = Csv().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        QMessageBox::warning(this, "Save as CSV", QString("Cannot write %1: %2").arg(path, file.errorString()));
}

// ---------------------------------------------------------------- running

void RunOperationDialog(QWidget* parent, Operation operation) {
    // Each dialog lives on the stack for the length of exec, so its destructor detaches it from
    // the relay as soon as the modal loop ends.
    switch (operation) {
        case Operation::kPlay: {
            CPlayStatusDlg dialog(parent);
            dialog.exec();
            break;
        }
        case Operation::kCorrect: {
            CCorrectionDlg dialog(parent);
            dialog.exec();
            break;
        }
        case Operation::kVerify: {
            CProductLevelsDlg dialog(parent);
            dialog.exec();
            break;
        }
    }
}

}  // namespace qarnix

#include "progress_dialogs.moc"
