/*
 * Builds the About dialog, which shows a picture, the product lines, a build stamp and an OK
 * button at a fixed size, and a splash widget over the main window. The splash watches the whole
 * application through an event filter installed in its constructor. It closes itself when its
 * timer fires or on the first key or mouse press anywhere. Dismiss removes the filter and kills
 * the timer before closing, and WA_DeleteOnClose frees the widget once it is closed.
 */
#include "about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "artwork.h"

namespace qarnix {

// simplified() collapses the double blank into one and trims the ends, so the day reads like any
// other before the time is appended.
QString CAboutDlg::BuildLine(const char* date, const char* time) {
    // The compiler pads a one-digit day with a blank ("Sep  1 2004").
    return QString::asprintf("Built on %s at %s", QString(date).simplified().toUtf8().constData(), time);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("100");
    setWindowTitle("About Corvella");
    auto* row = new QHBoxLayout(this);
    row->setSpacing(16);
    auto* picture = new QLabel;
    picture->setObjectName("157");
    picture->setPixmap(AboutPicture());
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
    auto* column = new QVBoxLayout;
    auto* name = new QLabel("<b>Orvane Wavedeck for Corvella</b>");
    auto* revision = new QLabel("Revision A.03.01");
    auto* text = new QLabel(
        "Designs multitone test signals, plays them on the ARB of a vector signal generator and cancels the "
        "intermodulation products of the device under test, measured with a spectrum analyzer.");
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    auto* built = new QLabel(BuildLine(__DATE__, __TIME__));
    built->setObjectName("1188");
    for (QLabel* l : {name, revision, text, built}) column->addWidget(l);
    column->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    row->addLayout(column, 1);
    // Fixed at the size hint once every label and layout is in place, so the dialog cannot be
    // resized.
    setFixedSize(sizeHint());
}

CSplashDlg::CSplashDlg(QWidget* mainWindow) : QWidget(mainWindow) {
    setObjectName("153");
    auto* picture = new QLabel(this);
    picture->setObjectName("155");
    picture->setPixmap(SplashPicture());
    picture->adjustSize();
    resize(picture->size());
    setAttribute(Qt::WA_DeleteOnClose);
    // Centred in the parent's coordinates; mainWindow is dereferenced here, so it must not be
    // null.
    move((mainWindow->width() - width()) / 2, (mainWindow->height() - height()) / 2);
    raise();
    show();
    // The id is kept so that timerEvent reacts only to this timer and not to others delivered to
    // the widget.
    timer_ = startTimer(kTimerMs);
    qApp->installEventFilter(this);
}

// Removing the filter and killing the timer first means no later event or tick calls Dismiss
// again. The parent is then repainted where the splash covered it.
void CSplashDlg::Dismiss() {
    qApp->removeEventFilter(this);
    killTimer(timer_);
    QWidget* main = parentWidget();
    close();
    if (main) main->update();
}

void CSplashDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_) Dismiss();
}

// Returning true swallows the key or click that dismisses the splash, so it does not also act on
// the main window; every other event passes through untouched.
bool CSplashDlg::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Keep a key from firing a shortcut: it only removes the splash.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            Dismiss();
            return true;
        default:
            return false;
    }
}

}  // namespace qarnix
