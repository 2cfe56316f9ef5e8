/*
 * Implements the control's window as a Qt widget: a caption label, a line edit and a two-button
 * spin column, each forwarding user actions to the CNumeron that holds the logic. NumeronEdit
 * turns Enter, the arrow keys and focus loss into CommitText and Spin calls, and the spin buttons
 * call Spin the same way. Each NumeronWidget takes a reference on its control and registers itself
 * under a new handle in a process-wide map guarded by a mutex. On destruction it unregisters,
 * tells the control through ViewGone, then releases it. Arrange places the parts in dialog units
 * of the widget's font.
 */
#include "numeron_widget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>
#include <mutex>

#include "numeron_control.h"

namespace orvane::numeric {

namespace {

std::mutex g_handlesMutex;
// Allocated with new and never deleted, so the map outlives every other static object.
std::map<long, NumeronWidget*>& Handles() {
    static auto* handles = new std::map<long, NumeronWidget*>;
    return *handles;
}
// Each widget takes the next number, so a handle whose widget is gone finds nothing rather than a
// later widget.
long g_nextHandle = 0x1000;

constexpr int kMaxRead = 127;  // characters of the edit the control reads

}  // namespace

NumeronEdit::NumeronEdit(CNumeron* control, QWidget* parent) : QLineEdit(parent), control_(control) {}

void NumeronEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            control_->CommitText(true);
            event->accept();  // kept from the dialog's default button
            return;
        case Qt::Key_Up:
            // Up calls Spin(-1), the same as the up button's click, so key and button agree.
            control_->Spin(-1);
            event->accept();
            return;
        case Qt::Key_Down:
            control_->Spin(1);
            event->accept();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

void NumeronEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
}

void NumeronEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Commits the text first, then clears the selection.
    control_->CommitText(false);
    deselect();  // as a plain edit box, the selection shows only with the focus
}

NumeronWidget::NumeronWidget(CNumeron* control, QWidget* parent)
    : QWidget(parent), control_(control), caption_(new QLabel("no label", this)),
      edit_(new NumeronEdit(control, this)), spin_(new QWidget(this)), up_(new QToolButton(spin_)),
      down_(new QToolButton(spin_)) {
    control_->AddRef();
    setWindowTitle("Numeron");
    caption_->setObjectName("201");
    edit_->setObjectName("202");
    spin_->setObjectName("203");
    up_->setObjectName("up");
    down_->setObjectName("down");
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);  // the edit keeps the focus (and its uncommitted text)
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    auto* column = new QVBoxLayout(spin_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(up_);
    column->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { control_->Spin(-1); });
    connect(down_, &QToolButton::clicked, this, [this] { control_->Spin(1); });
    setFocusProxy(edit_);
    // The lock covers only the handle number and the map entry, not the widget setup above.
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    handle_ = g_nextHandle++;
    Handles()[handle_] = this;
}

NumeronWidget::~NumeronWidget() {
    {
        std::lock_guard<std::mutex> lock(g_handlesMutex);
        Handles().erase(handle_);
    }
    // ViewGone is called before Release, while the reference taken in the constructor still keeps
    // the control alive.
    control_->ViewGone();
    control_->Release();
}

NumeronWidget* NumeronWidget::FromHandle(long handle) {
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    const auto it = Handles().find(handle);
    return it == Handles().end() ? nullptr : it->second;
}

// Truncates to kMaxRead characters before converting.
std::string NumeronWidget::EditText() const { return edit_->text().left(kMaxRead).toStdString(); }

void NumeronWidget::SetEditText(const std::string& text) { edit_->setText(QString::fromStdString(text)); }

void NumeronWidget::FocusEditAndSelectAll() {
    if (!isVisible()) return;  // a window not shown yet has no focus to give
    edit_->setFocus(Qt::OtherFocusReason);
    edit_->selectAll();
}

void NumeronWidget::SetCaption(const std::string& text) { caption_->setText(QString::fromStdString(text)); }

void NumeronWidget::SetPartsEnabled(bool enabled) {
    for (QWidget* part : {static_cast<QWidget*>(caption_), static_cast<QWidget*>(edit_), spin_})
        part->setEnabled(enabled);
}

// With averageCharWidth 8 and height 16, a 55-unit caption spans 2..112, the edit (47 units)
// starts at 117 and is 94 pixels wide, ending at x 211; the spin column sits at 209, 20 wide, so
// the widget becomes 229 by 28 pixels.
void NumeronWidget::Arrange(bool hidden, bool caption, bool edit, bool spin, int captionWidthDlu, int editWidthDlu) {
    // Dialog units of this font: b/4 pixels across, height/8 pixels down.
    const QFontMetrics metrics(font());
    const int b = metrics.averageCharWidth();
    // Multiplying before dividing keeps fractions of a dialog unit: 1 unit at b 6 gives 1 pixel,
    // not 0.
    const auto across = [b](int dlu) { return dlu * b / 4; };
    const auto down = [&metrics](int dlu) { return dlu * metrics.height() / 8; };
    int x = 2;
    if (caption) {
        const int left = across(1);
        const int right = across(captionWidthDlu) + 2;
        caption_->setGeometry(left, down(1), std::max(0, right - left), down(12));
        x = right;
    }
    if (edit) {
        if (caption) x += 5;
        const int left = x;
        x += across(editWidthDlu);
        edit_->setGeometry(left, 0, x - left, down(14));
    }
    // Placed 2 pixels left of the edit's end, or at x 0 when neither caption nor edit is shown.
    if (spin) spin_->setGeometry(x - 2, 0, across(10), down(13));
    caption_->setVisible(!hidden && caption);
    edit_->setVisible(!hidden && edit);
    spin_->setVisible(!hidden && spin);
    int width = 0;
    // Geometry was set even for hidden parts, so only those visible after the setVisible calls
    // count toward the width.
    for (QWidget* part : {static_cast<QWidget*>(caption_), static_cast<QWidget*>(edit_), spin_})
        if (part->isVisibleTo(this)) width = std::max(width, part->geometry().right() + 1);
    setMinimumSize(width, down(14));
    // Kept at least 1 pixel wide even when every part is hidden.
    resize(std::max(width, 1), down(14));
}

void NumeronWidget::SetCaptionFont(const std::string& family, double points, bool bold, bool italic) {
    QFont f = caption_->font();
    // An empty family or a non-positive size keeps the label's current one, while bold and italic
    // are always replaced.
    if (!family.empty()) f.setFamily(QString::fromStdString(family));
    if (points > 0) f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    caption_->setFont(f);
}

}  // namespace orvane::numeric

// C-linkage lookup by handle; an unknown or destroyed handle yields null.
extern "C" __attribute__((visibility("default"))) void* NumeronWidgetFromHandle(long handle) {
    return static_cast<QWidget*>(orvane::numeric::NumeronWidget::FromHandle(handle));
}
