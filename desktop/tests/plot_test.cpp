// The plot's geometry, read back from the rendered picture.
#include <QImage>
#include <cmath>

#include "desktop_fixture.h"
#include "tone_plot.h"

namespace qarnix::testing {
namespace {

using Plot = Desktop;

constexpr int kW = 420, kH = 260;
const QRgb kBlue = qRgb(0, 0, 255), kRed = qRgb(255, 0, 0);

QImage Picture(CTonePlot& plot) {
    plot.resize(kW, kH);
    return plot.Render(1.0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Topmost row in column x with this colour, or -1.
int TopOf(const QImage& image, int x, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == colour) return y;
    return -1;
}

// Columns holding this colour anywhere.
std::vector<int> ColumnsOf(const QImage& image, QRgb colour) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (TopOf(image, x, colour) >= 0) columns.push_back(x);
    return columns;
}

TEST_F(Plot, AZeroDbToneReachesTenPercentBelowTheTop) {
    ASSERT_TRUE(started);
    ZefSetNTones(2);
    ZefSetHideCarrier(false);
    CTonePlot plot(nullptr);
    const QImage image = Picture(plot);
    const QRect area = plot.PlotArea();
    const int top = area.top(), bottom = area.bottom() + 1, left = area.left(), right = area.right() + 1;
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bottom, kH - 20);
    EXPECT_EQ(right, kW - 10);
    const auto columns = ColumnsOf(image, kBlue);
    ASSERT_EQ(columns.size(), 2u);
    for (int x : columns) EXPECT_EQ(TopOf(image, x, kBlue), top + static_cast<int>(0.1 * (bottom - top)));
    // Centred on the carrier; half the count times the spacing fills 45 % each way.
    EXPECT_NEAR((columns[0] + columns[1]) / 2.0, (left + right) / 2.0, 1.0);
    EXPECT_NEAR(columns[1] - columns[0], 0.45 * (right - left), 2.0);  // tones at +-spacing / 2
    // -90 dB lies on the bottom edge: that tone does not rise into the plot.
    ZefSetTonePower(1, -90);
    EXPECT_EQ(ColumnsOf(Picture(plot), kBlue).size(), 1u);
}

TEST_F(Plot, ABandWiderThanTheCombSetsTheScale) {
    ASSERT_TRUE(started);
    ZefSetNTones(2);
    ZefAddBand(-10e6, 10e6, -60);
    CTonePlot plot(nullptr);
    const QImage image = Picture(plot);
    const int left = plot.PlotArea().left(), right = kW - 10;
    const double xScale = (right - left) * 0.9 / (2 * 10e6);
    const int center = (left + right) / 2;
    const double y = -60 * (-(kH - 20 - 10) * 0.01) + (10 - 10 * (-(kH - 20 - 10) * 0.01));
    EXPECT_EQ(image.pixel(static_cast<int>(-10e6 * xScale + center) + 1, static_cast<int>(y)), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(static_cast<int>(10e6 * xScale + center) - 1, static_cast<int>(y)), qRgb(0, 0, 0));
}

TEST_F(Plot, ProductLevelsReplaceAndTheHighlightFollows) {
    ASSERT_TRUE(started);
    CTonePlot plot(nullptr);
    plot.SetProductLevel(7, -60);
    plot.SetProductLevel(7, -40);  // the same product: the line moves
    EXPECT_EQ(plot.ProductLevels().size(), 1u);
    const QImage image = Picture(plot);
    const auto red = ColumnsOf(image, kRed);
    ASSERT_EQ(red.size(), 1u);
    const int top = 10, bottom = kH - 20;
    const double yScale = -(bottom - top) * 0.01;
    EXPECT_EQ(TopOf(image, red[0], kRed), static_cast<int>(-40 * yScale + top - 10 * yScale));
    // A disabled tone draws nothing, not even its diamond.
    ZefSetToneEnable(0, 0, false);
    const int32_t key = static_cast<int32_t>(std::lround(2 * ZefGetToneFrequency(0) / ZefGetSpacing()));
    plot.MarkHighlight(key);
    const QImage marked = Picture(plot);
    EXPECT_EQ(ColumnsOf(marked, kBlue).size(), ZefGetNTones() - 1);
    EXPECT_TRUE(ColumnsOf(marked, qRgb(0, 0, 0)).size() == ColumnsOf(image, qRgb(0, 0, 0)).size());
    plot.MarkHighlight(7);  // the product: a black diamond above its line
    const QImage diamond = Picture(plot);
    EXPECT_GT(ColumnsOf(diamond, qRgb(0, 0, 0)).size(), ColumnsOf(image, qRgb(0, 0, 0)).size());
    plot.SetProductLevel(7, -40);
    EXPECT_EQ(ColumnsOf(Picture(plot), qRgb(0, 0, 0)).size(), ColumnsOf(image, qRgb(0, 0, 0)).size());
}

TEST_F(Plot, TheCcdfGridFallsOnWholeDb) {
    ASSERT_TRUE(started);
    ZefCalculateCCDF(1);
    ASSERT_EQ(ZefGetCCDFLength(), 151u);
    CTonePlot plot(nullptr);
    plot.SetShowCcdf(true);
    const QImage image = Picture(plot);
    const int left = plot.PlotArea().left(), right = kW - 10, top = 10, bottom = kH - 20;
    EXPECT_GE(left, 50);
    const double xScale = (right - left) / 15.0;
    // A grid line at every whole dB from 1 to 14, in the grid colour, just under the top edge.
    for (int d = 1; d <= 14; ++d) {
        const int x = static_cast<int>(d * xScale + left);
        EXPECT_EQ(image.pixel(x, top + 2), qRgb(224, 224, 224)) << d;
    }
    // The probability decades 10 % .. 0.001 % as horizontal lines.
    const double yScale = (bottom - top) / (std::log10(0.0001) - std::log10(100.0));
    for (double p : {10.0, 1.0, 0.1, 0.01, 0.001}) {
        const int y = static_cast<int>(std::log10(p) * yScale + top - std::log10(100.0) * yScale);
        EXPECT_EQ(image.pixel(right - 2, y), qRgb(224, 224, 224)) << p;
    }
    // The measured curve starts at the probability of 0 dB.
    const double first = std::log10(ZefGetCCDFData(0) * 100 + 1e-20) * yScale + top - std::log10(100.0) * yScale;
    EXPECT_NEAR(TopOf(image, left, kBlue), first, 1.5);
}

TEST_F(Plot, TheToolTipReadsThePointUnderThePointer) {
    ASSERT_TRUE(started);
    CTonePlot plot(nullptr);
    plot.resize(kW, kH);
    const int left = plot.PlotArea().left(), right = kW - 10, top = 10, bottom = kH - 20;
    const QString atCentre = plot.DescribePoint(QPointF((left + right) / 2, top + 0.1 * (bottom - top)));
    EXPECT_EQ(atCentre, "0 Hz, 0.0 dB");
    EXPECT_EQ(plot.DescribePoint(QPointF(2, 2)), "");
}

}  // namespace
}  // namespace qarnix::testing
