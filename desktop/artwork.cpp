/*
 * Draws every picture the program shows with QPainter at run time. A shared tone-comb motif from
 * DrawComb is laid over a gradient banner for the splash and About pictures, over a rounded square
 * for the window icon, and inside some 32-pixel toolbar glyphs. Banner and Glyph are file-local
 * helpers, so the public functions only choose sizes and names. ToolIcon takes the "about" icon
 * from the current style and draws the rest itself.
 */
#include "artwork.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <cmath>

namespace qarnix {
namespace {

const QColor kBlue(0x1f, 0x5f, 0xa8);
const QColor kTeal(0x18, 0x9a, 0x8c);
const QColor kRed(0xc8, 0x3c, 0x32);

// A comb of tones (tall) with intermodulation products (short, red) beside it,
// inside `area`.
void DrawComb(QPainter& p, const QRectF& area, double lineWidth) {
    const int tones = 5;
    // The width is cut into tones + 4 equal slots: two product slots on each side of the tones.
    // With a width of 90, step is 10 and slot k is centred at left + (k + 0.5) * 10, so the slot
    // centres fall at 5, 15, ..., 85.
    const double step = area.width() / (tones + 4);
    const double base = area.bottom();
    p.setPen(QPen(kRed, lineWidth, Qt::SolidLine, Qt::RoundCap));
    for (int k : {0, 1, tones + 2, tones + 3}) {
        const double x = area.left() + (k + 0.5) * step;
        p.drawLine(QPointF(x, base), QPointF(x, base - area.height() * (k == 0 || k == tones + 3 ? 0.18 : 0.3)));
    }
    p.setPen(QPen(kTeal, lineWidth, Qt::SolidLine, Qt::RoundCap));
    // Slots 2 to tones + 1 hold the tones, drawn from the baseline to the top of the area.
    for (int k = 2; k < tones + 2; ++k) {
        const double x = area.left() + (k + 0.5) * step;
        p.drawLine(QPointF(x, base), QPointF(x, area.top()));
    }
}

QPixmap Banner(QSize size, bool withTitle) {
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x0e, 0x2a, 0x4a));
    sky.setColorAt(1, kBlue);
    p.fillRect(picture.rect(), sky);
    const double w = size.width(), h = size.height();
    // The comb fills the left third of the banner. Its line width grows with the banner but never
    // drops below 3: the 480-wide splash gets 480 / 90 ≈ 5.3, and the 96-wide About picture gets
    // 3.
    DrawComb(p, QRectF(w * 0.08, h * 0.18, w * 0.36, h * 0.62), std::max(3.0, w / 90));
    p.setPen(QColor(255, 255, 255, 70));
    // A faint white baseline (alpha 70) sits at 80% of the height and runs a little past the comb
    // on both sides (6%–46% against 8%–44%).
    p.drawLine(QPointF(w * 0.06, h * 0.80), QPointF(w * 0.46, h * 0.80));
    if (withTitle) {
        p.setPen(Qt::white);
        QFont title = QApplication::font();
        // The font sizes scale with the banner height: at 270 the title is about 24.5 points and
        // the subtitle about 12.3. Both texts sit in the right half, starting at 50% of the width.
        title.setPointSizeF(h / 11);
        title.setBold(true);
        p.setFont(title);
        p.drawText(QRectF(w * 0.5, h * 0.22, w * 0.46, h * 0.3), Qt::AlignLeft | Qt::AlignBottom, "Wavedeck");
        QFont subtitle = QApplication::font();
        subtitle.setPointSizeF(h / 22);
        p.setFont(subtitle);
        p.drawText(QRectF(w * 0.5, h * 0.54, w * 0.46, h * 0.3), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   "Orvane multitone signals\nfor Corvella");
    }
    return picture;
}

QPixmap Glyph(const char* name) {
    // The picture starts transparent, so a name matched by none of the branches gives an empty
    // picture.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QString n = name;
    if (n == "cut") {
        p.setPen(QPen(Qt::darkGray, 2.5));
        p.drawEllipse(QPointF(10, 24), 4.5, 4.5);
        p.drawEllipse(QPointF(22, 24), 4.5, 4.5);
        p.drawLine(QPointF(13, 20), QPointF(23, 4));
        p.drawLine(QPointF(19, 20), QPointF(9, 4));
    } else if (n == "copy" || n == "paste") {
        p.setPen(QPen(Qt::darkGray, 2));
        p.setBrush(Qt::white);
        if (n == "copy") {
            p.drawRect(QRectF(5, 4, 15, 18));
            p.drawRect(QRectF(12, 10, 15, 18));
        } else {
            p.setBrush(QColor(0xc9, 0xa2, 0x6b));
            p.drawRoundedRect(QRectF(6, 5, 20, 24), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(10, 10, 12, 15));
            p.drawRect(QRectF(12, 3, 8, 5));
        }
    } else if (n == "correct") {
        DrawComb(p, QRectF(3, 4, 26, 24), 2.5);
        p.setPen(QPen(kBlue, 2.5));
        p.drawLine(QPointF(4, 30), QPointF(28, 30));
    } else if (n == "verify") {
        // The comb is narrower here than in "correct", which leaves room on the right for the
        // green tick.
        DrawComb(p, QRectF(3, 4, 20, 24), 2.2);
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x3e), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(17, 22);
        tick.lineTo(22, 28);
        tick.lineTo(30, 14);
        p.drawPath(tick);
    }
    return picture;
}

}  // namespace

QIcon AppIcon() {
    QIcon icon;
    // A pixmap is added for each of five sizes so the icon can choose a close size for each place
    // it is shown.
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x0e, 0x2a, 0x4a));
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        // The pen width is at least 1.5 and grows as size / 14, giving about 9.1 at 128.
        DrawComb(p, QRectF(size * 0.12, size * 0.16, size * 0.76, size * 0.66), std::max(1.5, size / 14.0));
        icon.addPixmap(picture);
    }
    return icon;
}

QPixmap SplashPicture() { return Banner(QSize(480, 270), true); }

QPixmap AboutPicture() { return Banner(QSize(96, 96), false); }

QIcon ToolIcon(const char* name) {
    const QString n = name;
    QStyle* style = QApplication::style();
    // Only "about" comes from the platform's style. Every other name is drawn by Glyph, and names
    // it does not know give a blank icon.
    if (n == "about") return style->standardIcon(QStyle::SP_MessageBoxInformation);
    return QIcon(Glyph(name));
}

}  // namespace qarnix
