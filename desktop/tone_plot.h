#pragma once

#include <QFrame>
#include <QPixmap>
#include <cstdint>
#include <map>

class QPainter;

namespace qarnix {

// The plot: the tone preview (tones, suppression bands and, during a correction,
// the measured products) or the CCDF curve against Gaussian noise. It reads the
// engine only while painting and changes nothing. Every paint draws the whole
// picture off-screen and shows it in one go.
class CTonePlot : public QFrame {
    Q_OBJECT
public:
    explicit CTonePlot(QWidget* parent, int id = 1032);

    void SetShowCcdf(bool on) { showCcdf_ = on; }
    bool ShowCcdf() const { return showCcdf_; }
    // Marks the product or tone at `index` (half spacings from the carrier) with a diamond.
    void MarkHighlight(int32_t index);
    // Stores a product's level in dBc (replacing an earlier one) and drops the highlight.
    void SetProductLevel(int32_t index, double level);
    const std::map<int32_t, double>& ProductLevels() const { return productLevels_; }
    void Redraw();

    // The plot rectangle inside the widget (its right and bottom edges are
    // right() + 1 and bottom() + 1).
    QRect PlotArea() const;
    // The picture at this widget's size, as painted (device-pixel ratio `ratio`).
    QPixmap Render(double ratio = 1.0) const;
    // What lies under a point of the widget: "1.5 MHz, -20.0 dB" or "3.2 dB, 1.2 %".
    QString DescribePoint(QPointF at) const;

    QSize sizeHint() const override { return {420, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Paint(QPainter& painter) const;
    void PaintPreview(QPainter& painter, const QRect& plot) const;
    void PaintCcdf(QPainter& painter, const QRect& plot) const;
    void SaveAs(bool svg);

    bool showCcdf_ = false;
    std::map<int32_t, double> productLevels_;
    int32_t highlightKey_ = 0;
    bool highlight_ = false;
};

}  // namespace qarnix
