/*
 * Checks the functions that turn comparative valuation DTOs into what the charts show: sweep
 * lines, ladder rows, decomposition cards, and the surface's colours, cells and readout. Points,
 * ladders and plain surfaces are built by hand with figures chosen to tell one field from another;
 * the exhibit's surface is decoded from the compiled-in JSON where real grids matter. Each slot
 * passes its DTO straight to the function under test and compares the returned value, so no chart
 * is drawn. The slots share only the builders in the unnamed namespace and keep no state between
 * them.
 */
#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeSurfaceGeometry.h"
#include "ComparativeValuation/ConvergenceLadderSeries.h"
#include "ComparativeValuation/EarlyExerciseDecompositionFigures.h"
#include "ComparativeValuation/SensitivityExplorerSeries.h"

#include <QtTest>

using namespace SensitivityExplorerSeries;
using Figures = QList<QPointF>;
using Metric = SensitivityMetricSelection;
namespace Surface = ComparativeSurfaceGeometry;
namespace Decomposition = EarlyExerciseDecompositionFigures;

// Lets a whole point travel through a QTest data column, which stores its values by metatype. The
// macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(SensitivityPointDTO)

namespace {

// The arguments go into the snapshot by position. All five are doubles, so two swapped ones would
// still compile; only the distinct values used by the callers would show it.
GreeksSnapshotDTO greeks(double delta, double gamma, double theta, double vega, double rho)
{
    return {delta, gamma, theta, vega, rho};
}

// A point with every field: European Greeks 1…5, lattice Greeks 10…50.
SensitivityPointDTO fullPoint()
{
    SensitivityPointDTO point;
    point.xValue = 80;
    point.intrinsicValue = 20;
    point.bsmEuropeanV2Value = 16.98;
    point.crrAmericanV1Value = 44.0;
    // Kept apart from the raw 44.0 so that a test can tell which of the two lattice values was
    // read.
    point.crrAmericanV1CvValue = 44.000511;
    point.americanFdV1Value = 20.0000001;
    // This is 20 − 16.98. A premium worked out again from the lattice value would be 44 − 16.98 =
    // 27.02, so the tests also show that the stored field is what gets read.
    point.earlyExercisePremium = 3.02;
    point.bsmEuropeanV2Greeks = greeks(1, 2, 3, 4, 5);
    point.crrAmericanV1Greeks = greeks(10, 20, 30, 40, 50);
    return point;
}

// A spot-price sweep around a current price of 80. The 200 is the figure that the footnote prints
// as its 200×200 mesh; the volatility series built further down leaves that field empty.
SensitivityAxisSeriesDTO series(const QList<SensitivityPointDTO>& points)
{
    return {QStringLiteral("underlying_price"),
            QStringLiteral("Underlying Spot Price"),
            QStringLiteral("USD/share"),
            80,
            200,
            points};
}

ComparativeSurfaceDTO exhibitSurface()
{
    // The decoded response is a temporary, but the surface is returned by value and so is copied
    // out before the response goes away. The exhibit must carry a surface, because it is
    // dereferenced without a check.
    return *ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
                ComparativeFixtures::exhibitBytes())
                .artifact.result.surface;
}

// A surface of 12 days and 21 prices whose grids all hold `value`.
ComparativeSurfaceDTO uniformSurface(double value)
{
    ComparativeSurfaceDTO surface;
    // Prices run 60, 62, … 100 and days 0, 30, … 330, both rising. Every grid is indexed by day
    // first and price second, so each of its 12 rows needs 21 values.
    for (int c = 0; c < 21; ++c)
        surface.underlyingPrices.append(60 + 2 * c);
    QList<double> row(21, value);
    for (int r = 0; r < 12; ++r) {
        surface.daysToExpiration.append(30 * r);
        surface.europeanValueGrid.append(row);
        surface.americanCrrValueGrid.append(row);
        surface.earlyExercisePremiumGrid.append(row);
    }
    return surface;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data is no test itself: it fills the table for the slot of the same
// name, which then runs once per row, so the two names must stay in step.
class tst_ComparativeChartSeries : public QObject
{
    Q_OBJECT

private slots:
    void tabsAndMetricsByRawValue();
    void extraction_data();
    void extraction();
    void linesLeaveOutMissingValues();
    void chosenSeriesAndTitles();
    void convergenceLadder();
    void decompositionCards_data();
    void decompositionCards();
    void cashPanel_data();
    void cashPanel();
    void boundarySkipsPointsWithoutASpot();
    void surfaceScaleAndColours_data();
    void surfaceScaleAndColours();
    void surfaceCellGeometryAndHover_data();
    void surfaceCellGeometryAndHover();
    void surfaceBoundaryCurve_data();
    void surfaceBoundaryCurve();
    void surfaceReadout();
};

void tst_ComparativeChartSeries::tabsAndMetricsByRawValue()
{
    QCOMPARE(ComparativeChartTabs::rawValue(ComparativeChartTab::surface),
             QStringLiteral("2D Value & Boundary"));
    QCOMPARE(ComparativeChartTabs::fromRawValue(QStringLiteral("Early-Exercise Bridge")),
             std::optional(ComparativeChartTab::decomposition));
    // The text has to be a tab's full raw value. Anything else gives an empty optional, not a
    // default tab.
    QVERIFY(!ComparativeChartTabs::fromRawValue(QStringLiteral("convergence")));
    // The model value, the early-exercise premium and the five Greeks.
    QCOMPARE(SensitivityMetricSelections::all().size(), 7);
    QCOMPARE(SensitivityMetricSelections::rawValue(Metric::vega),
             QStringLiteral("Vega (\u03bd/1%)"));
    QCOMPARE(SurfaceLayerModes::fromRawValue(QStringLiteral("American CRR Value")),
             std::optional(SurfaceLayerMode::american));
}

void tst_ComparativeChartSeries::extraction_data()
{
    QTest::addColumn<Metric>("metric");
    QTest::addColumn<SensitivityPointDTO>("point");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<std::optional<double>>("expected");

    const SensitivityPointDTO full = fullPoint();
    SensitivityPointDTO rawOnly = full;
    // Only the control-variate value goes; the raw 44.0 stays for the fallback to find.
    rawOnly.crrAmericanV1CvValue.reset();
    SensitivityPointDTO noLatticeGreeks = full;
    noLatticeGreeks.crrAmericanV1Greeks.reset();
    SensitivityPointDTO partialGreeks = full;
    // Here the snapshot exists but holds delta alone, whereas noLatticeGreeks has no snapshot at
    // all. Extraction must get through both kinds of absence and return nothing.
    partialGreeks.bsmEuropeanV2Greeks =
        GreeksSnapshotDTO{0.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Typed in full because a streamed value must have exactly the column's type: a bare
    // std::nullopt would not match std::optional<double>. The expected figures are wrapped in
    // std::optional for the same reason.
    const std::optional<double> none;

    QTest::newRow("American value through the control variate")
        << Metric::modelValue << full << "crr_american_v1" << std::optional(44.000511);
    QTest::newRow("American value falls back to the raw lattice")
        << Metric::modelValue << rawOnly << "crr_american_v1" << std::optional(44.0);
    QTest::newRow("European value")
        << Metric::modelValue << full << "bsm_european_v2" << std::optional(16.98);
    QTest::newRow("finite-difference value")
        << Metric::modelValue << full << "american_fd_v1" << std::optional(20.0000001);
    QTest::newRow("intrinsic value")
        << Metric::modelValue << full << "intrinsic" << std::optional(20.0);
    // The point does hold a premium of 3.02, but the key answers only under the premium metric.
    // The row after next checks the reverse, an engine key under that metric.
    QTest::newRow("premium key under the model value")
        << Metric::modelValue << full << "early_exercise_premium" << none;
    QTest::newRow("premium") << Metric::earlyExercisePremium << full << "early_exercise_premium"
                             << std::optional(3.02);
    QTest::newRow("premium of an engine")
        << Metric::earlyExercisePremium << full << "bsm_european_v2" << none;
    QTest::newRow("European delta")
        << Metric::delta << full << "bsm_european_v2" << std::optional(1.0);
    QTest::newRow("lattice gamma")
        << Metric::gamma << full << "crr_american_v1" << std::optional(20.0);
    QTest::newRow("lattice theta")
        << Metric::theta << full << "crr_american_v1" << std::optional(30.0);
    QTest::newRow("European vega")
        << Metric::vega << full << "bsm_european_v2" << std::optional(4.0);
    QTest::newRow("lattice rho") << Metric::rho << full << "crr_american_v1" << std::optional(50.0);
    QTest::newRow("delta without lattice Greeks")
        << Metric::delta << noLatticeGreeks << "crr_american_v1" << none;
    QTest::newRow("a Greek the snapshot leaves out")
        << Metric::gamma << partialGreeks << "bsm_european_v2" << none;
    // A point carries Greeks for the European and lattice engines only, so this engine has a value
    // but never a delta.
    QTest::newRow("Greeks of the finite-difference engine")
        << Metric::delta << full << "american_fd_v1" << none;
    // Engine keys are matched with their case.
    QTest::newRow("an engine key of another spelling")
        << Metric::modelValue << full << "CRR_AMERICAN_V1" << none;
}

void tst_ComparativeChartSeries::extraction()
{
    QFETCH(Metric, metric);
    QFETCH(SensitivityPointDTO, point);
    QFETCH(QString, engine);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(extract(metric, point, engine), expected);
}

void tst_ComparativeChartSeries::linesLeaveOutMissingValues()
{
    // The three points lie at x = 70, 80 and 90. The second lacks its lattice Greeks and
    // finite-difference value, the third its premium, so each gap should shorten just the line
    // that needs the missing field.
    SensitivityPointDTO first = fullPoint();
    first.xValue = 70;
    SensitivityPointDTO second = fullPoint();
    second.crrAmericanV1Greeks.reset(); // drops only its point of the American delta line
    second.americanFdV1Value.reset();
    SensitivityPointDTO third = fullPoint();
    third.xValue = 90;
    third.earlyExercisePremium.reset();
    const SensitivityAxisSeriesDTO sweep = series({first, second, third});

    const Lines delta = lines(sweep, Metric::delta);
    QCOMPARE(delta.european, (Figures{{70, 1}, {80, 1}, {90, 1}}));
    QCOMPARE(delta.american, (Figures{{70, 10}, {90, 10}}));
    // Delta has no counterpart among these three, so their lines stay empty although the points
    // hold the values.
    QVERIFY(delta.intrinsic.isEmpty() && delta.finiteDifferenceKnots.isEmpty() &&
            delta.premium.isEmpty());

    const Lines values = lines(sweep, Metric::modelValue);
    // Comes from the series' own current value, not from the first point, which is at 70.
    QCOMPARE(values.currentX, 80.0);
    QCOMPARE(values.intrinsic, (Figures{{70, 20}, {80, 20}, {90, 20}}));
    // The point at 80 is still here: losing its Greeks takes nothing from its value.
    QCOMPARE(values.american, (Figures{{70, 44.000511}, {80, 44.000511}, {90, 44.000511}}));
    QCOMPARE(values.finiteDifferenceKnots, (Figures{{70, 20.0000001}, {90, 20.0000001}}));

    // The premium metric draws its own line only.
    const Lines premium = lines(sweep, Metric::earlyExercisePremium);
    QCOMPARE(premium.premium, (Figures{{70, 3.02}, {80, 3.02}}));
    QVERIFY(premium.european.isEmpty() && premium.american.isEmpty() &&
            premium.intrinsic.isEmpty() && premium.finiteDifferenceKnots.isEmpty());

    // A sweep without points still reports where the current price is, with all five lines empty.
    QCOMPARE(lines(series({}), Metric::modelValue), (Lines{80, {}, {}, {}, {}, {}}));
}

void tst_ComparativeChartSeries::chosenSeriesAndTitles()
{
    SensitivitySweepsDTO sweeps;
    // With no axes there is nothing to fall back on, so callers must expect a null pointer.
    QCOMPARE(activeSeries(sweeps, QStringLiteral("underlying_price")), nullptr);
    SensitivityAxisSeriesDTO spot = series({});
    SensitivityAxisSeriesDTO vol{QStringLiteral("volatility"),
                                 QStringLiteral("Volatility (\u03c3)"),
                                 QStringLiteral("decimal"),
                                 0.2,
                                 std::nullopt,
                                 {}};
    // Volatility goes first so that finding the spot axis proves a search by key, while the
    // fallback below can only be the first entry.
    sweeps.axes = {vol, spot};
    QCOMPARE(activeSeries(sweeps, QStringLiteral("underlying_price"))->axis,
             QStringLiteral("underlying_price"));
    // No axis has this key, so the first one in the list is chosen.
    QCOMPARE(activeSeries(sweeps, QStringLiteral("dividend_yield"))->axis,
             QStringLiteral("volatility"));
    QCOMPARE(axisTabs(sweeps), (QList<AxisTab>{{"volatility", "Volatility (\u03c3)"},
                                               {"underlying_price", "Underlying Spot Price"}}));
    QCOMPARE(xAxisTitle(vol), QStringLiteral("Volatility (\u03c3) (decimal)"));
    // The footnote names the release the artifact names, and none where it names none.
    QCOMPARE(footnote(spot, QStringLiteral("1.29")),
             std::optional(QStringLiteral("Slate-violet markers denote QuantLib 1.29 "
                                          "american_fd_v1 cross-check knots at 200\u00d7200 "
                                          "sweep mesh.")));
    QCOMPARE(footnote(spot, std::nullopt),
             std::optional(QStringLiteral("Slate-violet markers denote QuantLib american_fd_v1 "
                                          "cross-check knots at 200\u00d7200 sweep mesh.")));
    // A release of blanks counts as no release, which avoids a gap in the sentence.
    QCOMPARE(footnote(spot, QStringLiteral(" ")), footnote(spot, std::nullopt));
    // The volatility series gets no footnote, even with a release to name.
    QVERIFY(!footnote(vol, QStringLiteral("1.29")));
}

void tst_ComparativeChartSeries::convergenceLadder()
{
    ConvergenceStudyDTO study;
    // The first four fields of a rung are the step count and the raw, control-variate and
    // Richardson values. Those four are all that the lattice lines below draw on.
    study.crrLadder = {{50, 20.1, 20.02, 20.0, -0.97, {}, {}, {}, {}},
                       {100, 20.05, 20.01, 20.0, -0.98, {}, {}, 0.05, 0.01}};
    // The second rung has unequal counts, 200 and 400, because an exchange of the two would not
    // show on a 100×100 mesh.
    study.fdLadder = {{100, 100, 20.00106558, -0.99945423, -0.00688844, std::nullopt},
                      {200, 400, 19.99995559, -1.0001167, 0.00092683, -0.0000123}};
    const ConvergenceLadderSeries::LatticeLines lattice =
        ConvergenceLadderSeries::latticeLines(study);
    QCOMPARE(lattice.raw, (Figures{{50, 20.1}, {100, 20.05}}));
    QCOMPARE(lattice.controlVariate, (Figures{{50, 20.02}, {100, 20.01}}));
    QCOMPARE(lattice.richardson, (Figures{{50, 20.0}, {100, 20.0}}));
    QCOMPARE(ConvergenceLadderSeries::latticeSteps(study), (QList<double>{50, 100}));
    // The value and the last column are rounded to six decimals, the two between to five:
    // 20.00106558 becomes 20.001066 and -0.00688844 becomes -0.00689. A missing last figure is
    // shown as a dash.
    QCOMPARE(ConvergenceLadderSeries::meshRows(study),
             (QList<ConvergenceLadderSeries::MeshRow>{
                 {"100\u00d7100", "20.001066", "-0.99945", "-0.00689", "\u2014"},
                 {"200\u00d7400", "19.999956", "-1.00012", "0.00093", "-0.000012"}}));
}

void tst_ComparativeChartSeries::decompositionCards_data()
{
    QTest::addColumn<std::optional<double>>("carry");
    QTest::addColumn<bool>("optimalNow");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("carryTone");
    QTest::addColumn<QString>("verdict");
    using Tone = Decomposition::Tone;
    // The four figures form a bridge: 20 − 3.01763798 = 16.98236202 is the European value, and
    // adding the premium of 3.01950755 gives the American 20.00186957.
    QTest::newRow("carry erodes the European value")
        << std::optional(-3.01763798) << false
        << QStringList{"20.0000", "-3.0176", "3.0195", "20.0019"} << int(Tone::crimson)
        << "Continuation Optimal";
    // Only the carry and the flag change from row to row, so here the cards no longer add up: each
    // shows its own field, and none is derived from the others.
    QTest::newRow("no carry") << std::optional(0.0) << true
                              << QStringList{"20.0000", "0.0000", "3.0195", "20.0019"}
                              << int(Tone::electricBlue) << "Immediate Exercise Optimal";
    // An absent carry is shown as a dash, not as zero, though both take the same neutral tone.
    QTest::newRow("carry absent") << std::optional<double>() << false
                                  << QStringList{"20.0000", "\u2014", "3.0195", "20.0019"}
                                  << int(Tone::electricBlue) << "Continuation Optimal";
}

void tst_ComparativeChartSeries::decompositionCards()
{
    QFETCH(std::optional<double>, carry);
    QFETCH(bool, optimalNow);
    QFETCH(QStringList, values);
    QFETCH(int, carryTone);
    QFETCH(QString, verdict);
    EarlyExerciseDecompositionDTO d;
    d.immediateIntrinsic = 20.0;
    d.europeanSignedCarry = carry;
    d.earlyExercisePremium = 3.01950755;
    d.americanValue = 20.00186957;
    d.earlyExerciseOptimalNow = optimalNow;
    d.hullRegimeClassification = QStringLiteral("positive_interest_carry_put_incentive");
    const QList<Decomposition::Card> cards = Decomposition::bridgeCards(d);
    QStringList shown;
    for (const auto& card : cards)
        shown.append(card.value);
    // Pins the order of the cards as well as their text: intrinsic, carry, premium, American
    // value.
    QCOMPARE(shown, values);
    QCOMPARE(cards[0].title, QStringLiteral("Immediate Intrinsic"));
    QCOMPARE(cards[1].title, QStringLiteral("European Signed Carry"));
    QCOMPARE(int(cards[1].tone), carryTone);
    QCOMPARE(cards[2].tone, Decomposition::Tone::slateViolet);
    QCOMPARE(cards[3].tone, Decomposition::Tone::emerald);
    // The verdict follows the flag. In the second row it is immediate exercise although the
    // American value, 20.0019, stands above the intrinsic 20.
    QCOMPARE(Decomposition::exerciseBadge(d).text, verdict);
    QCOMPARE(Decomposition::regimeBadge(d),
             (Decomposition::Badge{"positive_interest_carry_put_incentive",
                                   Decomposition::Tone::electricBlue}));
}

void tst_ComparativeChartSeries::cashPanel_data()
{
    QTest::addColumn<std::optional<double>>("pv");
    QTest::addColumn<std::optional<double>>("escrowed");
    QTest::addColumn<std::optional<double>>("black");
    QTest::addColumn<QStringList>("expected");
    // The present value of the dividends decides whether there is a panel at all: without it the
    // two references are dropped, even when present.
    QTest::newRow("no cash dividends, references present")
        << std::optional<double>() << std::optional(1.0) << std::optional(2.0) << QStringList();
    // The missing escrowed reference leaves out its line without a placeholder, and a negative
    // figure keeps its sign after the dollar sign.
    QTest::newRow("present value and a negative Black reference")
        << std::optional(1.2345) << std::optional<double>() << std::optional(-0.125)
        << QStringList{"PV(Cash Dividends): $1.2345", "Black's Call Approx: $-0.1250"};
    QTest::newRow("all three") << std::optional(0.5) << std::optional(4.0) << std::optional(4.25)
                               << QStringList{"PV(Cash Dividends): $0.5000",
                                              "Hull Escrowed BSM: $4.0000",
                                              "Black's Call Approx: $4.2500"};
}

void tst_ComparativeChartSeries::cashPanel()
{
    QFETCH(std::optional<double>, pv);
    QFETCH(std::optional<double>, escrowed);
    QFETCH(std::optional<double>, black);
    QFETCH(QStringList, expected);
    EarlyExerciseDecompositionDTO d;
    d.pvCashDividends = pv;
    d.hullEscrowedEuropeanReference = escrowed;
    d.blacksApproximationCallReference = black;
    QCOMPARE(Decomposition::cashPanel(d), expected);
}

void tst_ComparativeChartSeries::boundarySkipsPointsWithoutASpot()
{
    EarlyExerciseDecompositionDTO d;
    d.criticalExerciseBoundary = {{10, 95.0}, {20, std::nullopt}, {30, 90.0}};
    // The point at 20 days is dropped, not drawn at zero, so the line runs straight from 10 to 30
    // days.
    QCOMPARE(Decomposition::boundary(d), (Figures{{10, 95}, {30, 90}}));
    d.criticalExerciseBoundary = {{10, std::nullopt}};
    QVERIFY(Decomposition::boundary(d).isEmpty());
}

void tst_ComparativeChartSeries::surfaceScaleAndColours_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("layer");
    QTest::addColumn<double>("t");
    QTest::addColumn<Surface::Rgb>("colour");
    // With no positive value the scale is held at 0.000001, so the position is 0 / 0.000001 = 0
    // and not a division by zero.
    QTest::newRow("all zeros on the premium layer")
        << 0.0 << int(SurfaceLayerMode::earlyExercisePremium) << 0.0
        << Surface::Rgb{0.14, 0.18, 0.34};
    // Here −2 / 0.000001 would be far below the ramp; the position is clamped to 0, which gives
    // the same colour as zero.
    QTest::newRow("all negative on the premium layer")
        << -2.0 << int(SurfaceLayerMode::earlyExercisePremium) << 0.0
        << Surface::Rgb{0.14, 0.18, 0.34};
    QTest::newRow("the largest European value")
        << 16.98 << int(SurfaceLayerMode::european) << 1.0 << Surface::Rgb{0.28, 0.56, 0.84};
    QTest::newRow("the largest American value")
        << 3.0 << int(SurfaceLayerMode::american) << 1.0 << Surface::Rgb{0.22, 0.72, 0.46};
}

void tst_ComparativeChartSeries::surfaceScaleAndColours()
{
    QFETCH(double, value);
    QFETCH(int, layer);
    QFETCH(double, t);
    QFETCH(Surface::Rgb, colour);
    const ComparativeSurfaceDTO surface = uniformSurface(value);
    const auto mode = SurfaceLayerMode(layer);
    const double scale = Surface::normaliser(Surface::grid(surface, mode));
    QCOMPARE(scale, value > 0 ? value : 0.000001);
    QCOMPARE(Surface::rampPosition(value, scale), t);
    const Surface::Rgb rgb = Surface::rampColour(mode, t);
    // Colour components are compared within 1e-12 instead of exactly, and a failure prints all
    // three.
    QVERIFY2(std::abs(rgb.red - colour.red) < 1e-12 && std::abs(rgb.green - colour.green) < 1e-12 &&
                 std::abs(rgb.blue - colour.blue) < 1e-12,
             qPrintable(QStringLiteral("%1 %2 %3").arg(rgb.red).arg(rgb.green).arg(rgb.blue)));
    // A grid without rows gets a scale of 1, unlike a grid with no positive value, which gets the
    // small floor.
    QCOMPARE(Surface::normaliser({}), 1.0);
    // Each layer by its own maximum: the premium grid's scale is not the European one's.
    const ComparativeSurfaceDTO exhibit = exhibitSurface();
    QVERIFY(Surface::normaliser(exhibit.earlyExercisePremiumGrid) <
            Surface::normaliser(exhibit.europeanValueGrid));
}

void tst_ComparativeChartSeries::surfaceCellGeometryAndHover_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Canvas y grows downwards while rows count days upwards, so the row is (264 − y) / 22 rounded
    // down: y = 264 gives row 0.
    QTest::newRow("bottom-left corner") << QPointF(0, 264) << 0 << 0;
    // 630 / 30 = 21 is one past the last column and is held at 20; (264 − 100) / 22 = 7.45 gives
    // row 7.
    QTest::newRow("right edge") << QPointF(630, 100) << 7 << 20;
    // 264 / 22 = 12 is likewise held at row 11, and 45 / 30 = 1.5 falls in column 1.
    QTest::newRow("top edge") << QPointF(45, 0) << 11 << 1;
    QTest::newRow("inside the first day's row") << QPointF(75, 250) << 0 << 2;
    // A negative x is held at column 0 while the row is still read from y: (264 − 130) / 22 =
    // 6.09.
    QTest::newRow("left of the canvas") << QPointF(-12, 130) << 6 << 0;
}

void tst_ComparativeChartSeries::surfaceCellGeometryAndHover()
{
    QFETCH(QPointF, pointer);
    QFETCH(int, row);
    QFETCH(int, column);
    // Divides evenly into the uniform surface's 21 prices and 12 days: 630 / 21 = 30 and 264 / 12
    // = 22.
    const QSizeF canvas(630, 264);
    const ComparativeSurfaceDTO surface = uniformSurface(1);
    const Surface::Grid& grid = surface.europeanValueGrid;
    const Surface::Cells layout = Surface::cells(grid, canvas);
    QCOMPARE(layout.width, 30.0);
    QCOMPARE(layout.height, 22.0);
    // The first day and the first price: the bottom-left cell, overlapping its neighbours.
    QCOMPARE(Surface::cellRect(layout, 0, 0, canvas), QRectF(0, 242, 30.5, 22.5));
    // The last day's row starts at 264 − 12 · 22 = 0 and the last price's column at 20 · 30 = 600.
    // The extra half unit is added at the outer edge too.
    QCOMPARE(Surface::cellRect(layout, 11, 20, canvas), QRectF(600, 0, 30.5, 22.5));
    QCOMPARE(Surface::cellAt(grid, canvas, pointer), (Surface::Cell{row, column}));
    // An empty grid paints nothing, and the pointer still finds the cell (0, 0).
    QCOMPARE(Surface::cellAt({}, canvas, pointer), (Surface::Cell{0, 0}));
}

void tst_ComparativeChartSeries::surfaceBoundaryCurve_data()
{
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<QList<double>>("days");
    QTest::addColumn<QList<BoundaryPointDTO>>("boundary");
    QTest::addColumn<Figures>("expected");
    const QList<BoundaryPointDTO> curve{{0, 100.0}, {50, std::nullopt}, {100, 80.0}};
    // On the 500 by 200 canvas a spot of 100 lies at (100 − 60) / 50 · 500 = 400 and 80 at 200.
    // Day 0 is at the bottom, y = 200, and day 100 at the top.
    QTest::newRow("a missing spot joins its neighbours")
        << QList<double>{60, 110} << QList<double>{0, 100} << curve
        << Figures{{400, 200}, {200, 0}};
    // The path is scaled by the span from first to last price, so a span that is negative, or zero
    // as in the next row, yields no path.
    QTest::newRow("falling prices")
        << QList<double>{110, 60} << QList<double>{0, 100} << curve << Figures();
    QTest::newRow("a single price")
        << QList<double>{80} << QList<double>{0, 100} << curve << Figures();
    QTest::newRow("no days") << QList<double>{60, 110} << QList<double>{} << curve << Figures();
    QTest::newRow("no point with a spot")
        << QList<double>{60, 110} << QList<double>{0, 100}
        << QList<BoundaryPointDTO>{{10, std::nullopt}} << Figures();
}

void tst_ComparativeChartSeries::surfaceBoundaryCurve()
{
    QFETCH(QList<double>, prices);
    QFETCH(QList<double>, days);
    QFETCH(QList<BoundaryPointDTO>, boundary);
    QFETCH(Figures, expected);
    ComparativeSurfaceDTO surface;
    surface.underlyingPrices = prices;
    surface.daysToExpiration = days;
    surface.exerciseBoundaryCurve = boundary;
    QCOMPARE(Surface::boundaryPath(surface, QSizeF(500, 200)), expected);
}

void tst_ComparativeChartSeries::surfaceReadout()
{
    const ComparativeSurfaceDTO exhibit = exhibitSurface();
    // The contract's own cell lies inside the exercise region: worth its intrinsic value.
    const int spot = int(exhibit.underlyingPrices.indexOf(80.0));
    // Row 11 is the exhibit's longest horizon. The three figures agree with one another: 20.0000 −
    // 16.9824 = 3.0176.
    QCOMPARE(Surface::readout(exhibit, {11, spot}),
             std::optional(QStringLiteral("Spot $80.00 \u00b7 365.0 DTE \u00b7 European 16.9824 "
                                          "\u00b7 American 20.0000 \u00b7 EEP 3.0176")));
    QCOMPARE(Surface::engineNote(exhibit),
             QStringLiteral("Engines: bsm_european_v2 vs crr_american_v1 (CRR 150 steps)"));

    // A grid with more rows than days, or a row shorter than the prices: the hint, never a read
    // past the end.
    ComparativeSurfaceDTO ragged = exhibit;
    ragged.europeanValueGrid.append(QList<double>(21, 1.0));
    // Row 3 of the American grid now ends after column 1, so column 5 must be refused and column 1
    // still read: the bounds are checked for the cell asked for, not for the grid as a whole.
    ragged.americanCrrValueGrid[3] = {1.0, 2.0};
    QVERIFY(!Surface::readout(ragged, {12, 0}));
    QVERIFY(!Surface::readout(ragged, {3, 5}));
    QVERIFY(Surface::readout(ragged, {3, 1}));
    QVERIFY(!Surface::readout(ComparativeSurfaceDTO{}, {0, 0}));
    QVERIFY(Surface::hint().startsWith(QStringLiteral("Hover surface to inspect")));
}

// Runs the slots under a QCoreApplication, so no display is needed; the geometry types used here,
// such as QPointF and QRectF, belong to Qt Core. The class is declared in this .cpp, which is why
// the moc output is included after it.
QTEST_GUILESS_MAIN(tst_ComparativeChartSeries)
#include "tst_ComparativeChartSeries.moc"
