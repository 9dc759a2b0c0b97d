/*
 * Draws the waterfall chart and the scenario matrix in real widgets and compares geometry, colours
 * and selection with the data behind them. The waterfall tests build a view from the first bundled
 * preset, take a bar's place from the chart's own marks and geometry, then sample a pixel or send
 * a pointer event there. The matrix test works out each cell's colour by blending its tint over
 * the background. The application palette is shared by all of them, so it is set back to light
 * after each test.
 */
#include "Design/ConsoleAppearance.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/AdaptiveChartView.h"
#include "Design/charts/ChartMarkGeometry.h"
#include "PositionAttribution/BundledPresetAttributionClient.h"
#include "PositionAttribution/Views/AttributionWaterfallChartView.h"
#include "PositionAttribution/Views/PositionViewParts.h"
#include "PositionAttribution/Views/ScenarioMatrixGrid.h"

#include "Design/ConsoleTextLabel.h"

#include <QApplication>
#include <QTest>

// The waterfall's bars where and in the colour they belong, the category under the pointer and
// what hover and clicks select; the matrix cells' tints. Drawn offscreen in both appearances.
using namespace PositionAttributionCharts;

namespace {

// The list that loadPresets() returns is a temporary, so the first preset is copied into a static.
// The reference handed out stays valid for the whole run, and the presets are loaded once however
// many tests ask.
const PresetExhibit& spread()
{
    static const PresetExhibit preset = BundledPresetAttributionClient().loadPresets().first();
    return preset;
}

// The pixel colour at a point of the widget's own rendering.
QColor pixelAt(QWidget& widget, QPointF point)
{
    // grab() renders the widget even where nothing is on a screen. The point is in widget
    // coordinates and is used directly as an image coordinate, which holds at a device pixel ratio
    // of 1.
    const QImage image = widget.grab().toImage();
    return image.pixelColor(point.toPoint());
}

// Compares channel by channel and includes the tolerance: with the default of 3, a red of 100
// matches 103 but not 104. Alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& actual, const QColor& expected)
{
    return QStringLiteral("%1 against %2").arg(actual.name(), expected.name());
}

} // namespace

Q_DECLARE_METATYPE(ConsoleAppearance)

class tst_PositionAttributionChartViews : public QObject
{
    Q_OBJECT

    struct Waterfall
    {
        AttributionWaterfallChartView view;
        // The preset has to hold a cumulative waterfall and a breakdown, since both optionals are
        // dereferenced here. The fixed size set below keeps the bars wide enough to hit and sample
        // at their centres.
        Waterfall(std::optional<double> observed)
        {
            const PositionEvolutionReport& report = spread().report;
            view.setInputs(*report.cumulativeWaterfall,
                           report.cumulativeBreakdown->totalModeledPnlDollars, observed);
            view.resize(760, 340);
            view.show();
        }
        AdaptiveChartView& chart() { return *view.chartView(); }
        // The centre of a bar in the chart view's coordinates.
        QPointF barCentre(int index)
        {
            // Walks the chart's marks and counts the bar marks alone, so index 1 is the second bar
            // even if lines or labels stand between them. That count matches the order of
            // view.bars(), which the callers rely on.
            const Chart chart = this->chart().chart();
            int bar = -1;
            for (const ChartMark& mark : chart.marks)
                if (const auto* barMark = std::get_if<BarMark>(&mark))
                    if (++bar == index)
                        return ChartMarkGeometry::barRect(*barMark, chart,
                                                          this->chart().chartGeometry())
                            ->center();
            // An index beyond the last bar gives the point (0, 0), which a caller would then
            // sample or click as if it were a bar.
            return {};
        }
        QString pillLabel()
        {
            return view.findChild<ConsoleTextLabel*>(QStringLiteral("waterfallFocusLabel"))->text();
        }
    };

private slots:
    void initTestCase() { ConsoleLook::install(); }
    // A palette set by the dark row stays on the application, so it is put back after every test
    // function and data row.
    void cleanup() { QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::light)); }

    void barsStandWhereTheirValuesAre()
    {
        Waterfall waterfall(spread().report.observedPerformance->observedMidpointPnlNetDollars);
        QVERIFY(QTest::qWaitForWindowExposed(&waterfall.view));
        const QList<WaterfallBar>& bars = waterfall.view.bars();
        QCOMPARE(bars.size(), 8); // six factors, the modeled total and the observed bar
        const Chart chart = waterfall.chart().chart();
        const ChartGeometry geometry = waterfall.chart().chartGeometry();
        int index = 0;
        for (const ChartMark& mark : chart.marks) {
            const auto* bar = std::get_if<BarMark>(&mark);
            if (!bar)
                continue;
            // Bars and marks are paired by position: the n-th bar mark must belong to the n-th
            // WaterfallBar, and marks of another kind do not advance the index.
            const WaterfallBar& expected = bars[index++];
            const QRectF rect = *ChartMarkGeometry::barRect(*bar, chart, geometry);
            const QPointF start = *geometry.pixel({expected.label, expected.start});
            const QPointF end = *geometry.pixel({expected.label, expected.end});
            // A bar may rise or fall, so either end can be the upper one on screen. Taking the
            // smaller y as the top and the larger as the bottom covers both directions with one
            // check.
            QCOMPARE(rect.top(), std::min(start.y(), end.y()));
            QCOMPARE(rect.bottom(), std::max(start.y(), end.y()));
            QVERIFY(std::abs(rect.center().x() - start.x()) < 0.5);
            // The categories lie in bar order, each bar on its own.
            QCOMPARE(geometry.xCategoryAt(rect.center().x()), std::optional(expected.label));
        }
    }

    void barColoursFollowTheAppearance_data()
    {
        QTest::addColumn<ConsoleAppearance>("appearance");
        QTest::newRow("light") << ConsoleAppearance::light;
        QTest::newRow("dark") << ConsoleAppearance::dark;
    }

    void barColoursFollowTheAppearance()
    {
        QFETCH(ConsoleAppearance, appearance);
        Waterfall waterfall(spread().report.observedPerformance->observedMidpointPnlNetDollars);
        QVERIFY(QTest::qWaitForWindowExposed(&waterfall.view));
        // The palette changes after the view is shown, so the test also proves that a chart
        // already on screen takes up the new appearance.
        QApplication::setPalette(ConsoleLook::palette(appearance));
        const QList<WaterfallBar>& bars = waterfall.view.bars();
        for (int i = 0; i < bars.size(); ++i) {
            const QPointF centre = waterfall.barCentre(i);
            // The limit is in dollars, not pixels: a bar from 100 to 115 is skipped, one from 100
            // to 120 is sampled.
            if (std::abs(bars[i].end - bars[i].start) < 20)
                continue; // too thin to sample inside
            const QColor expected =
                PositionViewParts::roleColor(barColorRole(bars[i])).in(appearance);
            const QColor actual = pixelAt(waterfall.chart(), centre);
            QVERIFY2(near(actual, expected),
                     qPrintable(bars[i].label + u' ' + describe(actual, expected)));
        }
    }

    void hoverAndClicksSelectACategory()
    {
        Waterfall waterfall(std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&waterfall.view));
        QCOMPARE(waterfall.pillLabel(), QStringLiteral("Modeled P/L"));

        const QPointF delta = waterfall.barCentre(0);
        QTest::mouseMove(&waterfall.chart(), delta.toPoint());
        QTRY_COMPARE(waterfall.view.selectedFactor(), std::optional(QStringLiteral("Delta")));
        QCOMPARE(waterfall.pillLabel(), QStringLiteral("Delta"));
        // The others dim: the delta bar keeps its colour, the modeled total fades.
        const QColor total = pixelAt(waterfall.chart(), waterfall.barCentre(6));
        QVERIFY(!near(total, ConsoleTheme::electricBlue().resolved()));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&waterfall.chart(), &leave);
        QCOMPARE(waterfall.view.selectedFactor(), std::optional<QString>());

        // One point serves all the clicks on this bar: the first selects it, the second clears it,
        // the third selects it again so that the click beside the plot has a selection to leave
        // alone.
        const QPoint gamma = waterfall.barCentre(1).toPoint();
        QTest::mouseClick(&waterfall.chart(), Qt::LeftButton, Qt::NoModifier, gamma);
        QCOMPARE(waterfall.view.selectedFactor(), std::optional(QStringLiteral("Gamma")));
        QTest::mouseClick(&waterfall.chart(), Qt::LeftButton, Qt::NoModifier, gamma);
        QCOMPARE(waterfall.view.selectedFactor(), std::optional<QString>());
        QTest::mouseClick(&waterfall.chart(), Qt::LeftButton, Qt::NoModifier, gamma);
        // Where no category lies (the axis at the right), a click changes nothing.
        QTest::mouseClick(&waterfall.chart(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(waterfall.chart().width() - 2, 10));
        QCOMPARE(waterfall.view.selectedFactor(), std::optional(QStringLiteral("Gamma")));

        // New inputs keep the selection; a stale label falls back to the modeled total.
        waterfall.view.setInputs({}, -12.5, std::nullopt);
        // The empty waterfall has no Gamma bar, yet the selection stays Gamma. The focus label and
        // amount then show the modeled total that was just passed in, -12.5.
        QCOMPARE(waterfall.view.selectedFactor(), std::optional(QStringLiteral("Gamma")));
        QCOMPARE(waterfall.pillLabel(), QStringLiteral("Modeled P/L"));
        QCOMPARE(
            waterfall.view.findChild<ConsoleTextLabel*>(QStringLiteral("waterfallFocusAmount"))
                ->text(),
            QStringLiteral("-$12.50"));
    }

    void matrixCellsAreTintedBySign()
    {
        const ScenarioAnalysisReport& report = *spread().scenarioReport;
        ScenarioMatrixGrid grid;
        grid.setReport(report);
        grid.resize(700, grid.heightForWidth(700));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QColor background = grid.palette().color(QPalette::Window);
        for (MatrixMetric metric : {MatrixMetric::pnl, MatrixMetric::residual}) {
            grid.setMetric(metric);
            const QImage image = grid.grab().toImage();
            for (qsizetype row = 0; row < report.spotVolMatrix.size(); ++row)
                for (qsizetype column = 0; column < report.spotGridPrices.size(); ++column) {
                    const MatrixCell cell = matrixCell(report.spotVolMatrix[row][column], metric);
                    // A corner of the cell, away from its text.
                    const QPoint corner =
                        (grid.cellRect(row, column).topLeft() + QPointF(3, 3)).toPoint();
                    const QColor tint = PositionViewParts::roleColor(cell.fill)
                                            .withOpacity(cell.fillOpacity)
                                            .resolved();
                    QColor expected = tint;
                    // A translucent tint is seen mixed with the window colour, so the expected
                    // colour is mixed the same way. At an opacity of 0.25, a red of 55 over a
                    // background of 255 gives 0.25 * 55 + 0.75 * 255 = 205.
                    if (cell.fillOpacity < 1) {
                        const double a = tint.alphaF();
                        expected =
                            QColor::fromRgbF(tint.redF() * a + background.redF() * (1 - a),
                                             tint.greenF() * a + background.greenF() * (1 - a),
                                             tint.blueF() * a + background.blueF() * (1 - a));
                    }
                    const QColor actual = image.pixelColor(corner);
                    // One step more tolerance than the default, as the blend is rounded both here
                    // and when the cell is painted.
                    QVERIFY2(near(actual, expected, 4),
                             qPrintable(QStringLiteral("cell %1,%2: ").arg(row).arg(column) +
                                        describe(actual, expected)));
                }
        }
    }
};

QTEST_MAIN(tst_PositionAttributionChartViews)
#include "tst_PositionAttributionChartViews.moc"
