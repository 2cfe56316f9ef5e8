/*
 * Draws either a preview of the tone comb (the band levels in black, enabled tones in blue,
 * product levels in red) or the signal's CCDF against a noise reference, reading the engine's
 * settings every time it paints. Paint works on any QPainter: paintEvent and Render go through an
 * off-screen pixmap, and SaveAs reuses Paint for SVG and Render at double density for PNG.
 * PlotRect is the one source of the plot rectangle for painting, PlotArea and DescribePoint, so
 * the tooltip inverts exactly the scales that were drawn. Tones and products share one key, twice
 * the frequency over the spacing, which MarkHighlight uses to pick the point that gets a diamond.
 */
#include "tone_plot.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSvgGenerator>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "dravix/zef.h"
#include "qarnix_view.h"

namespace qarnix {
namespace {

// The plot tests compare pixels with these exact colours.
const QColor kFrame(192, 192, 192);
const QColor kCcdfGrid(224, 224, 224);
const QColor kReference(128, 128, 128);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The plot's font: a 14-pixel cell, Arial where the machine has it.
QFont PlotFont() {
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

// The plot rectangle inside a W x H picture: left 30 (50 for the CCDF), top 10,
// right W - 10, bottom H - 20; right() + 1 and bottom() + 1 are those edges.
// Where the machine's font is wider than Arial, the left edge moves right just
// enough for the scale's widest label.
QRect PlotRect(int w, int h, bool ccdf) {
    const QFontMetrics metrics(PlotFont());
    // The label's advance plus a 3-pixel gap and 2 pixels of margin. For example, an advance of 20
    // gives 25, and the left edge stays at 30.
    const int label = metrics.horizontalAdvance(ccdf ? "0.0001%" : "-80") + 3 + 2;
    const int left = std::max(ccdf ? 50 : 30, label);
    return QRect(QPoint(left, 10), QSize(w - 10 - left, h - 20 - 10));
}

// Coordinates are whole pixels, truncated toward zero.
int Px(double v) { return static_cast<int>(std::trunc(v)); }

// Scales of the tone preview: dB upward, frequency across, centred on the carrier.
struct PreviewScale {
    double yScale, yOffset, xScale;
    int xCenter;
    explicit PreviewScale(const QRect& r) {
        const int top = r.top(), bottom = r.bottom() + 1, left = r.left(), right = r.right() + 1;
        // Every 100 dB spans the full height, and 0 dB sits 10 % below the top. With top 10 and
        // bottom 240, yScale is −2.3, Y(0) is 33 and Y(−90) is 240, the bottom edge.
        yScale = -(bottom - top) * 0.01;
        yOffset = top - 10 * yScale;
        const uint32_t n = ZefGetNTones();
        const double s = ZefGetSpacing();
        double widest = 0;
        for (uint16_t b = 0; b < ZefGetBandCount(); ++b) {
            double start = 0, stop = 0, level = 0;
            ZefGetBandInfo(b, &start, &stop, &level);
            widest = std::max({widest, std::fabs(start), std::fabs(stop)});
        }
        // Half the span is the larger of the comb's half-width, n / 2 × spacing with integer
        // division, and the farthest band edge. Either way, ±half fills 90 % of the width.
        const double half = std::max(static_cast<double>(n / 2) * s, widest);
        // With no spacing and no bands, xScale is 0, every x falls on the centre, and
        // DescribePoint gives no reading.
        xScale = half > 0 ? (right - left) * 0.9 / (2 * half) : 0;
        xCenter = (left + right) / 2;
    }
    double Y(double level) const { return level * yScale + yOffset; }
    double X(double f) const { return f * xScale + xCenter; }
};

struct CcdfScale {
    double yScale, yOffset, xScale = 0, xMax = 0;
    int left;
    explicit CcdfScale(const QRect& r) : left(r.left()) {
        const int top = r.top(), bottom = r.bottom() + 1;
        // A log scale from 100 % at the top to 0.0001 % at the bottom: six decades spread over the
        // height, with yScale negative.
        yScale = (bottom - top) / (std::log10(0.0001) - std::log10(100.0));
        yOffset = top - std::log10(100.0) * yScale;
        const uint32_t length = ZefGetCCDFLength();
        if (length >= 2) {
            // xMax is the dB span of the samples; for example, 151 samples at 0.1 dB give 15. With
            // fewer than 2 samples, xScale stays 0.
            xMax = (length - 1) * ZefGetCCDFIncrement();
            xScale = (r.right() + 1 - left) / xMax;
        }
    }
    double Y(double percent) const { return std::log10(percent) * yScale + yOffset; }
    double X(double db) const { return db * xScale + left; }
};

void Text(QPainter& p, int x, int y, const QString& text, Qt::Alignment align) {
    const QFontMetrics m = p.fontMetrics();
    const int w = m.horizontalAdvance(text);
    int left = x;
    if (align & Qt::AlignRight) left = x - w;
    if (align & Qt::AlignHCenter) left = x - w / 2;
    // Baseline alignment puts the reference point on the baseline; top alignment under the text.
    const int baseline = (align & Qt::AlignTop) ? y + m.ascent() : y;
    p.drawText(left, baseline, text);
}

// An outline 8 pixels tall whose lower tip is at (x, y), so it sits right on the end of a line.
// The caller's pen is restored afterwards.
void Diamond(QPainter& p, int x, int y) {
    const QPen previous = p.pen();
    p.setPen(QPen(Qt::black, 1));
    const QPoint points[] = {{x, y}, {x - 4, y - 4}, {x, y - 8}, {x + 4, y - 4}, {x, y}};
    p.drawPolyline(points, 5);
    p.setPen(previous);
}

void Line(QPainter& p, double x1, double y1, double x2, double y2) { p.drawLine(Px(x1), Px(y1), Px(x2), Px(y2)); }

}  // namespace

CTonePlot::CTonePlot(QWidget* parent, int id) : QFrame(parent) {
    setObjectName(QString::number(id));
    setMinimumSize(420, 260);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void CTonePlot::MarkHighlight(int32_t index) {
    highlight_ = true;
    highlightKey_ = index;
    Redraw();
}

void CTonePlot::SetProductLevel(int32_t index, double level) {
    // A new level clears the highlight, so a diamond on that product disappears once its line
    // moves.
    highlight_ = false;
    productLevels_[index] = level;
    Redraw();
}

void CTonePlot::Redraw() { update(); }

QRect CTonePlot::PlotArea() const { return PlotRect(width(), height(), showCcdf_); }

void CTonePlot::Paint(QPainter& p) const {
    const int w = width(), h = height();
    p.fillRect(QRect(0, 0, w, h), palette().window());
    const QRect plot = PlotRect(w, h, showCcdf_);
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::white);
    // The rectangle is shrunk by one so the right and bottom frame lines fall inside the plot
    // rectangle.
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
    // Set here because Text measures with the painter's current font.
    p.setFont(PlotFont());
    if (showCcdf_)
        PaintCcdf(p, plot);
    else
        PaintPreview(p, plot);
}

void CTonePlot::PaintPreview(QPainter& p, const QRect& r) const {
    const PreviewScale scale(r);
    const int left = r.left(), right = r.right() + 1, bottom = r.bottom() + 1;
    // A dotted grid line every 10 dB down to −80, with a label on every second one.
    for (int level = 0; level >= -80; level -= 10) {
        p.setPen(QPen(kFrame, 1, Qt::DotLine));
        const int y = Px(scale.Y(level));
        p.drawLine(left, y, right, y);
        if (level % 20 == 0) {
            p.setPen(Qt::black);
            Text(p, left - 3, y + 5, QString::asprintf("%d", level), Qt::AlignRight);
        }
    }
    const uint32_t n = ZefGetNTones();
    const double s = ZefGetSpacing();
    p.setPen(Qt::black);
    if (n > 0) {
        const double f0 = ZefGetToneFrequency(0), fN = ZefGetToneFrequency(n - 1);
        // The carrier's "0" is labelled only when the first tone is not at 0, so it is not printed
        // over that tone's own label.
        if (f0 != 0) Text(p, scale.xCenter, bottom, "0", Qt::AlignHCenter | Qt::AlignTop);
        Text(p, Px(scale.X(f0)), bottom, CQarnixView::FormatFrequency(f0), Qt::AlignHCenter | Qt::AlignTop);
        Text(p, Px(scale.X(fN)), bottom, CQarnixView::FormatFrequency(fN), Qt::AlignHCenter | Qt::AlignTop);
    }
    // Clipped, so bands and tones that fall outside the plot do not draw over the labels.
    p.setClipRect(r);
    p.setPen(QPen(Qt::black, 1));
    for (uint16_t b = 0; b < ZefGetBandCount(); ++b) {
        double start = 0, stop = 0, level = 0;
        ZefGetBandInfo(b, &start, &stop, &level);
        Line(p, scale.X(start), scale.Y(level), scale.X(stop), scale.Y(level));
    }
    p.setPen(QPen(kBlue, 1));
    for (uint32_t k = 0; k < n; ++k) {
        if (!ZefGetToneEnable(k)) continue;
        const double f = ZefGetToneFrequency(k);
        const int x = Px(scale.X(f)), y = Px(scale.Y(ZefGetTonePower(k)));
        p.drawLine(x, bottom, x, y);
        // The key is twice the frequency over the spacing. With f = 1.5 MHz and s = 1 MHz, the key
        // is 3.
        if (highlight_ && s > 0 && std::lround(2 * f / s) == highlightKey_) Diamond(p, x, y);
    }
    p.setPen(QPen(kRed, 1));
    for (const auto& [index, level] : productLevels_) {
        // The product index is turned back into a frequency as index × spacing / 2, the inverse of
        // the tone key.
        const int x = Px(scale.X(index * s * 0.5)), y = Px(scale.Y(level));
        p.drawLine(x, bottom, x, y);
        if (highlight_ && index == highlightKey_) Diamond(p, x, y);
    }
    p.setClipping(false);
}

void CTonePlot::PaintCcdf(QPainter& p, const QRect& r) const {
    const CcdfScale scale(r);
    const int left = r.left(), right = r.right() + 1, top = r.top(), bottom = r.bottom() + 1;
    // Multiplying by 0.1 again and again drifts, so the loop limit and the grid test carry a 0.1 %
    // tolerance. Only the inner decades get a grid line, but every decade gets a label such as
    // "0.001%".
    for (double percent = 100; percent >= 0.0001 * 0.999; percent *= 0.1) {
        const int y = Px(scale.Y(percent));
        if (percent > 0.0001 * 1.001 && percent < 100) {
            p.setPen(QPen(kCcdfGrid, 1));
            p.drawLine(left, y, right, y);
        }
        p.setPen(Qt::black);
        Text(p, left - 3, y + 5, QString::asprintf("%g%%", percent), Qt::AlignRight);
    }
    const uint32_t length = ZefGetCCDFLength();
    if (length < 2) return;
    const double inc = ZefGetCCDFIncrement();
    // A grid line at each whole dB strictly inside the span, and a label every 5 dB including both
    // ends.
    for (int d = 0; d <= scale.xMax + 1e-9; ++d) {
        const int x = Px(scale.X(d));
        if (d > 0 && d < scale.xMax - 1e-9) {
            p.setPen(QPen(kCcdfGrid, 1));
            p.drawLine(x, top, x, bottom);
        }
        if (d % 5 == 0) {
            p.setPen(Qt::black);
            Text(p, x, bottom, QString::asprintf("%g", static_cast<double>(d)), Qt::AlignHCenter | Qt::AlignTop);
        }
    }
    p.setClipRect(r);
    p.setPen(QPen(kReference, 1));
    QPolygon reference;
    for (uint32_t i = 0; i * inc < scale.xMax - 1e-9; ++i) {
        const double d = i * inc;
        // The reference is the CCDF of Gaussian noise: the chance that power exceeds 10^(d/10)
        // times its average is exp(−10^(d/10)).
        reference << QPoint(Px(scale.X(d)), Px(scale.Y(100 * std::exp(-std::pow(10.0, d / 10)))));
    }
    p.drawPolyline(reference);
    p.setPen(QPen(kBlue, 1));
    QPolygon measured;
    for (uint32_t i = 0; i < length; ++i)
        measured << QPoint(Px(scale.X(i * inc)), Px(scale.Y(ZefGetCCDFData(i) * 100 + 1e-20)));
    p.drawPolyline(measured);
    p.setClipping(false);
}

QPixmap CTonePlot::Render(double ratio) const {
    // The pixmap has ratio times as many pixels, and its pixel ratio lets Paint keep working in
    // widget coordinates.
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    Paint(painter);
    return picture;
}

void CTonePlot::paintEvent(QPaintEvent*) {
    // Drawn off-screen at the screen's pixel density and shown in one go.
    const QPixmap picture = Render(devicePixelRatioF());
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}

QString CTonePlot::DescribePoint(QPointF at) const {
    const QRect r = PlotRect(width(), height(), showCcdf_);
    // Points outside the plot rectangle give an empty string, which the tooltip handler treats as
    // "hide".
    if (!r.contains(at.toPoint())) return QString();
    if (showCcdf_) {
        const CcdfScale scale(r);
        if (scale.xScale <= 0) return QString();
        const double db = (at.x() - scale.left) / scale.xScale;
        const double percent = std::pow(10.0, (at.y() - scale.yOffset) / scale.yScale);
        return QString::asprintf("%.2f dB above average: %.3g %%", db, percent);
    }
    const PreviewScale scale(r);
    if (scale.xScale <= 0) return QString();
    // X and Y are inverted here. The frequency is rounded to whole hertz before it is formatted.
    const double f = (at.x() - scale.xCenter) / scale.xScale;
    const double level = (at.y() - scale.yOffset) / scale.yScale;
    return QString("%1, %2 dB").arg(CQarnixView::FormatFrequency(std::round(f)), QString::number(level, 'f', 1));
}

bool CTonePlot::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = DescribePoint(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // The tooltip event is always consumed, so the frame never shows a tooltip of its own.
        return true;
    }
    return QFrame::event(event);
}

void CTonePlot::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction("Save plot as PNG...", this, [this] { SaveAs(false); });
    menu.addAction("Save plot as SVG...", this, [this] { SaveAs(true); });
    menu.exec(event->globalPos());
}

void CTonePlot::SaveAs(bool svg) {
    const QString path = QFileDialog::getSaveFileName(this, "Save Plot", svg ? "plot.svg" : "plot.png",
                                                      svg ? "SVG pictures (*.svg)" : "PNG pictures (*.png)");
    // A cancelled file dialog returns an empty path, and nothing is written.
    if (path.isEmpty()) return;
    bool saved = false;
    if (svg) {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(size());
        // The view box matches the widget rectangle, so Paint's coordinates map one to one.
        generator.setViewBox(rect());
        generator.setTitle(showCcdf_ ? "CCDF" : "Tone preview");
        QPainter painter;
        if (painter.begin(&generator)) {
            Paint(painter);
            saved = painter.end();
        }
    } else {
        // PNG is rendered at twice the density. A failed save, for either format, ends in the
        // warning below.
        saved = Render(2.0).save(path, "PNG");
    }
    if (!saved) QMessageBox::warning(this, "Save Plot", QString("Cannot write %1.").arg(path));
}

}  // namespace qarnix
