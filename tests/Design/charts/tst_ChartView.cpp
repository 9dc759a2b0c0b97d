/*
 * Checks that the chart widget reports the pointer in its own coordinates and shows what the
 * painter draws directly. Small helpers build charts and paper-coloured images; the render tests
 * draw a view once, apply the row's change if it has one, draw it again and compare the result
 * with a reference. That first drawing matters, because it gives the view something to keep that
 * could be stale the second time. The appearance test changes the palette of the whole
 * application, which the other tests share, and puts the light one back when it ends.
 */
#include "Design/ConsoleLook.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/AdaptiveChartView.h"
#include "Design/charts/ChartLayout.h"
#include "Design/charts/ChartPainter.h"
#include "Design/charts/ChartView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ConsoleAppearance)

namespace {

Chart waterfall()
{
    Chart chart;
    for (const QString& label : {u"Delta"_s, u"Gamma"_s, u"Modeled P/L"_s}) {
        BarMark bar;
        bar.category = label;
        bar.end = 100;
        chart.add(bar);
    }
    return chart;
}

// A line over a band with points on it, rules and a price tag: every layer of a chart.
Chart payoffLike(double shift)
{
    // The x values run from 100 to 180 in steps of 2, and the curve crosses zero at 140 + shift. A
    // shift of 14 moves the crossing to 154 and the spot rule to 156 while the tag keeps its text,
    // so the two charts differ in their marks over the same x values.
    Chart chart;
    AreaMark band;
    band.fill = QColor(47, 124, 246, 40);
    LineMark middle;
    middle.stroke = ChartStroke::solid(QColor(47, 124, 246), 1.8);
    for (int i = 0; i <= 40; ++i) {
        const double x = 100 + 2.0 * i;
        const double y = 400 * std::tanh((x - 140 - shift) / 12);
        band.points.append({x, y - 60, y + 60});
        middle.points.append({x, y});
        PointMark point;
        point.at = {x, y};
        point.color = QColor(31, 169, 113);
        point.symbolSize = 16;
        chart.add(point);
    }
    // The points are already in the list. Prepending the line and then the band puts the band
    // first, the line second and the points after them; swapping these two calls would put the
    // line ahead of its band.
    chart.marks.prepend(middle);
    chart.marks.prepend(band);
    chart.add(RuleMark::horizontal(0.0, ChartStroke::dashed(Qt::gray, 1, 4, 4)));
    RuleMark spot = RuleMark::vertical(142.0 + shift, ChartStroke::dashed(Qt::cyan, 1.2, 3, 3));
    ChartAnnotation tag;
    tag.text = u"Spot $142.00"_s;
    tag.background = Qt::white;
    spot.annotations.append(tag);
    chart.add(spot);
    chart.xAxis.title = u"Underlying Price ($)"_s;
    return chart;
}

// A new QImage holds uninitialised pixels, so it is filled before use. The same opaque paper under
// both images of a comparison leaves the drawing as the one source of difference.
QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF6, 0xF1, 0xE7));
    return image;
}

// Returns the largest gap found in a single colour channel, from 0 for equal colours up to 255;
// alpha is not compared. Pixels (10, 20, 30) and (12, 20, 25) give 5. The loops run over the size
// of `a`, so `b` must be at least as large.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// A realized volatility over 80 origins across a band: the line swings from top to bottom at
// every origin, the costliest line a chart draws.
Chart originTimeline(double bandShift, double lineShift)
{
    Chart chart;
    AreaMark band;
    band.fill = QColor(47, 124, 246, 46);
    LineMark realized;
    realized.stroke = ChartStroke::solid(QColor(20, 24, 36, 217), 1.4);
    for (int i = 0; i < 80; ++i) {
        // The fractional part spreads over 0 to 1, and even origins read it from the opposite end
        // to odd ones. Before lineShift, i = 0 gives 10 + 30 * 1 = 40, i = 1 gives 10 + 30 * 0.618
        // = 28.5 and i = 2 gives 10 + 30 * 0.764 = 32.9, so levels stay between 10 and 40.
        const double swing = std::fmod(i * 0.618034, 1.0);
        const double level = 10 + 30 * (i % 2 ? swing : 1 - swing) + lineShift;
        band.points.append({double(i), 15 + bandShift, 32 + bandShift});
        realized.points.append({double(i), level});
    }
    chart.add(band).add(realized);
    chart.legend.visibility = ChartLegend::Visibility::Hidden;
    chart.xAxis.hidden = true;
    // With the domain fixed, a shift moves marks and does not rescale the axis: the band raised by
    // 6 leaves the line's values where they were on the scale, and the line raised by 4 reaches 44
    // at most, still inside.
    chart.yAxis.domain = std::pair(0.0, 50.0);
    return chart;
}

// One bar in the theme's electric blue, resolved for the appearance in use when it is made.
Chart themedBar()
{
    Chart chart;
    BarMark bar;
    bar.category = u"A"_s;
    bar.end = 1;
    bar.fill = ConsoleTheme::electricBlue().resolved();
    chart.add(bar);
    return chart;
}

// What happens to the view between the two renders of viewDrawsWhatThePainterDraws; None checks
// that an unchanged view draws the same again.
enum class Change
{
    None,
    Chart,
    Size,
    Palette,
    Style,
    Overlay
};

} // namespace

// The chart widget reports the pointer in its own coordinates, so that a screen can ask the
// chart's geometry which category or value lies under it.
class tst_ChartView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row that the function of the same name ending in _data
    // provides.
    void pointerMovesReadBackAsCategories();
    void clickNeedsPressAndReleaseInside();
    void leavingReportsPointerLeft();
    void geometryFollowsSizeAndChart();
    void styleFollowsPaletteUnlessSet();
    void viewDrawsWhatThePainterDraws_data();
    void viewDrawsWhatThePainterDraws();
    void keptLineFollowsTheChart_data();
    void keptLineFollowsTheChart();
    void adaptiveViewTakesTheNewPalettesColours_data();
    void adaptiveViewTakesTheNewPalettesColours();
};

void tst_ChartView::pointerMovesReadBackAsCategories()
{
    ChartView view;
    view.setChart(waterfall());
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy moved(&view, &ChartView::pointerMoved);

    const ChartGeometry geometry = view.chartGeometry();
    // The bar ends at 100, so the value 50 lies halfway up it. The position is asked of the view's
    // own geometry, which keeps the test independent of margins and fonts.
    const QPointF gamma = *geometry.pixel({u"Gamma"_s, 50.0});
    QTest::mouseMove(&view, gamma.toPoint());
    // The move may be delivered at a later turn of the event loop, so the test waits for a report
    // and reads the last one. The mouse was sent to whole pixels, hence the comparison with the
    // rounded point.
    QTRY_VERIFY(!moved.isEmpty());
    const QPointF reported = moved.last().at(0).toPointF();
    QCOMPARE(reported, QPointF(gamma.toPoint()));
    QCOMPARE(view.chartGeometry().xCategoryAt(reported.x()), std::optional(u"Gamma"_s));
}

void tst_ChartView::clickNeedsPressAndReleaseInside()
{
    ChartView view;
    view.setChart(waterfall());
    view.resize(600, 300);
    QSignalSpy clicked(&view, &ChartView::clicked);

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(120, 150));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).toPointF(), QPointF(120, 150));

    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(120, 150));
    // The view is 600 wide, so a release at x = 900 falls outside it. The count checked below must
    // still be 1, which covers both the right click and this drag.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(120, 150));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(900, 150)); // dragged out and let go
    QCOMPARE(clicked.size(), 1);
}

void tst_ChartView::leavingReportsPointerLeft()
{
    ChartView view;
    QSignalSpy left(&view, &ChartView::pointerLeft);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QCOMPARE(left.size(), 1);
}

void tst_ChartView::geometryFollowsSizeAndChart()
{
    ChartView view;
    view.setChart(waterfall());
    view.resize(600, 300);
    const QRectF wide = view.chartGeometry().plot;
    // The view is not shown, and Qt holds back the resize event of a hidden widget until it is
    // shown. The geometry therefore has to be right for the current size without waiting for that
    // event.
    view.resize(300, 300);
    const QRectF narrow = view.chartGeometry().plot;
    QVERIFY2(narrow.width() < wide.width(), "the layout is redone for the new size");

    Chart line;
    LineMark mark;
    mark.points = {{0.0, 0.0}, {10.0, 5.0}};
    line.add(mark);
    view.setChart(line);
    QVERIFY(!view.chartGeometry().x.isCategorical());
}

void tst_ChartView::styleFollowsPaletteUnlessSet()
{
    ChartView view;
    QPalette dark = view.palette();
    dark.setColor(QPalette::WindowText, QColor(0xE8, 0xEA, 0xF0));
    view.setPalette(dark);
    QCOMPARE(view.chartStyle().text, QColor(0xE8, 0xEA, 0xF0));

    // A style set by hand outranks the palette: the text stays red through the next palette
    // change. Clearing it must bring up the palette of that moment, white, and not the one in use
    // when the style was set.
    ChartStyle custom = view.chartStyle();
    custom.text = Qt::red;
    view.setChartStyle(custom);
    dark.setColor(QPalette::WindowText, Qt::white);
    view.setPalette(dark);
    QCOMPARE(view.chartStyle().text, QColor(Qt::red));
    view.clearChartStyle();
    QCOMPARE(view.chartStyle().text, QColor(Qt::white));
}

void tst_ChartView::viewDrawsWhatThePainterDraws_data()
{
    QTest::addColumn<Change>("change");

    QTest::newRow("first paint") << Change::None;
    QTest::newRow("new chart") << Change::Chart;
    QTest::newRow("new size") << Change::Size;
    QTest::newRow("new palette") << Change::Palette;
    QTest::newRow("style set") << Change::Style;
    QTest::newRow("pointer overlay") << Change::Overlay;
}

// The view keeps the plot's layer between paints; after any change, what it shows must still
// be what the painter draws of the chart in one pass.
void tst_ChartView::viewDrawsWhatThePainterDraws()
{
    QFETCH(Change, change);

    ChartView view;
    view.setChart(payoffLike(0));
    view.resize(620, 300);
    QImage before = blank(view.size());
    // DrawChildren without DrawWindowBackground leaves the paper of blank() under the chart, as it
    // is under the painter's own image.
    view.render(&before, QPoint(), QRegion(), QWidget::DrawChildren);

    switch (change) {
    case Change::None:
        break;
    case Change::Chart:
        view.setChart(payoffLike(14));
        break;
    case Change::Size:
        view.resize(480, 260);
        break;
    case Change::Palette: {
        QPalette dark = view.palette();
        dark.setColor(QPalette::WindowText, QColor(0xE8, 0xEA, 0xF0));
        view.setPalette(dark);
        break;
    }
    case Change::Style: {
        ChartStyle style = view.chartStyle();
        style.grid = QColor(200, 40, 40, 90);
        view.setChartStyle(style);
        break;
    }
    case Change::Overlay: {
        ChartHoverOverlay overlay;
        overlay.x = 131.0;
        overlay.highlights.append({{131.0, -200.0}, Qt::red});
        overlay.lines = {u"Underlying $131.00"_s};
        view.setOverlay(overlay);
        break;
    }
    }
    QImage shown = blank(view.size());
    view.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

    QImage painted = blank(view.size());
    {
        // The painter ends with this block, before the image is compared. Layout and painting take
        // the view's current chart, size, style and overlay, so the reference follows whichever
        // change was made.
        QPainter painter(&painted);
        const ChartStyle style = view.chartStyle();
        ChartPainter::paint(painter, view.chart(),
                            ChartLayout::resolve(view.chart(), QSizeF(view.size()), style), style,
                            view.overlay() ? &*view.overlay() : nullptr);
    }
    const int largest = largestDifference(shown, painted);
    QVERIFY2(largest <= 2, qPrintable(u"the view differs by up to %1"_s.arg(largest)));
    // Guards against a change that draws nothing, which would let the comparison above pass on an
    // old picture. The size check comes first because largestDifference must not read a smaller
    // second image: the size row goes from 620x300 to 480x260.
    if (change != Change::None)
        QVERIFY2(before.size() != painted.size() || largestDifference(before, painted) > 2,
                 "the change shows");
}

void tst_ChartView::keptLineFollowsTheChart_data()
{
    QTest::addColumn<Chart>("next");
    QTest::newRow("band moved, line kept") << originTimeline(6, 0);
    QTest::newRow("line moved") << originTimeline(0, 4);
    QTest::newRow("same chart again") << originTimeline(0, 0);
}

// A costly line is stroked once and kept: the next chart shows what painting it afresh shows,
// whether its line is the kept one or a new one.
void tst_ChartView::keptLineFollowsTheChart()
{
    QFETCH(Chart, next);
    ChartView view;
    view.resize(620, 260);
    view.setChart(originTimeline(0, 0));
    // This image is not compared; rendering it makes the view stroke the first line, so that the
    // next chart meets a view that has already drawn one.
    QImage first = blank(view.size());
    view.render(&first, QPoint(), QRegion(), QWidget::DrawChildren);
    view.setChart(next);
    QImage shown = blank(view.size());
    view.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

    ChartView fresh;
    fresh.resize(view.size());
    fresh.setChart(next);
    QImage freshlyShown = blank(fresh.size());
    fresh.render(&freshlyShown, QPoint(), QRegion(), QWidget::DrawChildren);
    // Two views showing the same chart must agree exactly, whatever the first one drew before. The
    // tolerance of 2 applies to the comparison with the painter below.
    QCOMPARE(shown, freshlyShown);

    QImage painted = blank(view.size());
    {
        QPainter painter(&painted);
        const ChartStyle style = view.chartStyle();
        ChartPainter::paint(painter, next, ChartLayout::resolve(next, QSizeF(view.size()), style),
                            style);
    }
    // Composited layers round as the plot's own layer does (viewDrawsWhatThePainterDraws).
    const int largest = largestDifference(shown, painted);
    QVERIFY2(largest <= 2, qPrintable(u"the view differs by up to %1"_s.arg(largest)));
}

void tst_ChartView::adaptiveViewTakesTheNewPalettesColours_data()
{
    QTest::addColumn<ConsoleAppearance>("from");
    QTest::addColumn<ConsoleAppearance>("to");
    QTest::addColumn<bool>("ownPalette");

    QTest::newRow("light to dark") << ConsoleAppearance::light << ConsoleAppearance::dark << false;
    QTest::newRow("dark to light") << ConsoleAppearance::dark << ConsoleAppearance::light << false;
    // Such a view hears of no palette change; it is made again when it paints.
    QTest::newRow("view with a palette of its own")
        << ConsoleAppearance::light << ConsoleAppearance::dark << true;
}

// A chart whose marks carry colours resolved for one appearance is made again when the
// application palette turns to the other: its marks and its pixels take the new colours.
void tst_ChartView::adaptiveViewTakesTheNewPalettesColours()
{
    QFETCH(ConsoleAppearance, from);
    QFETCH(ConsoleAppearance, to);
    QFETCH(bool, ownPalette);
    QApplication::setPalette(ConsoleLook::palette(from));
    // A failed check returns from the test at once, so the palette is restored by a guard and not
    // by a last line.
    const auto restore = qScopeGuard(
        [] { QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::light)); });

    AdaptiveChartView view;
    if (ownPalette)
        view.setPalette(ConsoleLook::palette(from));
    view.setChartBuilder(themedBar);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto fill = [&view] { return std::get<BarMark>(view.chart().marks.first()).fill; };
    // The builder resolves its blue from the appearance in use, while the expected value names the
    // appearance outright; the two agree when the chart was built under the right palette.
    QCOMPARE(fill(), ConsoleTheme::electricBlue().in(from));

    QApplication::setPalette(ConsoleLook::palette(to));
    if (!ownPalette) // on the palette's change itself
        QTRY_COMPARE(fill(), ConsoleTheme::electricBlue().in(to));
    // Grabbing makes the view paint, which is when a view with its own palette builds its chart
    // again. The fill is therefore checked after the grab for both kinds of view.
    const QImage painted = view.grab().toImage();
    QCOMPARE(fill(), ConsoleTheme::electricBlue().in(to));
    // The bar ends at 1, so 0.5 falls inside its fill, away from its edges. The point is in widget
    // coordinates, which match the image's pixels at a device pixel ratio of 1.
    const QPointF middle = *view.chartGeometry().pixel({u"A"_s, 0.5});
    QCOMPARE(painted.pixel(middle.toPoint()), ConsoleTheme::electricBlue().in(to).rgb());
}

QTEST_MAIN(tst_ChartView)
#include "tst_ChartView.moc"
