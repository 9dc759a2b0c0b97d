/*
 * Turns a payoff curve set into a chart and checks the result at three levels: the plain functions
 * that make keys, widths, titles and lines, the mark list that NativePayoffChart::make returns,
 * and the view that shows that chart. Marks are read by position, so the tests rely on one order:
 * the zero rule, the spot rule, the breakeven rules, then one line per horizon. The two-spot curve
 * set below feeds most of the chart tests, and its numbers come back in their expectations. The
 * last test switches the application-wide palette, so it sets the light one again when it ends.
 */
#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativePayoffChartSeries.h"
#include "DerivativesModeler/Views/NativePayoffChart.h"
#include "DerivativesModeler/Views/NativePayoffChartView.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/Chart.h"
#include "Design/charts/ChartView.h"

#include <QApplication>
#include <QTest>
#include <limits>

using namespace NativePayoffChartSeries;

namespace {

// The profit is in dollars per share; the unit multiplier is applied later, when lines are made
// from the points.
ModelerPayoffPoint point(const QString& horizon, double spot, double pnl)
{
    return {horizon, spot, pnl};
}

// Two spots of a 30-day curve set, three points each, as the preview orders them.
ModelerPayoffCurveSet twoSpots()
{
    ModelerPayoffCurveSet curves;
    // These day counts must agree with the labels in the points: the chart builds its colour keys
    // from 30 and 15, and a line finds its colour only if its label is the same text.
    curves.todayDte = 30;
    curves.midDte = 15;
    // Points are interleaved by spot, not grouped by horizon: the "today" line is made of entries
    // 0 and 3, the expiration line of entries 2 and 5.
    curves.points = {point("Today (30d)", 100, -1.5),   point("Mid (15d)", 100, -2),
                     point("Expiration (0d)", 100, -3), point("Today (30d)", 110, 0.25),
                     point("Mid (15d)", 110, 0.5),      point("Expiration (0d)", 110, 1)};
    return curves;
}

// Gives QVERIFY2 a readable list of points, since it prints only the text it is handed when a
// comparison fails.
QString describe(const QList<QPointF>& points)
{
    QStringList parts;
    for (const QPointF& p : points)
        parts.append(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()));
    return parts.join(u' ');
}

// Asks for a rule at an exact place in the drawing order. std::get throws if another kind of mark
// is there, so a changed order cannot go unnoticed. The reference points into the chart and must
// not outlive it.
const RuleMark& ruleAt(const Chart& chart, qsizetype index)
{
    return std::get<RuleMark>(chart.marks.at(index));
}

// Collects the lines in drawing order and skips the rules. The pointers lead into chart.marks, so
// they are good only as long as that chart exists and its marks stay unchanged.
QList<const LineMark*> linesOf(const Chart& chart)
{
    QList<const LineMark*> lines;
    for (const ChartMark& mark : chart.marks)
        if (const auto* line = std::get_if<LineMark>(&mark))
            lines.append(line);
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data fills the
// table for the slot with the same name, which then runs once per row.
class tst_NativePayoffChart : public QObject
{
    Q_OBJECT

private slots:
    void horizonKeys_data();
    void horizonKeys();
    void lineWidth_data();
    void lineWidth();
    void axisTitlesAndSpotTag_data();
    void axisTitlesAndSpotTag();
    void linesJoinEachHorizonInOrderAndScaleTheProfit_data();
    void linesJoinEachHorizonInOrderAndScaleTheProfit();
    void previewCurvesMakeThreeKeyedLines();
    void chartMarksInDrawingOrder();
    void rulesStayPutWhenTheUnitChanges();
    void noPointsLeaveOnlyTheRules();
    void breakevensBeyondTheCurvesDrawNoRule();
    void viewFollowsItsInputs();
    void viewRecoloursOnPaletteChange();
};

void tst_NativePayoffChart::horizonKeys_data()
{
    QTest::addColumn<double>("todayDte");
    QTest::addColumn<double>("midDte");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("30 and 15 days")
        << 30.0 << 15.0 << QStringList{"Today (30d)", "Mid (15d)", "Expiration (0d)"};
    QTest::newRow("a fraction is dropped, not rounded")
        << 30.9 << 15.5 << QStringList{"Today (30d)", "Mid (15d)", "Expiration (0d)"};
    // Truncating -0.5 gives 0, where rounding down would give -1 and a label of "Today (-1d)".
    QTest::newRow("a negative fraction drops toward zero")
        << -0.5 << 1.0 << QStringList{"Today (0d)", "Mid (1d)", "Expiration (0d)"};
    // Converting NaN or 1e30 to an integer is undefined in C++, so this row and the next need a
    // text that involves no conversion.
    QTest::newRow("not a number reads as a dash")
        << std::numeric_limits<double>::quiet_NaN() << 23.0
        << QStringList{"Today (\u2014d)", "Mid (23d)", "Expiration (0d)"};
    QTest::newRow("beyond the integer range reads as a dash")
        << 45.0 << 1e30 << QStringList{"Today (45d)", "Mid (\u2014d)", "Expiration (0d)"};
}

void tst_NativePayoffChart::horizonKeys()
{
    QFETCH(double, todayDte);
    QFETCH(double, midDte);
    // The namespace has to be spelled out: inside this class the plain name finds the test slot,
    // which hides the function of the same name.
    QTEST(NativePayoffChartSeries::horizonKeys(todayDte, midDte), "keys");
}

void tst_NativePayoffChart::lineWidth_data()
{
    QTest::addColumn<QString>("horizon");
    QTest::addColumn<double>("width");

    // The five rows together pin a match on the start of the label: "Expiration" without a day
    // count is wide, "Before Expiration" is not.
    QTest::newRow("expiration is wide") << "Expiration (0d)" << 2.6;
    QTest::newRow("any expiration label is wide") << "Expiration" << 2.6;
    QTest::newRow("today is thin") << "Today (45d)" << 1.8;
    QTest::newRow("mid is thin") << "Mid (23d)" << 1.8;
    QTest::newRow("expiration elsewhere in the label is thin") << "Before Expiration" << 1.8;
}

void tst_NativePayoffChart::lineWidth()
{
    QFETCH(QString, horizon);
    QTEST(NativePayoffChartSeries::lineWidth(horizon), "width");
}

void tst_NativePayoffChart::axisTitlesAndSpotTag_data()
{
    QTest::addColumn<double>("unitMultiplier");
    QTest::addColumn<double>("spot");
    QTest::addColumn<QString>("yTitle");
    QTest::addColumn<QString>("spotTag");

    QTest::newRow("per share") << 1.0 << 142.0 << "Theoretical P&L ($/share)"
                               << "Spot $142.00";
    // The spot is rounded to cents, not cut: 141.996 becomes 142.00, the same tag as in the row
    // above.
    QTest::newRow("per contract") << 100.0 << 141.996 << "Theoretical P&L ($/contract)"
                                  << "Spot $142.00";
    QTest::newRow("below 1 is per share") << 0.5 << 0.5 << "Theoretical P&L ($/share)"
                                          << "Spot $0.50";
}

void tst_NativePayoffChart::axisTitlesAndSpotTag()
{
    QFETCH(double, unitMultiplier);
    QFETCH(double, spot);
    // QTEST compares with the named column of the current row. The x title has no column because
    // it does not depend on the row.
    QTEST(yAxisTitle(unitMultiplier), "yTitle");
    QTEST(spotAnnotation(spot), "spotTag");
    QCOMPARE(xAxisTitle(), QStringLiteral("Underlying Price ($)"));
}

void tst_NativePayoffChart::linesJoinEachHorizonInOrderAndScaleTheProfit_data()
{
    QTest::addColumn<double>("unitMultiplier");
    QTest::addColumn<QList<QPointF>>("today");
    QTest::addColumn<QList<QPointF>>("expiration");

    QTest::newRow("per share") << 1.0 << QList<QPointF>{{100, -1.5}, {110, 0.25}}
                               << QList<QPointF>{{100, -3}, {110, 1}};
    // Only the profit is scaled: -1.5 becomes -150 and 0.25 becomes 25, while the spots stay at
    // 100 and 110.
    QTest::newRow("per contract") << 100.0 << QList<QPointF>{{100, -150}, {110, 25}}
                                  << QList<QPointF>{{100, -300}, {110, 100}};
}

void tst_NativePayoffChart::linesJoinEachHorizonInOrderAndScaleTheProfit()
{
    QFETCH(double, unitMultiplier);
    QFETCH(QList<QPointF>, today);
    QFETCH(QList<QPointF>, expiration);

    const QList<HorizonLine> lines = horizonLines(twoSpots(), unitMultiplier);
    // A failed QCOMPARE leaves the function, so the size check keeps the indexing below within the
    // list.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].horizon, QStringLiteral("Today (30d)"));
    QCOMPARE(lines[1].horizon, QStringLiteral("Mid (15d)"));
    QCOMPARE(lines[2].horizon, QStringLiteral("Expiration (0d)"));
    // QPointF compares its coordinates with a small tolerance, so the products need not match to
    // the last bit.
    QVERIFY2(lines[0].points == today, qPrintable(describe(lines[0].points)));
    QVERIFY2(lines[2].points == expiration, qPrintable(describe(lines[2].points)));
}

void tst_NativePayoffChart::previewCurvesMakeThreeKeyedLines()
{
    // The first preset: 45 days, so the preview's labels are the chart's own keys.
    const ModelerPayoffCurveSet curves =
        ModelerPayoffCurveSet::preview(ModelerPresets::all().first().inputs, 60);
    const Chart chart = NativePayoffChart::make(curves, 142, {}, 100);
    const QList<const LineMark*> lines = linesOf(chart);
    QCOMPARE(lines.size(), 3);
    const QStringList keys = NativePayoffChartSeries::horizonKeys(curves.todayDte, curves.midDte);
    // Half of 45 is 22.5, yet the key says 23. Since horizonKeys drops fractions, the curve set
    // itself must hold at least 23 for the mid horizon.
    QCOMPARE(keys, (QStringList{"Today (45d)", "Mid (23d)", "Expiration (0d)"}));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines[i]->series, keys[i]);
        // Asking the preview for 60 gives 61 spots, so a line has one point more than the number
        // passed in.
        QCOMPARE(lines[i]->points.size(), 61);
        // Every key is coloured by the scale, so no line falls back to a palette colour.
        QCOMPARE(chart.seriesColors[i].first, keys[i]);
    }
    // Point 3 × 10 + 2 is the expiration point of the eleventh spot.
    const ModelerPayoffPoint& sample = curves.points[32];
    QCOMPARE(sample.horizon, keys[2]);
    QCOMPARE(lines[2]->points[10].x.number(), sample.spot);
    // The multiplier of 100 passed to make above shows up in y only; x is the untouched spot.
    QCOMPARE(lines[2]->points[10].y.number(), sample.pnlPerShare * 100);
}

void tst_NativePayoffChart::chartMarksInDrawingOrder()
{
    const Chart chart = NativePayoffChart::make(twoSpots(), 104.5, {101.25, 108.75}, 1);
    // Two fixed rules, two breakevens and three horizon lines make 7 marks. Both breakevens lie
    // between 100 and 110, the span of the curves, so neither is left out.
    QCOMPARE(chart.marks.size(), 2 + 2 + 3);

    const RuleMark& zero = ruleAt(chart, 0);
    QCOMPARE(zero.orientation, Qt::Horizontal);
    QCOMPARE(zero.at, ChartValue(0.0));
    QCOMPARE(zero.stroke.color, ConsoleTheme::hairline().resolved());
    QCOMPARE(zero.stroke.width, 1.0);
    QCOMPARE(zero.stroke.dash, (QList<double>{4, 4}));

    const RuleMark& spot = ruleAt(chart, 1);
    QCOMPARE(spot.orientation, Qt::Vertical);
    QCOMPARE(spot.at, ChartValue(104.5));
    QCOMPARE(spot.stroke.color, ConsoleTheme::signalCyan().withOpacity(0.75).resolved());
    QCOMPARE(spot.stroke.width, 1.2);
    QCOMPARE(spot.stroke.dash, (QList<double>{3, 3}));
    QCOMPARE(spot.annotations.size(), 1);
    const ChartAnnotation& tag = spot.annotations.first();
    QCOMPARE(tag.text, QStringLiteral("Spot $104.50"));
    QCOMPARE(tag.position, ChartAnnotation::Position::Top);
    QCOMPARE(tag.alignment, ChartAnnotation::Alignment::Leading);
    // The tag uses the full colour, while the rule it belongs to is drawn at 0.75 opacity.
    QCOMPARE(tag.color, ConsoleTheme::signalCyan().resolved());
    QCOMPARE(tag.background, ConsoleTheme::surfaceElevated().resolved());
    QCOMPARE(tag.padding, QMarginsF(6, 2, 6, 2));
    QCOMPARE(tag.cornerRadius, 4.0);

    // Positions 2 and 3 follow the zero and spot rules; the breakevens keep the order in which
    // they were passed.
    for (qsizetype index : {2, 3}) {
        const RuleMark& breakeven = ruleAt(chart, index);
        QCOMPARE(breakeven.orientation, Qt::Vertical);
        QCOMPARE(breakeven.stroke.color, ConsoleTheme::violetSoft().withOpacity(0.75).resolved());
        QCOMPARE(breakeven.stroke.width, 1.0);
        QCOMPARE(breakeven.stroke.dash, (QList<double>{2, 3}));
    }
    QCOMPARE(ruleAt(chart, 2).at, ChartValue(101.25));
    QCOMPARE(ruleAt(chart, 3).at, ChartValue(108.75));

    const QList<const LineMark*> lines = linesOf(chart);
    QCOMPARE(lines[0]->stroke.width, 1.8);
    QCOMPARE(lines[1]->stroke.width, 1.8);
    QCOMPARE(lines[2]->stroke.width, 2.6);
    for (const LineMark* line : lines) {
        QVERIFY2(line->stroke.dash.isEmpty(), qPrintable(line->series));
        // A default-constructed QColor is invalid, which stands for "no colour of its own" here.
        QVERIFY2(!line->stroke.color.isValid(), "lines take their colour from the scale");
    }
    // The scale is a list of pairs, so this comparison covers the order of the horizons as well as
    // their keys and colours.
    const QList<std::pair<QString, QColor>> scale{
        {"Today (30d)", ConsoleTheme::electricBlue().resolved()},
        {"Mid (15d)", ConsoleTheme::slateViolet().resolved()},
        {"Expiration (0d)", ConsoleTheme::emerald().resolved()}};
    QCOMPARE(chart.seriesColors, scale);
    QCOMPARE(chart.xAxis.title, QStringLiteral("Underlying Price ($)"));
    QCOMPARE(chart.yAxis.title, QStringLiteral("Theoretical P&L ($/share)"));
}

void tst_NativePayoffChart::rulesStayPutWhenTheUnitChanges()
{
    const Chart perShare = NativePayoffChart::make(twoSpots(), 104.5, {101.25}, 1);
    const Chart perContract = NativePayoffChart::make(twoSpots(), 104.5, {101.25}, 100);
    // The zero rule sits at 0, and 0 times 100 is still 0; the spot and the breakeven are prices
    // on the x axis, which the multiplier must not touch.
    for (qsizetype index : {0, 1, 2})
        QCOMPARE(ruleAt(perContract, index).at, ruleAt(perShare, index).at);
    QCOMPARE(perContract.yAxis.title, QStringLiteral("Theoretical P&L ($/contract)"));
}

void tst_NativePayoffChart::noPointsLeaveOnlyTheRules()
{
    ModelerPayoffCurveSet empty;
    empty.todayDte = 30;
    empty.midDte = 15;
    const Chart chart = NativePayoffChart::make(empty, 100, {}, 1);
    // With no breakevens passed and no points to join, the zero rule and the spot rule are what
    // remains; the day counts alone produce no line.
    QCOMPARE(chart.marks.size(), 2);
    QVERIFY(std::holds_alternative<RuleMark>(chart.marks[0]));
    QVERIFY(std::holds_alternative<RuleMark>(chart.marks[1]));
}

void tst_NativePayoffChart::breakevensBeyondTheCurvesDrawNoRule()
{
    // The curves span 100 to 110; a breakeven at 269.47 (a year's straddle at 300 % IV) would
    // stretch the axis far past them. The ends of the span still get their rules.
    const Chart chart = NativePayoffChart::make(twoSpots(), 104.5, {99.99, 100, 110, 269.47}, 1);
    // Four breakevens go in and two rules come out: 99.99 and 269.47 fall outside the span, while
    // 100 and 110 lie exactly on its ends and count as inside.
    QCOMPARE(chart.marks.size(), 2 + 2 + 3);
    QCOMPARE(ruleAt(chart, 2).at, ChartValue(100.0));
    QCOMPARE(ruleAt(chart, 3).at, ChartValue(110.0));
}

void tst_NativePayoffChart::viewFollowsItsInputs()
{
    // The view is never shown in this test, so each new chart has to be available without waiting
    // for a paint.
    NativePayoffChartView view(twoSpots(), 104.5, {}, 1);
    auto* chartView = view.findChild<ChartView*>(QStringLiteral("payoffChart"));
    QVERIFY(chartView);
    // The height range is set on the inner chart, which is why the test looks that widget up by
    // its object name.
    QCOMPARE(chartView->minimumHeight(), 300);
    QCOMPARE(chartView->maximumHeight(), 380);

    view.setUnitMultiplier(100);
    QCOMPARE(chartView->chart().yAxis.title, QStringLiteral("Theoretical P&L ($/contract)"));
    QCOMPARE(linesOf(chartView->chart())[2]->points[1].y.number(), 100.0);

    view.setBreakevens({101.25});
    // The breakeven adds one mark between the two fixed rules and the three lines, which gives 6.
    QCOMPARE(chartView->chart().marks.size(), 2 + 1 + 3);
    view.setSpot(106);
    QCOMPARE(ruleAt(chartView->chart(), 1).at, ChartValue(106.0));
    view.setCurves({});
    // An empty curve set takes the lines away and must not leave those of the previous curves
    // behind.
    QCOMPARE(linesOf(chartView->chart()).size(), 0);
}

void tst_NativePayoffChart::viewRecoloursOnPaletteChange()
{
    ConsoleLook::repaintOnPaletteChange();
    // Setting the light palette first makes the later switch to dark a real change, whatever
    // appearance the desktop uses.
    QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::light));
    // Embedded in a window on screen: the chart takes the new colours when it paints again.
    QWidget window;
    // The window owns the view as its child and deletes it when it goes out of scope, so there is
    // no delete here.
    auto* view = new NativePayoffChartView(twoSpots(), 104.5, {}, 1, &window);
    window.resize(600, 400);
    window.show();
    // Without an exposed window there may be no paint, and the chart takes its new colours when
    // painting.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* chartView = view->findChild<ChartView*>(QStringLiteral("payoffChart"));
    QCOMPARE(chartView->chart().seriesColors.first().second, ConsoleTheme::electricBlue().light());

    QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::dark));
    // The repaint comes through the event loop, so the check is repeated until the dark colour
    // arrives or the time runs out.
    QTRY_COMPARE(chartView->chart().seriesColors.first().second,
                 ConsoleTheme::electricBlue().dark());
    // The zero rule carries its colour in its own stroke rather than in the series scale, so this
    // shows that the marks were renewed too.
    QCOMPARE(ruleAt(chartView->chart(), 0).stroke.color, ConsoleTheme::hairline().dark());
    QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::light));
}

// Widgets need a QApplication, which this macro creates. The .moc include after it is needed
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(tst_NativePayoffChart)
#include "tst_NativePayoffChart.moc"
