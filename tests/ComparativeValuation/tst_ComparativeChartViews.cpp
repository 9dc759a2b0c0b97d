/*
 * Checks the comparative valuation chart widgets by decoding one fixture response, building views
 * from parts of its result and comparing what they show with known figures. Helpers in the unnamed
 * namespace read labels, count chart marks, click tabs and compare colours. Input goes in as real
 * mouse and key events, and the outcome is read back from the chart model, from label texts or,
 * for the heat map, from pixels of the grabbed widget. Tests that send input or depend on layout
 * first show the view and wait until its window is exposed.
 */
#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeSurfaceGeometry.h"
#include "ComparativeValuation/Views/ComparativeChartCanvas.h"
#include "ComparativeValuation/Views/ComparativeSurfaceCanvasView.h"
#include "ComparativeValuation/Views/ComparativeSurfaceHeatMap.h"
#include "ComparativeValuation/Views/ConvergenceLadderChartView.h"
#include "ComparativeValuation/Views/EarlyExerciseDecompositionView.h"
#include "ComparativeValuation/Views/SensitivityExplorerChartView.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "support/ChartColours.h"

#include <QApplication>
#include <QComboBox>
#include <QtTest>
#include <variant>

// QTest::addColumn and QFETCH carry values as QVariant, so the enum must be known to the meta-type
// system. The macro has to stand at global scope, ahead of the data function that uses it.
Q_DECLARE_METATYPE(ConsoleAppearance)

namespace {

// Decodes the fixture bytes afresh on each call, so a test may change its copy without touching
// what another test sees.
ComparativeValuationArtifactDTO exhibitArtifact()
{
    return ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
               ComparativeFixtures::exhibitBytes())
        .artifact;
}

ComparativeValuationResultDTO exhibitResult()
{
    return exhibitArtifact().result;
}

// Counts the chart's marks whose variant currently holds the given type. The cast to int lets
// QCOMPARE take a plain literal beside it, since both of its arguments must have the same type.
template <typename Mark> int count(const Chart& chart)
{
    return int(std::count_if(chart.marks.begin(), chart.marks.end(), [](const ChartMark& mark) {
        return std::holds_alternative<Mark>(mark);
    }));
}

// Searches the whole widget tree below root. A missing label yields a text such as "(no
// meshCell_0_0)", so the comparison fails with the name in its message instead of dereferencing a
// null pointer.
QString labelText(const QWidget& root, const QString& name)
{
    const auto* label = root.findChild<ConsoleTextLabel*>(name);
    return label ? label->text() : QStringLiteral("(no %1)").arg(name);
}

// A failed QVERIFY returns from the function it stands in, here this helper alone: the failure is
// recorded, but the calling test goes on to its next line. The strip may be passed straight from
// findChild, since null is checked first.
void clickTab(ConsoleSegmentedTabStrip* strip, const QString& id)
{
    QVERIFY(strip);
    ConsoleSegmentedTabButton* button = strip->buttonFor(id);
    QVERIFY2(button, qPrintable(id));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Allows one step in each 8-bit channel, because the expected colour comes from floating-point
// components and the painted one from an image, and the two may round differently. Red 127 matches
// 128 but not 129. Alpha is not compared.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

// The expected heat map colour for a value already divided by its layer's scale, taken from the
// same geometry function and brought to a QColor so that near() can compare it with a pixel.
QColor ramp(SurfaceLayerMode mode, double t)
{
    const auto rgb = ComparativeSurfaceGeometry::rampColour(mode, t);
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue));
}

} // namespace

// Each test builds its own views on the stack. The application palette is the state they share, so
// a test that changes it has to put it back.
class tst_ComparativeChartViews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, before the other tests, so the look is installed before the
    // first widget is built.
    void initTestCase() { ConsoleLook::install(); }

    void sensitivityAxisAndMetric()
    {
        // The footnote names the QuantLib release the artifact says its knots came from.
        const ComparativeValuationArtifactDTO artifact = exhibitArtifact();
        const std::optional<QString> release = artifact.environmentProvenance.quantlibVersion;
        QVERIFY(release && !release->isEmpty());
        // Dereferences the optional sweeps, so the fixture has to contain them.
        SensitivityExplorerChartView view(*artifact.result.sensitivities, release);
        view.resize(900, 520);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* strip =
            view.findChild<ConsoleSegmentedTabStrip*>(QStringLiteral("sensitivityAxisPicker"));
        auto* metric = view.findChild<QComboBox*>(QStringLiteral("sensitivityMetricPicker"));
        QVERIFY(strip && metric);
        QCOMPARE(strip->selection(), QStringLiteral("underlying_price"));
        QCOMPARE(metric->currentText(), QStringLiteral("Model Value"));

        // Model value: the rule, four lines' worth of marks (intrinsic, European, American) and
        // one point per cross-check knot.
        const Chart& chart = view.chart()->chart();
        QCOMPARE(count<RuleMark>(chart), 1);
        QCOMPARE(count<LineMark>(chart), 3);
        QCOMPARE(count<PointMark>(chart), 5);
        QCOMPARE(chart.xAxis.title, QStringLiteral("Underlying Spot Price (USD/share)"));
        QCOMPARE(chart.yAxis.title, QStringLiteral("Model Value"));
        QCOMPARE(chart.legend.entries.size(), 3);
        // The rule must be the first mark in the list, since std::get throws if another type
        // stands there. It marks the contract's own spot price, 80.
        QCOMPARE(std::get<RuleMark>(chart.marks.first()).at, ChartValue(80.0));
        QCOMPARE(labelText(view, QStringLiteral("sensitivityFootnote")),
                 QStringLiteral("Slate-violet markers denote QuantLib ") + *release +
                     QStringLiteral(" american_fd_v1 cross-check knots at 200\u00d7200 sweep "
                                    "mesh."));

        // The chart is fetched again after each change of axis or metric, so these checks read the
        // state after the click. The volatility axis has four cross-check knots where the spot
        // axis has five.
        clickTab(strip, QStringLiteral("volatility"));
        QCOMPARE(view.selectedAxisId(), QStringLiteral("volatility"));
        QCOMPARE(view.chart()->chart().xAxis.title,
                 QStringLiteral("Volatility (\u03c3) (decimal)"));
        QCOMPARE(count<PointMark>(view.chart()->chart()), 4);

        // The premium leaves the rule and its own line.
        metric->setFocus();
        // Each Down key moves the picker on by one entry, so the checks depend on the order of its
        // items: model value, early-exercise premium, then delta.
        QTest::keyClick(metric, Qt::Key_Down);
        QCOMPARE(view.selectedMetric(), SensitivityMetricSelection::earlyExercisePremium);
        QCOMPARE(count<RuleMark>(view.chart()->chart()), 1);
        QCOMPARE(count<LineMark>(view.chart()->chart()), 1);
        QCOMPARE(count<PointMark>(view.chart()->chart()), 0);
        // A single line needs no key, so the legend is hidden rather than left with one entry.
        QCOMPARE(view.chart()->chart().legend.visibility, ChartLegend::Visibility::Hidden);
        QCOMPARE(view.chart()->chart().yAxis.title, QStringLiteral("Early-Exercise Premium"));

        QTest::keyClick(metric, Qt::Key_Down); // delta: two engines, no knots, no intrinsic
        QCOMPARE(count<LineMark>(view.chart()->chart()), 2);
        QCOMPARE(count<PointMark>(view.chart()->chart()), 0);
    }

    void chartsTakeTheNewPalettesColours_data()
    {
        QTest::addColumn<ConsoleAppearance>("from");
        QTest::addColumn<ConsoleAppearance>("to");
        QTest::newRow("light to dark") << ConsoleAppearance::light << ConsoleAppearance::dark;
        QTest::newRow("dark to light") << ConsoleAppearance::dark << ConsoleAppearance::light;
    }

    // The European line is drawn in the theme's electric blue of the appearance in use: a switch
    // of the application palette makes the chart again in the new palette's colour.
    void chartsTakeTheNewPalettesColours()
    {
        QFETCH(ConsoleAppearance, from);
        QFETCH(ConsoleAppearance, to);
        // Set before the view is built, so that its first chart is already drawn in the starting
        // appearance.
        QApplication::setPalette(ConsoleLook::palette(from));
        // The guard runs on every way out, including the early return of a failed QVERIFY, so
        // later tests start from the light palette again.
        const auto restore = qScopeGuard(
            [] { QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::light)); });
        SensitivityExplorerChartView view(*exhibitResult().sensitivities, std::nullopt);
        view.resize(900, 520);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The pointer is kept across the palette change, so the view has to put the new chart into
        // this same canvas and not replace the widget.
        const ComparativeChartCanvas* canvas = view.chart();
        QVERIFY(lineStrokeColours(canvas->chart()).contains(ConsoleTheme::electricBlue().in(from)));

        QApplication::setPalette(ConsoleLook::palette(to));
        // Polls while events are processed, so the chart may be rebuilt after setPalette has
        // returned.
        QTRY_VERIFY(
            lineStrokeColours(canvas->chart()).contains(ConsoleTheme::electricBlue().in(to)));
        // Finding the new blue is not enough: the old one must be gone too, or a line left over
        // from the previous palette would pass unnoticed.
        QVERIFY(
            !lineStrokeColours(canvas->chart()).contains(ConsoleTheme::electricBlue().in(from)));
    }

    void sensitivityWithoutTheSpotAxisOrWithoutAxes()
    {
        SensitivitySweepsDTO sweeps = *exhibitResult().sensitivities;
        // Takes away the spot axis, which is selected by default when present. The strip and the
        // active series must then agree on volatility.
        sweeps.axes.removeFirst();
        SensitivityExplorerChartView others(sweeps, std::nullopt);
        QCOMPARE(others.findChild<ConsoleSegmentedTabStrip*>()->selection(),
                 QStringLiteral("volatility"));
        QCOMPARE(others.activeSeries()->axis, QStringLiteral("volatility"));

        SensitivityExplorerChartView empty(SensitivitySweepsDTO{}, std::nullopt);
        // A child of a window that was never shown reports itself invisible, which would make the
        // checks for hidden widgets below pass for nothing. The metric picker being visible proves
        // that they mean something.
        empty.show();
        QVERIFY(!empty.findChild<ConsoleSegmentedTabStrip*>());
        QVERIFY(
            empty.findChild<QComboBox*>(QStringLiteral("sensitivityMetricPicker"))->isVisible());
        // Without axes the tab strip is not created at all, whereas the chart and the footnote
        // exist but stay hidden, so the latter are found first and then asked for their
        // visibility.
        QVERIFY(!empty.chart()->isVisible());
        QVERIFY(!empty.findChild<ConsoleTextLabel*>(QStringLiteral("sensitivityFootnote"))
                     ->isVisible());
    }

    void convergenceLadderTableAndLogAxis()
    {
        const ConvergenceStudyDTO study = *exhibitResult().convergence;
        ConvergenceLadderChartView view(study);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(labelText(view, QStringLiteral("convergenceSummary")), study.summary);
        // The names give row and column, both counted from zero. A cell without a figure shows a
        // dash, as in the fifth column of the first row.
        QCOMPARE(labelText(view, QStringLiteral("meshCell_0_0")), QStringLiteral("100\u00d7100"));
        QCOMPARE(labelText(view, QStringLiteral("meshCell_0_4")), QStringLiteral("\u2014"));
        QCOMPARE(labelText(view, QStringLiteral("meshCell_2_1")), QStringLiteral("20.000000"));

        // Rungs that double stand at equal distances on the logarithmic axis.
        const ChartGeometry geometry = view.chart()->chartGeometry();
        QList<double> pixels;
        // Each step count is twice the one before, so on a logarithmic axis each gap is the same
        // log 2. On a linear axis the last gap, 800 to 1600, would be sixteen times the first, 50
        // to 100. Mapping yields an optional, so all six must lie where the axis can map them.
        for (double steps : {50.0, 100.0, 200.0, 400.0, 800.0, 1600.0})
            pixels.append(*geometry.x.map(steps));
        // Starts at 2 because the gap between the first two pixels is the measure for the other
        // four.
        for (int i = 2; i < pixels.size(); ++i)
            QVERIFY2(std::abs((pixels[i] - pixels[i - 1]) - (pixels[1] - pixels[0])) < 0.01,
                     qPrintable(QString::number(pixels[i] - pixels[i - 1])));

        // Empties the ladders one after the other: without lattice rungs there is no chart but
        // still a mesh panel, and without mesh rungs the panel goes as well. These parts are not
        // created, so the views need not be shown.
        ConvergenceStudyDTO meshOnly = study;
        meshOnly.crrLadder.clear();
        ConvergenceLadderChartView noLattice(meshOnly);
        QVERIFY(!noLattice.chart());
        QVERIFY(noLattice.findChild<QWidget*>(QStringLiteral("convergenceMeshPanel")));
        meshOnly.fdLadder.clear();
        ConvergenceLadderChartView summaryOnly(meshOnly);
        QVERIFY(!summaryOnly.findChild<QWidget*>(QStringLiteral("convergenceMeshPanel")));
    }

    void decompositionBridge()
    {
        const EarlyExerciseDecompositionDTO decomposition = exhibitResult().earlyExercise;
        EarlyExerciseDecompositionView view(decomposition);
        // The four cards form a sum: 20.0000 - 3.0176 + 3.0176 = 20.0000. The first and last agree
        // because the put is worth its intrinsic value when immediate exercise is optimal, as the
        // verdict badge says.
        QCOMPARE(labelText(view, QStringLiteral("earlyExerciseCardValue0")),
                 QStringLiteral("20.0000"));
        QCOMPARE(labelText(view, QStringLiteral("earlyExerciseCardValue1")),
                 QStringLiteral("-3.0176"));
        QCOMPARE(labelText(view, QStringLiteral("earlyExerciseCardValue2")),
                 QStringLiteral("3.0176"));
        QCOMPARE(labelText(view, QStringLiteral("earlyExerciseCardValue3")),
                 QStringLiteral("20.0000"));
        QCOMPARE(view.findChild<ConsoleBadge*>(QStringLiteral("earlyExerciseVerdictBadge"))->text(),
                 QStringLiteral("Immediate Exercise Optimal"));
        QCOMPARE(view.findChild<ConsoleBadge*>(QStringLiteral("earlyExerciseRegimeBadge"))->text(),
                 QStringLiteral("positive_interest_carry_put_incentive"));
        QVERIFY(!view.findChild<QWidget*>(QStringLiteral("earlyExerciseCashPanel")));
        QVERIFY(view.boundaryChart());
        QCOMPARE(view.boundaryChart()->chart().xAxis.title, QStringLiteral("Days Remaining"));

        EarlyExerciseDecompositionDTO cash = decomposition;
        // Cash dividends bring up the panel that the plain exhibit lacks. The negative reference
        // checks the format: -0.125 is padded to four decimals, with the sign after the dollar
        // sign.
        cash.pvCashDividends = 1.5;
        cash.blacksApproximationCallReference = -0.125;
        // One horizon of 10 days without a critical spot leaves nothing to plot, so both the chart
        // and its title must be absent although the list is not empty.
        cash.criticalExerciseBoundary = {{10, std::nullopt}};
        EarlyExerciseDecompositionView withCash(cash);
        QVERIFY(withCash.findChild<QWidget*>(QStringLiteral("earlyExerciseCashPanel")));
        QCOMPARE(labelText(withCash, QStringLiteral("earlyExerciseCashText1")),
                 QStringLiteral("Black's Call Approx: $-0.1250"));
        QVERIFY(!withCash.boundaryChart());
        QVERIFY(!withCash.findChild<QWidget*>(QStringLiteral("earlyExerciseBoundaryTitle")));
    }

    void heatMapLayersBoundaryAndHover()
    {
        const ComparativeSurfaceDTO surface = *exhibitResult().surface;
        ComparativeSurfaceCanvasView view(surface);
        view.resize(700, 380);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ComparativeSurfaceHeatMap* map = view.heatMap();
        QCOMPARE(labelText(view, QStringLiteral("surfaceEngineNote")),
                 QStringLiteral("Engines: bsm_european_v2 vs crr_american_v1 (CRR 150 steps)"));

        // The bottom-left cell is the first day and the first price, on the layer's own scale.
        const QSizeF canvas(map->size());
        // The layout is worked out from the European grid but also used to find the cell in the
        // premium layer, which relies on both grids having the same shape.
        const auto layout = ComparativeSurfaceGeometry::cells(surface.europeanValueGrid, canvas);
        // The centre of the cell, well away from its edges. Rows are stacked upwards while y grows
        // downwards, so with a canvas 300 high and cells 20 high the first row's centre is at 290.
        const QPoint firstCell(int(layout.width / 2), int(canvas.height() - layout.height / 2));
        // Grabbed before any tab is clicked, so this also checks that the premium is the layer
        // shown at first. Widget coordinates serve directly as pixel positions, which presumes a
        // device pixel ratio of 1.
        const QImage premium = map->grab().toImage();
        const double premiumScale =
            ComparativeSurfaceGeometry::normaliser(surface.earlyExercisePremiumGrid);
        QVERIFY(near(premium.pixelColor(firstCell),
                     ramp(SurfaceLayerMode::earlyExercisePremium,
                          surface.earlyExercisePremiumGrid[0][0] / premiumScale)));

        clickTab(view.findChild<ConsoleSegmentedTabStrip*>(QStringLiteral("surfaceLayerPicker")),
                 QStringLiteral("European BSM Value"));
        QCOMPARE(map->layerMode(), SurfaceLayerMode::european);
        const QImage european = map->grab().toImage();
        const double europeanScale =
            ComparativeSurfaceGeometry::normaliser(surface.europeanValueGrid);
        QVERIFY(near(
            european.pixelColor(firstCell),
            ramp(SurfaceLayerMode::european, surface.europeanValueGrid[0][0] / europeanScale)));

        // The white boundary passes through its mapped points: its 2-point anti-aliased stroke
        // covers a whole pixel next to each, wherever the point falls inside its pixel.
        const QList<QPointF> curve = ComparativeSurfaceGeometry::boundaryPath(surface, canvas);
        // Guards the index below, which takes the middle point of the curve.
        QVERIFY(!curve.isEmpty());
        const QPoint onCurve = curve[curve.size() / 2].toPoint();
        bool white = false;
        // Looks at the rounded point and its eight neighbours. The comparison is with exact white,
        // not near(), because partly covered pixels at the edge of the stroke are blends.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                white = white || european.pixelColor(onCurve + QPoint(dx, dy)) == Qt::white;
        QVERIFY2(white, qPrintable(QStringLiteral("no white pixel around (%1, %2)")
                                       .arg(onCurve.x())
                                       .arg(onCurve.y())));

        QCOMPARE(labelText(view, QStringLiteral("comparativeSurfaceReadout")),
                 ComparativeSurfaceGeometry::hint());
        QTest::mouseMove(map, firstCell);
        // The simulated move may reach the widget only once events are processed, so the test
        // waits for a hovered cell before dereferencing it.
        QTRY_VERIFY(map->hoverCell().has_value());
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // argument.
        QCOMPARE(*map->hoverCell(), (ComparativeSurfaceGeometry::Cell{0, 0}));
        QCOMPARE(labelText(view, QStringLiteral("comparativeSurfaceReadout")),
                 *ComparativeSurfaceGeometry::readout(surface, {0, 0}));
        // Sent straight to the widget, sendEvent delivers the event before it returns, so the
        // cleared cell and the restored hint can be checked without waiting.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(map, &leave);
        QVERIFY(!map->hoverCell());
        QCOMPARE(labelText(view, QStringLiteral("comparativeSurfaceReadout")),
                 ComparativeSurfaceGeometry::hint());
    }
};

// Supplies a main function with a QApplication, which widgets need. The generated moc source is
// included after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_ComparativeChartViews)
#include "tst_ComparativeChartViews.moc"
