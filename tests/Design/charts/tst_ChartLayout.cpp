/*
 * Checks chart layout by computing it, without opening a window. Charts are built by hand,
 * ChartDomain turns their marks into ranges, ticks and categories, and ChartLayout::resolve turns
 * a chart, a size and a style into a geometry whose rectangles and pixel conversions are then
 * compared with expectations. Table-driven checks come in pairs: a slot ending in _data fills
 * rows, and QTest runs the slot of the same name once for each row. Smaller helpers for nearest
 * points, tooltips and legends are called directly, and the last test also paints a legend into an
 * image and counts its pixels. Tests pass no state to one another, so they can run in any order.
 */
#include "Design/charts/Chart.h"
#include "Design/charts/ChartDomain.h"
#include "Design/charts/ChartHoverOverlay.h"
#include "Design/charts/ChartLayout.h"
#include "Design/charts/ChartLegendPainter.h"
#include "Design/charts/ChartStyle.h"
#include "Design/charts/NearestPoint.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Stands for a coordinate that has to be skipped. It compares unequal even to itself, so tests
// look at what is left after the skipping and never compare against it.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Reads the palette and font from QApplication, so it may only be called once the application
// exists, which means from inside a test and not from a static initialiser. Tests measure their
// expected text sizes with the fonts of this same style, which keeps them independent of the fonts
// installed on a machine.
ChartStyle style()
{
    return ChartStyle::fromPalette(QApplication::palette(), QApplication::font());
}

// Only the series name and the points are set; everything else stays at the mark's defaults, so a
// test that relies on another property has to set it itself.
LineMark line(const QString& series, const QList<ChartPoint>& points)
{
    LineMark mark;
    mark.series = series;
    mark.points = points;
    return mark;
}

// The category lies on the x axis and start to end spans the y axis, so one bar feeds a name to
// one axis and numbers to the other.
BarMark bar(const QString& category, double start, double end)
{
    BarMark mark;
    mark.category = category;
    mark.start = start;
    mark.end = end;
    return mark;
}

// A payoff-like chart: three coloured horizon lines, a zero rule, a spot rule with a price tag.
Chart payoffChart()
{
    Chart chart;
    chart.add(RuleMark::horizontal(0.0, ChartStroke::dashed(Qt::gray, 1, 4, 4)));
    RuleMark spot = RuleMark::vertical(142.0, ChartStroke::dashed(Qt::cyan, 1.2, 3, 3));
    ChartAnnotation tag;
    tag.text = u"Spot $142.00"_s;
    tag.alignment = ChartAnnotation::Alignment::Leading;
    tag.padding = QMarginsF(6, 2, 6, 2);
    spot.annotations.append(tag);
    // Must stay the second mark added: priceTagOnARuleGetsRoomAbove reaches this rule as marks[1].
    chart.add(spot);
    // The three series share their points and differ only in name. The data therefore spans 117.85
    // to 172.15 in x and -420 to 580 in y, with the spot rule at 142 well inside.
    for (const QString& key : {u"Today (45d)"_s, u"Mid (23d)"_s, u"Expiration (0d)"_s})
        chart.add(line(key, {{117.85, -420.0}, {142.0, 10.0}, {172.15, 580.0}}));
    chart.xAxis.title = u"Underlying Price ($)"_s;
    chart.yAxis.title = u"Theoretical P&L ($/share)"_s;
    return chart;
}

} // namespace

// Each private slot is found by name through the meta-object, so a _data slot must match its
// test's name exactly; a misspelt one would be run as a test of its own and leave the real test
// without rows.
class tst_ChartLayout : public QObject
{
    Q_OBJECT

private slots:
    void collectedValues();
    void automaticDomain_data();
    void automaticDomain();
    void categoricalAxes_data();
    void categoricalAxes();
    void plotLeavesRoomForEverything_data();
    void plotLeavesRoomForEverything();
    void priceTagOnARuleGetsRoomAbove();
    void xLabelsDoNotOverlap_data();
    void xLabelsDoNotOverlap();
    void pixelDataRoundTrip_data();
    void pixelDataRoundTrip();
    void sessionUnderThePointer_data();
    void sessionUnderThePointer();
    void categoryUnderThePointer();
    void nearestPoint_data();
    void nearestPoint();
    void nearestDataPoint();
    void tooltipPlacement_data();
    void tooltipPlacement();
    void legendWraps();
    void legendWithoutMarkers();
};

// Finite values are gathered per coordinate, not per point: the point with an infinite x still
// contributes its y of 9, which is the expected upper end of the y numbers.
void tst_ChartLayout::collectedValues()
{
    Chart chart;
    chart.add(line(
        u"a"_s, {{1.0, 5.0}, {2.0, notANumber}, {std::numeric_limits<double>::infinity(), 9.0}}));
    // A horizontal rule placed on a category: its name goes to the y axis, while its extent from
    // -3 to 12 counts as x numbers and sets both ends of that range.
    RuleMark whisker = RuleMark::horizontal(u"GARCH"_s, ChartStroke::solid(Qt::black, 1));
    whisker.from = -3.0;
    whisker.to = 12.0;
    chart.add(whisker);
    RectangleMark band; // reaches the plot's edges: adds nothing
    chart.add(band);

    const ChartDomain::AxisData x = ChartDomain::collect(chart, Qt::Horizontal);
    QCOMPARE(x.numbers.low(), -3.0);
    QCOMPARE(x.numbers.high(), 12.0);
    // Positive values are tracked separately. The whisker's -3 is the overall low, yet the
    // smallest positive x is the 1 of the line's first point.
    QCOMPARE(x.positiveNumbers.low(), 1.0);
    QVERIFY(x.categories.isEmpty());
    const ChartDomain::AxisData y = ChartDomain::collect(chart, Qt::Vertical);
    QCOMPARE(y.numbers.low(), 5.0);
    QCOMPARE(y.numbers.high(), 9.0);
    // One axis can carry numbers and categories at the same time; collecting keeps both and leaves
    // the choice between them to isCategorical.
    QCOMPARE(y.categories, QStringList{u"GARCH"_s});
    // The chart holds lines, rules and a rectangle but no bar, and none of those asks for a
    // baseline.
    QVERIFY(!y.hasBaseline);
}

// Rows describe the y axis: the chart, the two ends of its domain and the complete list of ticks
// expected inside it.
void tst_ChartLayout::automaticDomain_data()
{
    QTest::addColumn<Chart>("chart");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QList<double>>("ticks");

    Chart lines;
    // The step comes out as 0.005. The low end 10.43 is already a multiple of it and stays, while
    // 10.452 is rounded up to 10.455. Zero is not pulled in for a line.
    lines.add(line(u"v"_s, {{0.0, 10.43}, {1.0, 10.452}}));
    QTest::newRow("lines keep their own range")
        << lines << 10.43 << 10.455 << QList<double>{10.43, 10.435, 10.44, 10.445, 10.45, 10.455};

    Chart bars;
    bars.add(bar(u"A"_s, 20, 80));
    QTest::newRow("bars stand on zero") << bars << 0.0 << 80.0 << QList<double>{0, 20, 40, 60, 80};

    Chart barsWithoutZero = bars;
    // Without zero the range is 20 to 80 and the step drops from 20 to 10, giving seven marks
    // although the test asks for 5. The requested count is a guide, not a limit.
    barsWithoutZero.yAxis.includesZero = false;
    QTest::newRow("zero can be left out")
        << barsWithoutZero << 20.0 << 80.0 << QList<double>{20, 30, 40, 50, 60, 70, 80};

    Chart coverage = bars;
    // A fixed domain replaces the range of the data, 20 to 80 here, and is not narrowed to it.
    coverage.yAxis.domain = std::make_pair(0.0, 100.0);
    QTest::newRow("fixed domain") << coverage << 0.0 << 100.0
                                  << QList<double>{0, 20, 40, 60, 80, 100};

    Chart sessions;
    sessions.add(line(u"v"_s, {{0.0, 3.0}, {30.0, 4.0}}));
    sessions.yAxis.domain = std::make_pair(1.0, 21.0);
    // 0 and 22 lie outside 1 to 21 and disappear; 1 and 21 lie exactly on the ends and stay, so
    // the limits are inclusive.
    sessions.yAxis.tickValues = {0, 1, 5, 10, 15, 21, 22};
    QTest::newRow("fixed marks outside a fixed domain are dropped")
        << sessions << 1.0 << 21.0 << QList<double>{1, 5, 10, 15, 21};

    Chart fixedWithoutMarks = sessions;
    // With no marks given, multiples of 5 are chosen, but the fixed ends are neither rounded
    // outwards nor marked themselves: the first mark is 5, not 1, and the last is 20, not 21.
    fixedWithoutMarks.yAxis.tickValues.clear();
    QTest::newRow("automatic marks inside a fixed domain")
        << fixedWithoutMarks << 1.0 << 21.0 << QList<double>{5, 10, 15, 20};

    // An empty chart has no range to start from and falls back to 0 to 1, so the layout still has
    // a domain of non-zero length.
    QTest::newRow("no marks at all")
        << Chart{} << 0.0 << 1.0 << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1};
}

void tst_ChartLayout::automaticDomain()
{
    QFETCH(Chart, chart);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QList<double>, ticks);

    // Runs the two stages in their order: collect the values along the vertical axis, then choose
    // domain and ticks from them, aiming for about 5 marks.
    const NiceTicks::TickChoice choice =
        ChartDomain::ticks(chart.yAxis, ChartDomain::collect(chart, Qt::Vertical), 5);
    // Compared with a tolerance because decimal steps such as 0.005 or 0.2 have no exact binary
    // form, and sums or multiples of them can differ in the last digits.
    QVERIFY2(std::fabs(choice.low - low) < 1e-12 && std::fabs(choice.high - high) < 1e-12,
             qPrintable(QStringLiteral("%1 .. %2").arg(choice.low).arg(choice.high)));
    // Has to come before the loop: QCOMPARE leaves the test on a mismatch, so the loop never
    // indexes past the end of a shorter list.
    QCOMPARE(choice.values.size(), ticks.size());
    for (qsizetype i = 0; i < ticks.size(); ++i)
        QVERIFY2(std::fabs(choice.values[i] - ticks[i]) < 1e-12,
                 qPrintable(QString::number(choice.values[i])));
}

void tst_ChartLayout::categoricalAxes_data()
{
    QTest::addColumn<Chart>("chart");
    QTest::addColumn<bool>("categorical");
    QTest::addColumn<QStringList>("categories");

    Chart waterfall;
    // Delta appears twice. The expected list names it once, at the place where it was first seen.
    for (const QString& label : {u"Delta"_s, u"Gamma"_s, u"Delta"_s, u"Modeled P/L"_s})
        waterfall.add(bar(label, 0, 1));
    QTest::newRow("order of appearance, repeats once")
        << waterfall << true << QStringList{u"Delta"_s, u"Gamma"_s, u"Modeled P/L"_s};

    Chart fixedOrder = waterfall;
    // A given list decides the order and also the membership: Gamma has a bar in the chart but is
    // missing from the list, so it is not among the expected categories.
    fixedOrder.xAxis.categories = {u"Modeled P/L"_s, u"Delta"_s};
    QTest::newRow("given order") << fixedOrder << true << QStringList{u"Modeled P/L"_s, u"Delta"_s};

    Chart numeric;
    numeric.add(line(u"v"_s, {{1.0, 1.0}}));
    // A single number makes the axis numeric. The stray name is still reported by categories, so
    // callers need isCategorical to know whether that list matters.
    numeric.add(RuleMark::vertical(u"stray"_s, ChartStroke::solid(Qt::black, 1)));
    QTest::newRow("numbers win over a stray category")
        << numeric << false << QStringList{u"stray"_s};
}

void tst_ChartLayout::categoricalAxes()
{
    QFETCH(Chart, chart);
    QFETCH(bool, categorical);
    QFETCH(QStringList, categories);

    const ChartDomain::AxisData data = ChartDomain::collect(chart, Qt::Horizontal);
    QCOMPARE(ChartDomain::isCategorical(chart.xAxis, data), categorical);
    QCOMPARE(ChartDomain::categories(chart.xAxis, data), categories);
}

void tst_ChartLayout::plotLeavesRoomForEverything_data()
{
    QTest::addColumn<Chart>("chart");
    QTest::addColumn<QSizeF>("size");

    QTest::newRow("payoff chart with legend and titles") << payoffChart() << QSizeF(720, 380);
    Chart leading = payoffChart();
    leading.yAxis.onLeadingEdge = true;
    QTest::newRow("y axis on the leading edge") << leading << QSizeF(720, 380);
    Chart hidden = payoffChart();
    hidden.xAxis.hidden = true;
    hidden.yAxis.hidden = true;
    // A row that hides the x axis hides the legend as well, because the test measures legend
    // entries against the x title.
    hidden.legend.visibility = ChartLegend::Visibility::Hidden;
    QTest::newRow("hidden axes and legend") << hidden << QSizeF(320, 215);
    Chart yOnly = payoffChart();
    yOnly.xAxis.hidden = true;
    yOnly.legend.visibility = ChartLegend::Visibility::Hidden;
    QTest::newRow("y labels without an x axis below") << yOnly << QSizeF(320, 215);
    // Too small for labels, titles and legend together; the test only asks that the plot keeps a
    // usable size.
    QTest::newRow("tiny size") << payoffChart() << QSizeF(60, 40);
}

// Recomputes the space each label needs from the style's own fonts and gaps, then checks that
// plot, tick labels, titles and legend are stacked without overlapping or leaving the chart.
void tst_ChartLayout::plotLeavesRoomForEverything()
{
    QFETCH(Chart, chart);
    QFETCH(QSizeF, size);

    const ChartStyle s = style();
    const ChartGeometry geometry = ChartLayout::resolve(chart, size, s);
    const QRectF& plot = geometry.plot;
    // Guards against a plot of zero or negative size after the margins are taken off, which would
    // break the conversion from pixels back to values.
    QVERIFY(plot.width() >= 1 && plot.height() >= 1);
    if (size.width() < 200)
        return; // nothing else fits; the plot merely stays valid
    QVERIFY2(geometry.bounds.contains(plot), qPrintable(u"plot %1 %2 %3 %4"_s.arg(plot.x())
                                                            .arg(plot.y())
                                                            .arg(plot.width())
                                                            .arg(plot.height())));

    const QFontMetricsF labels(s.labelFont);
    for (const AxisTick& tick : geometry.yTicks) {
        // Labels beside the plot on their edge, inside the bounds.
        const double width = labels.horizontalAdvance(tick.label);
        // Labels lie outside the plot, beyond the tick and a gap, so tick length, gap and text
        // width together must fit between the plot and the chart's edge. Half a pixel of slack
        // allows for rounding.
        if (geometry.yOnLeadingEdge)
            QVERIFY(plot.left() - s.tickLength - s.labelGap - width >= -0.5);
        else
            QVERIFY(plot.right() + s.tickLength + s.labelGap + width <= size.width() + 0.5);
        // Each label is centred on its tick, whole inside the chart.
        QVERIFY2(
            tick.pixel - labels.height() / 2 >= -0.5 &&
                tick.pixel + labels.height() / 2 <= size.height() + 0.5,
            qPrintable(
                u"label \"%1\" at %2 of %3"_s.arg(tick.label).arg(tick.pixel).arg(size.height())));
    }
    // From top to bottom the order is plot, tick, gap, one line of labels, title. The title may
    // touch the labels but not cut into them.
    if (!chart.xAxis.hidden)
        QVERIFY(plot.bottom() + s.tickLength + s.labelGap + labels.height() <=
                geometry.xTitle.top());
    // The legend forms the lowest layer: strictly below the x title and still within the chart's
    // height.
    for (const LegendItemPlacement& item : geometry.legend) {
        QVERIFY(item.label.top() > geometry.xTitle.bottom());
        QVERIFY(item.label.bottom() <= size.height() + 0.5);
    }
    // The title sits on the same side as the tick labels, so the edge it is compared with follows
    // yOnLeadingEdge.
    if (!chart.yAxis.hidden) {
        QVERIFY(!geometry.yTitle.isEmpty());
        QVERIFY(geometry.yOnLeadingEdge ? geometry.yTitle.right() <= plot.left()
                                        : geometry.yTitle.left() >= plot.right());
    }
}

// Resolves the same chart twice, with and without the tag, so that the difference in the plot's
// top can only come from the annotation.
void tst_ChartLayout::priceTagOnARuleGetsRoomAbove()
{
    const ChartStyle s = style();
    Chart chart = payoffChart();
    const double withTag = ChartLayout::resolve(chart, QSizeF(720, 380), s).plot.top();
    // std::get throws if the second mark is no longer a RuleMark, so reordering payoffChart shows
    // up here at once.
    std::get<RuleMark>(chart.marks[1]).annotations.clear();
    const double without = ChartLayout::resolve(chart, QSizeF(720, 380), s).plot.top();
    // One line of text, the tag's padding of 2 above and 2 below, and 4 more points.
    const double tagHeight = QFontMetricsF(s.annotationFont).height() + 4 + 4;
    QVERIFY2(withTag >= tagHeight - 0.01 && withTag > without,
             qPrintable(u"%1 vs %2"_s.arg(withTag).arg(without)));
}

void tst_ChartLayout::xLabelsDoNotOverlap_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("format");

    QTest::newRow("wide chart, short labels") << 1200.0 << u"%.0f"_s;
    // Labels this long cannot all stand side by side in 260 points, so this row forces the layout
    // to thin them out.
    QTest::newRow("narrow chart, long labels") << 260.0 << u"$%.4f per share"_s;
}

void tst_ChartLayout::xLabelsDoNotOverlap()
{
    QFETCH(double, width);
    QFETCH(QString, format);

    Chart chart;
    chart.add(line(u"v"_s, {{0.0, 0.0}, {1000.0, 1.0}}));
    chart.xAxis.labelFormat = format;
    const ChartStyle s = style();
    const ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(width, 300), s);
    const QFontMetricsF metrics(s.labelFont);
    QVERIFY(geometry.xTicks.size() >= 2);
    // Labels left blank make room for their neighbours; the ends of the axis are always named.
    QList<AxisTick> labelled;
    // A tick that gave up its label stays in xTicks with an empty string, so those are filtered
    // out first and neighbours are compared among the labels actually written.
    for (const AxisTick& tick : geometry.xTicks)
        if (!tick.label.isEmpty())
            labelled.append(tick);
    QVERIFY(labelled.size() >= 2);
    // Thinning must not take the label of the first tick.
    QCOMPARE(labelled.first().value, geometry.xTicks.first().value);
    for (qsizetype i = 1; i < labelled.size(); ++i) {
        const AxisTick& a = labelled[i - 1];
        const AxisTick& b = labelled[i];
        const double room = b.pixel - a.pixel;
        // Labels are centred on their ticks, so two neighbours need half of each width between
        // them: widths of 60 and 40 need ticks at least 50 apart.
        const double needed =
            (metrics.horizontalAdvance(a.label) + metrics.horizontalAdvance(b.label)) / 2;
        QVERIFY2(room >= needed, qPrintable(a.label + u" / "_s + b.label));
    }
}

void tst_ChartLayout::pixelDataRoundTrip_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    QTest::newRow("spot with a loss") << 131.25 << -212.5;
    QTest::newRow("corner of the data") << 172.15 << 580.0;
    // Values beyond the domain are extrapolated, not clamped; clamping would lose the value and
    // the way back would return the domain's end.
    QTest::newRow("outside the domain") << 300.0 << -5000.0;
}

void tst_ChartLayout::pixelDataRoundTrip()
{
    QFETCH(double, x);
    QFETCH(double, y);

    const ChartGeometry geometry = ChartLayout::resolve(payoffChart(), QSizeF(720, 380), style());
    const auto pixel = geometry.pixel({x, y});
    // The conversion returns an optional, and the lines below dereference it, so an empty result
    // has to stop the test here.
    QVERIFY(pixel);
    QVERIFY2(std::fabs(*geometry.xValueAt(pixel->x()) - x) < 1e-9,
             qPrintable(QString::number(*geometry.xValueAt(pixel->x()))));
    QVERIFY(std::fabs(*geometry.yValueAt(pixel->y()) - y) < 1e-9);
    // Numbers grow to the right and upwards.
    QVERIFY(geometry.pixel({x + 1, y})->x() > pixel->x());
    // Pixel rows count downwards, so a larger value must have a smaller y.
    QVERIFY(geometry.pixel({x, y + 1})->y() < pixel->y());
    // On a numeric axis a category has no place and a pixel has no category; both calls return an
    // empty optional instead of a guess.
    QVERIFY(!geometry.pixel({u"Delta"_s, y}));
    QVERIFY(!geometry.xCategoryAt(pixel->x()));
}

void tst_ChartLayout::sessionUnderThePointer_data()
{
    QTest::addColumn<double>("fraction"); // of the plot's width from its left edge
    QTest::addColumn<double>("session");

    // A fixed domain of 1 to 21 sessions: the plot's edges are sessions 1 and 21, its middle 11.
    QTest::newRow("left edge") << 0.0 << 1.0;
    QTest::newRow("middle") << 0.5 << 11.0;
    QTest::newRow("right edge") << 1.0 << 21.0;
    // The scale continues past the plot: 1 + (-0.1 × 20) = -1. A caller that wants only real
    // sessions has to check the range itself.
    QTest::newRow("left of the plot reads below 1") << -0.1 << -1.0;
}

void tst_ChartLayout::sessionUnderThePointer()
{
    QFETCH(double, fraction);
    QFETCH(double, session);

    Chart chart;
    chart.add(line(u"E"_s, {{1.0, 22.0}, {21.0, 25.0}}));
    chart.xAxis.domain = std::make_pair(1.0, 21.0);
    chart.xAxis.tickValues = {1, 5, 10, 15, 21};
    // Puts the y labels on the left, so the plot does not start at pixel 0 and a conversion that
    // ignored the plot's offset would be caught.
    chart.yAxis.onLeadingEdge = true;
    const ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(900, 300), style());
    const double pixel = geometry.plot.left() + fraction * geometry.plot.width();
    const auto value = geometry.xValueAt(pixel);
    QVERIFY(value);
    QVERIFY2(std::fabs(*value - session) < 1e-9, qPrintable(QString::number(*value)));
    QCOMPARE(geometry.xTicks.size(), 5);
    // The first mark equals the lower end of the domain, so it falls exactly on the plot's edge
    // with no padding between.
    QCOMPARE(geometry.xTicks.first().pixel, geometry.plot.left());
}

void tst_ChartLayout::categoryUnderThePointer()
{
    Chart chart;
    const QStringList labels{u"Delta"_s, u"Gamma"_s, u"Vega"_s, u"Modeled P/L"_s};
    for (const QString& label : labels)
        chart.add(bar(label, 0, 100));
    const ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(640, 265), style());
    // The plot's width is shared equally: four categories get a quarter each.
    const double band = geometry.plot.width() / labels.size();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Anywhere in a band, not only over its bar, names the band's category.
        const double edgeOfBand = geometry.plot.left() + i * band + 1;
        QCOMPARE(geometry.xCategoryAt(edgeOfBand), std::optional(labels[i]));
        QCOMPARE(geometry.xCategoryAt(geometry.pixel({labels[i], 50.0})->x()),
                 std::optional(labels[i]));
    }
    // Outside the plot no category is returned, not even the nearest one, unlike numeric values,
    // which continue past the edges.
    QVERIFY(!geometry.xCategoryAt(geometry.plot.left() - 2));
    QVERIFY(!geometry.xCategoryAt(geometry.plot.right() + 2));
    // The counterpart of the numeric case: an axis of categories has no number to give, even in
    // the middle of the plot.
    QVERIFY(!geometry.xValueAt(geometry.plot.center().x()));
    QCOMPARE(geometry.xTicks.size(), labels.size());
}

void tst_ChartLayout::nearestPoint_data()
{
    using Metric = NearestPoint::Metric;
    QTest::addColumn<QList<QPointF>>("candidates");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<Metric>("metric");
    QTest::addColumn<double>("maxDistance");
    QTest::addColumn<std::optional<qsizetype>>("index");

    const QList<QPointF> three{{0, 0}, {10, 0}, {10, 10}};
    const double anywhere = std::numeric_limits<double>::infinity();
    // The pointer at (9, 1) is about 1.41 from (10, 0) and about 9.06 from each of the other two.
    QTest::newRow("closest by distance")
        << three << QPointF(9, 1) << Metric::Euclidean << anywhere << std::optional<qsizetype>(1);
    // Points 1 and 2 both have x = 10, the pointer's own x, so both are at horizontal distance 0
    // and the earlier one wins. The vertical gap of 100 does not count.
    QTest::newRow("horizontal tie goes to the lower index")
        << three << QPointF(10, 100) << Metric::Horizontal << anywhere
        << std::optional<qsizetype>(1);
    // All three points are about 7.07 away, more than the reach of 2, so the result is empty.
    QTest::newRow("nothing within reach")
        << three << QPointF(5, 5) << Metric::Euclidean << 2.0 << std::optional<qsizetype>();
    // The distance from (10, 12) to (10, 10) is exactly 2, so the reach includes its limit.
    QTest::newRow("just within reach")
        << three << QPointF(10, 12) << Metric::Euclidean << 2.0 << std::optional<qsizetype>(2);
    // The skipped candidate keeps its index: the answer is 1, the position in the list as given,
    // not 0.
    QTest::newRow("non-finite candidates are passed over")
        << QList<QPointF>{{notANumber, 0}, {50, 50}} << QPointF(0, 0) << Metric::Euclidean
        << anywhere << std::optional<qsizetype>(1);
    // With a NaN pointer no distance can be compared, so nothing is chosen even with unlimited
    // reach.
    QTest::newRow("NaN pointer") << three << QPointF(notANumber, 0) << Metric::Horizontal
                                 << anywhere << std::optional<qsizetype>();
    QTest::newRow("no candidates") << QList<QPointF>{} << QPointF(0, 0) << Metric::Euclidean
                                   << anywhere << std::optional<qsizetype>();
}

void tst_ChartLayout::nearestPoint()
{
    QFETCH(QList<QPointF>, candidates);
    QFETCH(QPointF, pointer);
    QFETCH(NearestPoint::Metric, metric);
    QFETCH(double, maxDistance);
    QFETCH(std::optional<qsizetype>, index);
    QCOMPARE(NearestPoint::indexOf(candidates, pointer, metric, maxDistance), index);
}

void tst_ChartLayout::nearestDataPoint()
{
    const ChartGeometry geometry = ChartLayout::resolve(payoffChart(), QSizeF(720, 380), style());
    // The middle point cannot be placed; its index is kept but never chosen.
    const QList<ChartPoint> points{{120.0, 0.0}, {u"x"_s, 0.0}, {160.0, 0.0}};
    // The pointer is 300 above the points in value, which the horizontal metric ignores. The
    // expected index is 2, not 1, because the unplaceable point still occupies its position.
    const QPointF nearThird = *geometry.pixel({158.0, 300.0});
    QCOMPARE(geometry.nearestPoint(points, nearThird, NearestPoint::Metric::Horizontal),
             std::optional<qsizetype>(2));
    QCOMPARE(geometry.nearestPoint(points, *geometry.pixel({121.0, 0.0})),
             std::optional<qsizetype>(0));
}

void tst_ChartLayout::tooltipPlacement_data()
{
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QPointF>("topLeft");

    // Plot 400 × 300 at the origin; boxes go 10 points right of and below the anchor.
    QTest::newRow("room on both sides") << QPointF(100, 100) << QSizeF(80, 40) << QPointF(110, 110);
    // On the right the box would end at 380 + 10 + 80 = 470, past 400, so it goes left of the
    // anchor: 380 - 10 - 80 = 290. The vertical position is unaffected.
    QTest::newRow("near the right edge flips left")
        << QPointF(380, 100) << QSizeF(80, 40) << QPointF(290, 110);
    // Below the anchor it would end at 290 + 10 + 40 = 340, past 300, so it goes above: 290 - 10 -
    // 40 = 240.
    QTest::newRow("near the bottom flips up")
        << QPointF(100, 290) << QSizeF(80, 40) << QPointF(110, 240);
    // A box 500 wide fits on neither side of an anchor in a plot of 400, so its left edge is held
    // at 0 and any excess runs over on the right.
    QTest::newRow("wider than the plot starts at its left")
        << QPointF(200, 100) << QSizeF(500, 40) << QPointF(0, 110);
}

void tst_ChartLayout::tooltipPlacement()
{
    QFETCH(QPointF, anchor);
    QFETCH(QSizeF, box);
    QFETCH(QPointF, topLeft);
    QCOMPARE(placeTooltip(anchor, box, QRectF(0, 0, 400, 300)).topLeft(), topLeft);
}

void tst_ChartLayout::legendWraps()
{
    QList<ChartLegendEntry> entries;
    for (const QString& label : {u"Nominal Target"_s, u"Uncalibrated"_s, u"OOS Causal Log-CQR"_s})
        entries.append({label, Qt::red, ChartLegendEntry::Swatch::Square, {}});
    const ChartStyle s = style();
    // 2000 is ample for three entries, so they share one row. This result also supplies the
    // measured width for the narrow case.
    const auto wide = ChartLayout::layoutLegend(entries, s, 0, 0, 2000);
    QCOMPARE(wide.size(), 3);
    QCOMPARE(wide[2].label.top(), wide[0].label.top());
    QVERIFY(wide[0].label.right() < wide[1].swatch.left());

    // Just past the end of the first label, which leaves no room for a second entry beside it;
    // measuring it avoids a fixed number that would depend on the font.
    const double firstWidth = wide[0].label.right() + 1;
    const auto narrow = ChartLayout::layoutLegend(entries, s, 0, 0, firstWidth);
    for (qsizetype i = 1; i < narrow.size(); ++i) {
        QVERIFY(narrow[i].label.top() > narrow[i - 1].label.top());
        // A wrapped row starts again at the left edge, without the gap that separates entries
        // within a row.
        QCOMPARE(narrow[i].swatch.left(), 0.0);
    }
}

void tst_ChartLayout::legendWithoutMarkers()
{
    Chart chart;
    chart.add(line(u"CRR Raw"_s, {{50.0, 10.2}, {100.0, 10.1}}));
    chart.add(line(u"CRR Richardson"_s, {{50.0, 10.05}, {100.0, 10.04}}));
    // Two hues far enough apart to tell in the painted image: about 262 for the first and about
    // 218 for the second.
    chart.seriesColors = {{u"CRR Raw"_s, QColor(0x84, 0x57, 0xD1)},
                          {u"CRR Richardson"_s, QColor(0x1F, 0x66, 0xE0)}};
    chart.legend.showsMarkers = false;
    const ChartStyle s = style();
    const ChartGeometry geometry = ChartLayout::resolve(chart, QSizeF(420, 240), s);

    // Each entry is its label alone: no swatch box, the first label starts the row, the next
    // follows after the gap between entries, and the row is as high as the text.
    QCOMPARE(geometry.legend.size(), 2);
    const QFontMetricsF metrics(s.legendFont);
    for (const LegendItemPlacement& item : geometry.legend) {
        QVERIFY(item.swatch.isEmpty());
        QCOMPARE(item.label.height(), metrics.height());
        QCOMPARE(item.label.bottom(), geometry.bounds.bottom());
    }
    QCOMPARE(geometry.legend[0].label.left(), 0.0);
    QCOMPARE(geometry.legend[1].label.left(),
             geometry.legend[0].label.right() + 16); // the gap between entries
    // Works on a copy, so the chart under test keeps its markers off while the same legend is laid
    // out with them for comparison.
    const ChartGeometry marked = [&] {
        Chart withMarkers = chart;
        withMarkers.legend.showsMarkers = true;
        return ChartLayout::resolve(withMarkers, QSizeF(420, 240), s);
    }();
    QVERIFY2(geometry.legend[1].label.left() < marked.legend[1].label.left(),
             "the markers' room is not kept");

    // The labels are written in their series' colours, and nothing stands where a marker was.
    QImage image(420, 240, QImage::Format_ARGB32_Premultiplied);
    // White has no saturation, so untouched paper drops out of the pixel count below.
    image.fill(Qt::white);
    QPainter painter(&image);
    ChartLegendPainter::paint(painter, geometry.legend, s);
    // Painting has to be finished before the image's pixels are read.
    painter.end();
    for (const LegendItemPlacement& item : geometry.legend) {
        const QColor colour = item.entry.color;
        int inColour = 0;
        int inOtherInk = 0;
        // Rounded outwards to whole pixels so that no glyph edge is cut off. QRect's right and
        // bottom are the last pixels inside it, hence the inclusive loops.
        const QRect box = item.label.toAlignedRect();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.hsvSaturation() < 60) // paper, or the faintest edge of a glyph
                    continue;
                // Antialiased text mixes the colour with white: its hue stays the series'.
                if (std::abs(pixel.hsvHue() - colour.hsvHue()) <= 12)
                    ++inColour;
                else
                    ++inOtherInk;
            }
        // More than 20 pixels proves that text was really drawn, and none in another ink rules out
        // a wrong series colour. The tolerance of 12 is well below the 44 or so between the two
        // hues, so swapped colours would fail.
        QVERIFY2(inColour > 20 && inOtherInk == 0,
                 qPrintable(
                     item.entry.label +
                     u": %1 pixels in colour, %2 in another ink"_s.arg(inColour).arg(inOtherInk)));
    }
}

// Creates the QApplication that style() and the font metrics depend on, then runs the slots. The
// moc output is included after it because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(tst_ChartLayout)
#include "tst_ChartLayout.moc"
