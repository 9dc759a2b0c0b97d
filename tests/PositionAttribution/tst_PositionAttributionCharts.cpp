/*
 * Checks the values behind a position's profit-and-loss charts and its entry sheets by calling
 * plain functions with fixed input and comparing what they return, without opening a window. Many
 * checks come in pairs: Qt Test runs the slot ending in _data first to fill a table, then runs the
 * slot it is named after once per row, and that slot fetches the columns by name. Chart checks
 * mostly build their own components and history points through small helpers, while the curve
 * check borrows a bundled preset's report. Sheet checks follow a number from its text to the
 * stored value and back, to the last bit where that matters. The slots share no data; the one
 * global thing touched, the default locale, is put back by the slot that changes it.
 */
#include "Platform/NumberFormat.h"
#include "PositionAttribution/BundledPresetAttributionClient.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionNumberText.h"
#include "PositionAttribution/PositionSheetInput.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

// What the laboratory's screen shows, as data: number texts, the waterfall's bars, colours,
// focus and clicks, the history and curve series, the matrix cells, the Mendro badge, the
// export file name and how the sheets read their fields.
using namespace PositionAttributionCharts;

namespace {

// Stands in the data tables for "absent" or "refused", since a column of doubles cannot hold an
// empty optional. NaN is unequal even to itself, so the slots must test for it with std::isnan and
// not with ==.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Doubles compared to the last bit (QCOMPARE forgives a difference in the last digits), with
// their shortest texts in the message.
#define QCOMPARE_EXACTLY(actual, expected)                                                         \
    QVERIFY2((actual) == (expected),                                                               \
             qPrintable(NumberFormat::shortest(actual) + QStringLiteral(" against ") +             \
                        NumberFormat::shortest(expected)))

// The label is the key with its first letter raised ("delta" gives "Delta"), and the end is worked
// out from the start, so a bar cannot contradict its own amount: -20 starting at 120 ends at 100.
// A caller that wants a different label has to overwrite it afterwards.
WaterfallComponent component(const QString& key, double dollars, double start,
                             std::optional<double> pct = std::nullopt)
{
    return {key, key.left(1).toUpper() + key.mid(1), dollars, start, start + dollars, pct};
}

// The id "t0" gives the label "T0". An empty optional leaves that value absent, which differs from
// a value of zero, and the Greeks stay unset until a test fills them in.
ValuationHistoryPoint historyPoint(const QString& id, std::optional<double> modeled,
                                   std::optional<double> midpoint, std::optional<double> natural)
{
    ValuationHistoryPoint point;
    point.checkpointId = id;
    point.label = id.toUpper();
    point.modeledValueDollars = modeled;
    point.observedMidpointValueDollars = midpoint;
    point.observedNaturalValueDollars = natural;
    return point;
}

// Sets just the origin, model and method, the three strings the badge rows vary, and leaves the
// rest of the point at its defaults.
ValuationHistoryPoint mendroPoint(const QString& origin, const QString& model,
                                  const QString& method)
{
    ValuationHistoryPoint point;
    point.volatilityOrigin = origin;
    ForecastEvidence evidence;
    evidence.modelId = model;
    evidence.method = method;
    point.mendroEvidence = evidence;
    return point;
}

} // namespace

// The declarations let table columns carry these types from a _data slot to QFETCH. The macro has
// to stand outside any namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(ColorRole)
Q_DECLARE_METATYPE(WaterfallBar)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<ValuationHistoryPoint>)

class tst_PositionAttributionCharts : public QObject
{
    Q_OBJECT

private slots:
    // The column names and types here must match the QFETCH lines of compactDollars(): a mismatch
    // shows when the test runs, not when it compiles.
    void compactDollars_data()
    {
        QTest::addColumn<double>("dollars");
        QTest::addColumn<QString>("text");
        // An amount that rounds to $0 reads as zero does, without a sign: never "-$0" or "+$0".
        QTest::newRow("zero") << 0.0 << "$0";
        QTest::newRow("small loss rounds to zero") << -0.4 << "$0";
        QTest::newRow("small gain rounds to zero") << 0.4 << "$0";
        QTest::newRow("negative zero") << -0.0 << "$0";
        // The sign returns as soon as the rounded amount is no longer zero: 0.6 rounds to 1, while
        // 0.4 above rounds to 0 and loses its sign.
        QTest::newRow("loss of half a dollar rounds to a dollar") << -0.6 << "-$1";
        QTest::newRow("just under a thousand") << 999.4 << "+$999";
        // The unit is chosen from the amount before rounding: 999.6 is below 1000, so it stays in
        // plain dollars and then rounds to $1000 rather than becoming $1.0k.
        QTest::newRow("rounds up but stays plain") << 999.6 << "+$1000";
        QTest::newRow("a thousand") << 1000.0 << "+$1.0k";
        QTest::newRow("loss in thousands") << -1500.0 << "-$1.5k";
        QTest::newRow("delta chip") << 1520.0 << "+$1.5k";
        // Thousands are the largest unit, so a million is 1000.0k.
        QTest::newRow("no larger unit") << 1e6 << "+$1000.0k";
        // 1250 / 1000 is 1.25, which a double holds exactly, so one decimal is a true tie and goes
        // to the even digit: 1.2, not 1.3.
        QTest::newRow("printf tie to even") << 1250.0 << "+$1.2k";
        QTest::newRow("not a number") << notANumber << "-$nan";
    }

    void compactDollars()
    {
        QFETCH(double, dollars);
        QFETCH(QString, text);
        QCOMPARE(formatCompactUSD(dollars), text);
    }

    void signedDollarTexts_data()
    {
        QTest::addColumn<double>("dollars");
        QTest::addColumn<QString>("text");
        QTest::newRow("gain") << 1234.5 << "+$1234.50";
        QTest::newRow("loss rounds") << -7.126 << "-$7.13";
        QTest::newRow("zero") << 0.0 << "$0.00";
        QTest::newRow("negative zero") << -0.0 << "$0.00";
        // The sign follows the rounded text, not the stored amount: -0.004 rounds to 0.00 and has
        // none, while -0.006 in the next row rounds to 0.01 and keeps it.
        QTest::newRow("tiny loss reads as zero") << -0.004 << "$0.00";
        QTest::newRow("smallest loss shown") << -0.006 << "-$0.01";
        QTest::newRow("no digit grouping") << 1234567.891 << "+$1234567.89";
        // 0.125 is exact in binary, so two decimals are a real tie, settled towards the even digit
        // 2. A formatter that rounds halves up would give +$0.13.
        QTest::newRow("printf tie to even") << 0.125 << "+$0.12";
    }

    void signedDollarTexts()
    {
        QFETCH(double, dollars);
        QFETCH(QString, text);
        QCOMPARE(signedDollars(dollars), text);
    }

    // Greeks always take three decimals here and a plus when positive; a missing one becomes a
    // word, so it cannot be mistaken for a Greek of zero.
    void greekTexts()
    {
        QCOMPARE(greekValue(0.5), QStringLiteral("+0.500"));
        QCOMPARE(greekValue(-12), QStringLiteral("-12.000"));
        QCOMPARE(greekValue(std::nullopt), QStringLiteral("Unavailable"));
    }

    void waterfallBarsCloseWithTheTotals()
    {
        // The residual starts at 120, where delta ends, and its -20 brings it down to 100, the
        // modeled total passed in below.
        const QList<WaterfallComponent> components{component("delta", 120, 0, 7.25),
                                                   component("residual", -20, 120, -3)};
        // Without an observed value the list is the two components followed by the modeled total,
        // three bars in all.
        QList<WaterfallBar> bars = waterfallBars(components, 100, std::nullopt);
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars[0], (WaterfallBar{"delta", "Delta", 0, 120, 120, 7.25, false, false}));
        QCOMPARE(bars[2], (WaterfallBar{modeledTotalId, "Modeled P/L", 0, 100, 100, std::nullopt,
                                        true, false}));
        // The modeled total is there even with no components, and an observed value adds one more
        // bar after it. Both totals start from 0 instead of from where the previous bar ended.
        bars = waterfallBars({}, -50, 75.5);
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars[1], (WaterfallBar{observedTotalId, "Observed Net", 0, 75.5, 75.5,
                                        std::nullopt, true, true}));
        // The total passed in is 0 here, yet the share is still 7.25: it comes from the
        // component's own percentage and is not divided out again.
        QCOMPARE(shareOfInitialText(waterfallBars(components, 0, {})[0]),
                 QStringLiteral("(+7.25% of |V\u2080|)"));
        QCOMPARE(shareOfInitialText(waterfallBars(components, 0, {})[1]),
                 QStringLiteral("(-3.00% of |V\u2080|)"));
        QCOMPARE(shareOfInitialText(bars[0]), QString()); // totals never show a share
    }

    void barColours_data()
    {
        QTest::addColumn<WaterfallBar>("bar");
        QTest::addColumn<ColorRole>("role");
        // The amount is a loss on purpose: if the sign were looked at before the observed flag,
        // this bar would take a loss colour.
        QTest::newRow("observed whatever its sign")
            << WaterfallBar{observedTotalId, "Observed Net", 0, -5, -5, {}, true, true}
            << ColorRole::slateViolet;
        QTest::newRow("modeled gain")
            << WaterfallBar{modeledTotalId, "Modeled P/L", 0, 5, 5, {}, true, false}
            << ColorRole::electricBlue;
        QTest::newRow("modeled loss")
            << WaterfallBar{modeledTotalId, "Modeled P/L", 0, -5, -5, {}, true, false}
            << ColorRole::violetSoft;
        // Both flags are false, as in the rho and theta rows, so the residual is told apart by its
        // name alone. Its gain of 9 would otherwise make it emerald.
        QTest::newRow("residual whatever its sign")
            << WaterfallBar{"residual", "Residual", 0, 9, 9, {}, false, false}
            << ColorRole::tertiaryInk;
        // Zero falls on the gain side of the boundary, so a component that contributed nothing is
        // emerald, not crimson.
        QTest::newRow("zero is a gain")
            << WaterfallBar{"rho", "Rho", 0, 0, 0, {}, false, false} << ColorRole::emerald;
        QTest::newRow("loss") << WaterfallBar{"theta", "Theta", 0, -1, -1, {}, false, false}
                              << ColorRole::crimson;
    }

    void barColours()
    {
        QFETCH(WaterfallBar, bar);
        QFETCH(ColorRole, role);
        QCOMPARE(barColorRole(bar), role);
    }

    void focusOpacityAndClicks()
    {
        // With both totals given the bars are delta, gamma, modeled total and observed total, at
        // indexes 0 to 3; the checks below rely on that order.
        QList<WaterfallComponent> components{component("delta", 10, 0), component("gamma", 5, 10)};
        // The ids still differ, so this shows that a selection is matched by label and not by id.
        components[1].label = QStringLiteral("Delta"); // two bars with one label
        const QList<WaterfallBar> bars = waterfallBars(components, 15, 20);
        // Nothing selected, or a stale label: the modeled total, not the observed bar.
        QCOMPARE(focusedBar(bars, std::nullopt)->id, modeledTotalId);
        QCOMPARE(focusedBar(bars, QStringLiteral("Vega"))->id, modeledTotalId);
        // A stale label treats focus and opacity differently: focus falls back to the modeled
        // total, but a bar whose label does not match is still dimmed to 0.45.
        QCOMPARE(barOpacity(bars[0], QStringLiteral("Vega")), 0.45);
        // Bars sharing a label light up together; the header names the first.
        QCOMPARE(focusedBar(bars, QStringLiteral("Delta"))->id, QStringLiteral("delta"));
        QCOMPARE(barOpacity(bars[1], QStringLiteral("Delta")), 1.0);
        QCOMPARE(barOpacity(bars[2], QStringLiteral("Delta")), 0.45);
        // With no selection at all nothing is dimmed, unlike with a selection that matches no bar.
        QCOMPARE(barOpacity(bars[2], std::nullopt), 1.0);

        // Arguments are the current selection, then the label under the click. Clicking the
        // selected label clears it, clicking another replaces it, and a click that hits no label
        // leaves it alone.
        const std::optional<QString> delta = QStringLiteral("Delta");
        QCOMPARE(selectionAfterClick(std::nullopt, delta), delta);
        QCOMPARE(selectionAfterClick(delta, delta), std::nullopt);
        QCOMPARE(selectionAfterClick(delta, QStringLiteral("Gamma")),
                 std::optional(QStringLiteral("Gamma")));
        QCOMPARE(selectionAfterClick(delta, std::nullopt), delta); // outside every band
    }

    void historySeries()
    {
        // The gaps are deliberate: t0 lacks the natural value, and t1 has nothing else. Six
        // possible values therefore give three points, because a missing value adds no point
        // instead of one at zero.
        const QList<ValuationHistoryPoint> history{
            historyPoint("t0", 100, 101, std::nullopt),
            historyPoint("t1", std::nullopt, std::nullopt, 99)};
        const QList<SeriesPoint> values = valueSeries(history);
        // Order matters in this comparison: checkpoint by checkpoint, and within one modeled
        // before midpoint. The suffix on the id keeps points of one checkpoint apart.
        QCOMPARE(values, (QList<SeriesPoint>{{"t0_mod", "T0", "Modeled Value", 100},
                                             {"t0_mid", "T0", "Observed Midpoint", 101},
                                             {"t1_nat", "T1", "Observed Natural", 99}}));
        // These points hold values but no Greeks, so the Greek series has to be empty.
        QVERIFY(greekSeries(history).isEmpty());
        // A copy of t0 that still has its dollar values, so the comparison also shows that those
        // do not leak into the Greek series.
        ValuationHistoryPoint greeks = history[0];
        greeks.netDelta = 0.5;
        greeks.netGamma = 0.1; // never plotted
        greeks.netThetaPerDay = -3;
        greeks.netRhoPerRatePt = 2; // never plotted
        QCOMPARE(greekSeries({greeks}),
                 (QList<SeriesPoint>{{"t0_d", "T0", "Net Delta ($/$)", 0.5},
                                     {"t0_t", "T0", "Net Theta ($/day)", -3}}));
    }

    void methodNamesAndErrorTones()
    {
        QCOMPARE(shortMethodName(QStringLiteral("second_order_standard")),
                 QStringLiteral("2nd-Order (+\u0393)"));
        // A method without a short name is returned as it came, so an unfamiliar one still shows
        // something.
        QCOMPARE(shortMethodName(QStringLiteral("monte_carlo")), QStringLiteral("monte_carlo"));
        // The tone changes at a size of 0.01, with the boundary itself on the violet side. Each
        // value is tried with both signs because only the size of the error counts.
        QCOMPARE(approximationErrorRole(0.0099), ColorRole::secondaryInk);
        QCOMPARE(approximationErrorRole(-0.0099), ColorRole::secondaryInk);
        QCOMPARE(approximationErrorRole(0.01), ColorRole::violetSoft);
        QCOMPARE(approximationErrorRole(-0.01), ColorRole::violetSoft);
    }

    void curveSeriesOfEachAxis()
    {
        // The report is copied out because the client and its list of presets are temporaries that
        // end with this statement. The dereference needs the first preset to carry a scenario
        // report.
        const ScenarioAnalysisReport report =
            *BundledPresetAttributionClient().loadPresets().first().scenarioReport;
        for (CurveAxis axis : {CurveAxis::spot, CurveAxis::vol, CurveAxis::time, CurveAxis::rate}) {
            const QList<CurvePoint> points = curveSeries(report, axis);
            QVERIFY(!points.isEmpty());
            // Each sample of a curve gives three points, one per pricing method, so a count that
            // does not divide by three means a method was skipped for some sample.
            QCOMPARE(points.size() % 3, 0);
        }
        const QList<CurvePoint> spot = curveSeries(report, CurveAxis::spot);
        const SensitivityPoint& first = report.spotCurve.first();
        // The first three points belong to one sample: full repricing, then the second-order and
        // the first-order estimate. The id carries the shift of -20, while x is the parameter
        // value that results from it.
        QCOMPARE(spot[0], (CurvePoint{"rep_-20.0", first.parameterValue, "Full Repricing",
                                      first.repricedPnlDollars}));
        QCOMPARE(spot[1].series, QStringLiteral("2nd-Order Taylor"));
        QCOMPARE(spot[1].y, first.secondOrderPnlDollars);
        QCOMPARE(spot[2].id, QStringLiteral("1st_-20.0"));
        ScenarioAnalysisReport fractional = report;
        // The id comes from the second field, the shift of 0.05, and not from the level 4.05. It
        // keeps both decimals, although a whole shift such as -20 is written with one.
        fractional.rateCurve = {SensitivityPoint{4.05, 0.05, 0, 0, 0, 0, 0, 0}};
        QCOMPARE(curveSeries(fractional, CurveAxis::rate).first().id, QStringLiteral("rep_0.05"));
        // An axis without samples must give an empty list, not a failure.
        fractional.rateCurve.clear();
        QVERIFY(curveSeries(fractional, CurveAxis::rate).isEmpty());
    }

    void matrixCells_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<ColorRole>("fill");
        QTest::addColumn<double>("opacity");
        // The tint still tells a small gain from a small loss; the text shows no negative zero.
        QTest::newRow("near zero") << 0.0000005 << "$0" << ColorRole::surfaceElevated << 1.0;
        // Same text as the row above but a different fill: 0.4 is enough for a tint, while
        // 0.0000005 counts as zero and gets the neutral surface at full opacity. The tint stays at
        // 0.2 for 1500 too, so it shows the sign and not the size.
        QTest::newRow("small gain") << 0.4 << "$0" << ColorRole::emerald << 0.2;
        QTest::newRow("small loss") << -0.4 << "$0" << ColorRole::crimson << 0.2;
        QTest::newRow("thousands") << 1500.0 << "+$1.5k" << ColorRole::emerald << 0.2;
        QTest::newRow("large loss") << -999.4 << "-$999" << ColorRole::crimson << 0.2;
    }

    void matrixCells()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(ColorRole, fill);
        QFETCH(double, opacity);
        ScenarioCell cell;
        cell.modeledPnlDollars = value;
        // A decoy: had the P/L metric read this field, the text would be +$12.3k, which no row
        // expects.
        cell.residualDollars = 12345;
        const MatrixCell shown = matrixCell(cell, MatrixMetric::pnl);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.fill, fill);
        QCOMPARE(shown.fillOpacity, opacity);
        // The other metric reads the other field only.
        std::swap(cell.modeledPnlDollars, cell.residualDollars);
        // After the swap the row's value sits in the residual and the decoy in the P/L, so the
        // same expected text now proves the other choice of field.
        QCOMPARE(matrixCell(cell, MatrixMetric::residual).text, text);
    }

    void matrixHeaders()
    {
        QCOMPARE(matrixColumnHeader(102.345), QStringLiteral("$102.3"));
        ScenarioAnalysisReport report;
        // Two shifts make rows 0 and 1 valid. Row 2 lies one past the end and has to give an empty
        // header instead of reading outside the list.
        report.volShiftGridPts = {-5, 0};
        QCOMPARE(matrixRowHeader(report, 0), QStringLiteral("-5 pts"));
        QCOMPARE(matrixRowHeader(report, 1), QStringLiteral("0 pts")); // zero has no sign
        QCOMPARE(matrixRowHeader(report, 2), QString());               // a row without a shift
    }

    void mendroBadges_data()
    {
        QTest::addColumn<QList<ValuationHistoryPoint>>("history");
        QTest::addColumn<std::optional<QString>>("badge");
        // This point meets every condition for a badge. The rows below change one thing at a time,
        // so a missing badge can be put down to that one change.
        const ValuationHistoryPoint garch =
            mendroPoint("inferred_mendro", "daily_variance_v1", "garch_t8");
        const ValuationHistoryPoint yangZhang =
            mendroPoint("inferred_mendro", "daily_variance_v1", "yang_zhang");
        // Copied from the qualifying point with only the evidence removed; its origin alone must
        // not earn a badge.
        ValuationHistoryPoint withoutEvidence = garch;
        withoutEvidence.mendroEvidence.reset();
        // Both points qualify, so the order of the history decides and the later GARCH point is
        // not used.
        QTest::newRow("first counting point wins")
            << QList{yangZhang, garch}
            << std::optional(QStringLiteral("Mendro \u00b7 Yang\u2013Zhang"));
        // A point whose method has no display name does not end the search: the next point is
        // still looked at.
        QTest::newRow("unknown method passes on")
            << QList{mendroPoint("inferred_mendro", "daily_variance_v1", "ewma"), garch}
            << std::optional(QStringLiteral("Mendro \u00b7 Student-t GARCH"));
        QTest::newRow("other model")
            << QList{mendroPoint("inferred_mendro", "v2", "garch_t8")} << std::optional<QString>();
        QTest::newRow("other origin")
            << QList{mendroPoint("observed_implied", "daily_variance_v1", "garch_t8")}
            << std::optional<QString>();
        QTest::newRow("no evidence") << QList{withoutEvidence} << std::optional<QString>();
    }

    void mendroBadges()
    {
        QFETCH(QList<ValuationHistoryPoint>, history);
        QFETCH(std::optional<QString>, badge);
        PositionEvolutionReport report;
        report.valuationHistory = history;
        QCOMPARE(mendroBadge(report), badge);
        // With no report at all there is no badge either, just as with a report in which no point
        // qualifies.
        QCOMPARE(mendroBadge(std::nullopt), std::optional<QString>());
    }

    void exportFileNames_data()
    {
        QTest::addColumn<QString>("positionId");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "nvda-bull-call-spread-2026-11"
                               << "nvda-bull-call-spread-2026-11.md";
        // Separators and these dots are removed, not replaced, so the parts run together into a
        // single name without any directory. The hyphens in the row above are kept.
        QTest::newRow("path separators") << "../../etc/passwd"
                                         << "etcpasswd.md";
        QTest::newRow("spaces and quotes") << "My \"Spread\" #1"
                                           << "MySpread1.md";
        QTest::newRow("leading dots") << "..hidden"
                                      << "hidden.md";
        // When no character survives, a fixed name takes over, so the file is not left with just
        // an extension.
        QTest::newRow("nothing usable") << "/\\:*?"
                                        << "position.md";
        // Only the plain t remains: accented letters are dropped and are not turned into their
        // unaccented forms.
        QTest::newRow("letters of other scripts") << "\u00e9t\u00e9"
                                                  << "t.md";
    }

    void exportFileNames()
    {
        QFETCH(QString, positionId);
        QFETCH(QString, name);
        QCOMPARE(exportFileName(positionId, QStringLiteral("md")), name);
    }

    void sheetFields_data()
    {
        // Each text is read twice, with 99 as the fallback for a real and 7 for an integer. A row
        // that expects 99 or 7 is therefore a text that reader did not accept.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("real");
        QTest::addColumn<qint64>("integer");
        QTest::newRow("decimal") << "102.75" << 102.75 << qint64(7);
        QTest::newRow("whole") << "250" << 250.0 << qint64(250);
        QTest::newRow("signed") << "-3" << -3.0 << qint64(-3);
        QTest::newRow("plus sign") << "+2" << 2.0 << qint64(2);
        // The integer reader does not cut 2.5 down to 2; a text that is not a whole number gives
        // the fallback.
        QTest::newRow("fraction is no integer") << "2.5" << 2.5 << qint64(7);
        QTest::newRow("empty") << "" << 99.0 << qint64(7);
        QTest::newRow("comma") << "1,5" << 99.0 << qint64(7);
        // Blanks around a number are ignored, but one inside it, as in the next row, makes the
        // text unreadable, so 1 000 does not become 1 or 1000.
        QTest::newRow("surrounding space") << " 5 " << 5.0 << qint64(5);
        QTest::newRow("blank inside") << "1 000" << 99.0 << qint64(7);
        QTest::newRow("letters") << "abc" << 99.0 << qint64(7);
        QTest::newRow("infinity") << "inf" << 99.0 << qint64(7);
        // This is 2^63, one more than the largest qint64. The real reader takes it, since a double
        // holds this power of two exactly, but the integer reader must fall back and not wrap
        // around.
        QTest::newRow("overflowing integer")
            << "9223372036854775808" << 9223372036854775808.0 << qint64(7);
        // -2^63 would fit a qint64, so the fallback here is due to the limit on exact whole
        // numbers in a double, and not to overflow. The twelve-digit count in the next row is well
        // inside that limit.
        QTest::newRow("count beyond what a double holds exactly")
            << "-9223372036854775808" << -9223372036854775808.0 << qint64(7);
        QTest::newRow("large count") << "123456789012" << 123456789012.0 << qint64(123456789012);
    }

    void sheetFields()
    {
        QFETCH(QString, text);
        QFETCH(double, real);
        QFETCH(qint64, integer);
        QCOMPARE(PositionSheetInput::readReal(text, 99), real);
        QCOMPARE(PositionSheetInput::readInteger(text, 7), integer);
    }

    // The checkpoint sheet opens on the last checkpoint with every decimal it holds, in the
    // user's locale, and keeps the values themselves to send back unchanged.
    void checkpointSheetOpensWithTheLastCheckpoint_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QList<double>>("last"); // spot, volatility, rate, dividend; NaN: absent
        QTest::addColumn<QStringList>("texts");  // spot, volatility %, rate %, dividend %
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("no checkpoint: the fallbacks")
            << "en_US" << QList<double>() << QStringList{"100.00", "30.0", "4.00", "0.00"}
            << QList<double>{100, 0.30, 0.04, 0};
        // Each field falls back on its own: spot and dividend take their defaults while volatility
        // and rate come from the checkpoint.
        QTest::newRow("values missing: their fallbacks")
            << "en_US" << QList<double>{notANumber, 0.3512, 0.0425, notANumber}
            << QStringList{"100.00", "35.12", "4.25", "0.00"}
            << QList<double>{100, 0.3512, 0.0425, 0};
        // The SPY exhibit's last checkpoint: 0.140277 × 100 is 14.027700000000001.
        QTest::newRow("SPY's last checkpoint in de_DE")
            << "de_DE" << QList<double>{550.43, 0.140277, 0.0405, 0.012}
            << QStringList{"550,43", "14,0277", "4,05", "1,20"}
            << QList<double>{550.43, 0.140277, 0.0405, 0.012};
        // The usual two decimals are a minimum and not a rounding: 187.555 must not open as 187.56
        // or 187.55.
        QTest::newRow("a spot with three decimals")
            << "en_US" << QList<double>{187.555, 0.3, 0.04, 0}
            << QStringList{"187.555", "30.0", "4.00", "0.00"}
            << QList<double>{187.555, 0.3, 0.04, 0};
        // 0.1 + 0.2 is 0.30000000000000004 as a double. The text hides the tail, yet the value
        // expected back keeps it, so text and value have to be carried separately.
        QTest::newRow("binary noise beyond ten decimals does not show")
            << "en_US" << QList<double>{100, 0.1 + 0.2, 0.04, 0}
            << QStringList{"100.00", "30.0", "4.00", "0.00"}
            << QList<double>{100, 0.1 + 0.2, 0.04, 0};
    }

    void checkpointSheetOpensWithTheLastCheckpoint()
    {
        QFETCH(QString, locale);
        QFETCH(QList<double>, last);
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, values);
        PositionEvolutionRequest request;
        if (!last.isEmpty()) {
            MarketObservationCheckpoint checkpoint;
            // The pointers follow the order of the table's columns: spot, volatility, rate,
            // dividend. The same index is used for the prefills below, so all of these lists must
            // change together.
            std::optional<AttributedScalar>* fields[] = {
                &checkpoint.underlyingPrice, &checkpoint.volatility, &checkpoint.riskFreeRate,
                &checkpoint.dividendYield};
            for (int i = 0; i < 4; ++i)
                if (!std::isnan(last[i]))
                    *fields[i] = AttributedScalar{last[i], "k", "s", {}, {}};
            // The empty checkpoint in front shows that the last one is used: reading the first
            // would give the fallbacks. The list takes a copy, so the fields have to be filled in
            // before this line.
            request.checkpoints = {MarketObservationCheckpoint{}, checkpoint};
        }
        const auto defaults = PositionSheetInput::checkpointDefaults(request, QLocale(locale));
        const PositionSheetInput::Prefill prefills[] = {defaults.spot, defaults.volatility,
                                                        defaults.rate, defaults.dividendYield};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(prefills[i].text, texts[i]);
            QCOMPARE_EXACTLY(prefills[i].value, values[i]);
        }
    }

    // What a sheet's field sends, as stored: a field left as it opened sends its value to the last
    // digit; typed percents are the fractions they mean; whatever the laboratory would change
    // (a volatility at or below zero, a rate or yield out of its range, a strike whose whole part
    // names no leg) is refused in words, prefilled or typed.
    void sheetFieldsSendWhatTheyShow_data()
    {
        using namespace PositionSheetInput;
        // Names an entry in the map of rules in the test slot. A new rule needs an entry there
        // too, because rules.at() throws for an unknown name.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefillText"); // null: the field had no prefill
        QTest::addColumn<double>("prefillValue");
        QTest::addColumn<double>("sent"); // NaN: refused
        QTest::addColumn<QString>("refusal");
        const QString below = QStringLiteral("At least 0.5 percent: a volatility above zero (or "
                                             "leave it empty for 30).");
        QTest::newRow("volatility left as it opened")
            << "volatility"
            << "14.0277"
            << "14.0277" << 0.140277 << 0.140277 << QString();
        // A trailing zero changes the text but not the number, so the value sent is still the
        // stored one to the last bit.
        QTest::newRow("the same digits typed again")
            << "volatility"
            << "14.02770"
            << "14.0277" << 0.140277 << 0.140277 << QString();
        QTest::newRow("a typed percent is the fraction it means")
            << "volatility"
            << "35.12" << QString() << 0.0 << 0.3512 << QString();
        // The lower limit is itself allowed: 0.5 percent is sent as 0.005.
        QTest::newRow("the lowest volatility") << "volatility"
                                               << "0.5" << QString() << 0.0 << 0.005 << QString();
        QTest::newRow("volatility of zero") << "volatility"
                                            << "0" << QString() << 0.0 << notANumber << below;
        QTest::newRow("negative volatility") << "volatility"
                                             << "-20" << QString() << 0.0 << notANumber << below;
        // 0.3 is read as percent, so it would mean 0.003. That is above zero but under the limit
        // of 0.005, and it gets the same refusal as zero.
        QTest::newRow("volatility just above zero")
            << "volatility"
            << "0.3" << QString() << 0.0 << notANumber << below;
        QTest::newRow("volatility beyond 300 %")
            << "volatility"
            << "400" << QString() << 0.0 << notANumber
            << "At most 300 percent (or leave it empty for 30).";
        // A prefill does not get round the range: 4.0 is 400 percent, and it is refused although
        // the user typed nothing.
        QTest::newRow("a prefilled volatility beyond 300 %")
            << "volatility"
            << "400.0"
            << "400.0" << 4.0 << notANumber << "At most 300 percent (or leave it empty for 30).";
        // Emptying the field means the fallback of 30 percent, sent as 0.3, and not a return to
        // the prefilled 0.140277.
        QTest::newRow("empty volatility: the fallback as a fraction")
            << "volatility"
            << ""
            << "14.0277" << 0.140277 << 0.3 << QString();
        QTest::newRow("rate left as it opened") << "rate"
                                                << "4.05"
                                                << "4.05" << 0.0405 << 0.0405 << QString();
        QTest::newRow("negative rate within range")
            << "rate"
            << "-0.25" << QString() << 0.0 << -0.0025 << QString();
        QTest::newRow("rate below -5 %") << "rate"
                                         << "-10" << QString() << 0.0 << notANumber
                                         << "At least -5 percent (or leave it empty for 4).";
        QTest::newRow("rate above 30 %") << "rate"
                                         << "50" << QString() << 0.0 << notANumber
                                         << "At most 30 percent (or leave it empty for 4).";
        // The lower limits differ by field: a rate may go down to -5 percent, but a yield stops at
        // 0.
        QTest::newRow("negative dividend yield")
            << "dividend"
            << "-1" << QString() << 0.0 << notANumber
            << "At least 0 percent: a dividend yield cannot be negative (or leave it empty for "
               "0).";
        QTest::newRow("dividend yield above 30 %")
            << "dividend"
            << "45" << QString() << 0.0 << notANumber
            << "At most 30 percent (or leave it empty for 0).";
        QTest::newRow("spot left as it opened") << "spot"
                                                << "187.555"
                                                << "187.555" << 187.555 << 187.555 << QString();
        // The exponent form is refused as text, with advice on how to write it, before its size
        // comes into question; the next row is too large but plainly written and gets the limit
        // instead.
        QTest::newRow("a strike written with an exponent")
            << "strike"
            << "1e20" << QString() << 0.0 << notANumber << "Not a number (write it as 142.5).";
        // The limit 9007199254740992 is 2^53. Beyond it a double can no longer hold every whole
        // number, so neighbouring strikes would become the same value.
        QTest::newRow("strike beyond 2^53")
            << "strike"
            << "10000000000000000" << QString() << 0.0 << notANumber << "At most 9007199254740992.";
    }

    void sheetFieldsSendWhatTheyShow()
    {
        using namespace PositionSheetInput;
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, prefillText);
        QFETCH(double, prefillValue);
        QFETCH(double, sent);
        QFETCH(QString, refusal);
        const std::map<QString, NumberRule> rules{{"volatility", volatilityRule()},
                                                  {"rate", riskFreeRateRule()},
                                                  {"dividend", dividendYieldRule()},
                                                  {"spot", underlyingPriceRule()},
                                                  {"strike", strikeRule()}};
        // Null and empty differ here: QString() in a row means no prefill, while "" would create
        // one with an empty text. Rows without a prefill must therefore use QString().
        const std::optional<Prefill> prefill =
            prefillText.isNull() ? std::nullopt : std::optional(Prefill{prefillText, prefillValue});
        const NumberReading reading = readField(rules.at(rule), text, prefill,
                                                QLocale(QLocale::English, QLocale::UnitedStates));
        // Qt compares a null string equal to an empty one, so the rows with QString() simply
        // expect no refusal.
        QCOMPARE(reading.refusal, refusal);
        // A refusal must come without a value, so a caller cannot send one by mistake; an accepted
        // text must have one.
        if (std::isnan(sent)) {
            QVERIFY(!reading.value);
        } else {
            QVERIFY(reading.value);
            QCOMPARE_EXACTLY(*reading.value, sent);
        }
    }

    // A fraction as a percent and back moves the decimal point of what was written: checked
    // against the texts of random six-decimal fractions, with their points moved as text.
    void percentsMoveTheDecimalPoint()
    {
        using PositionNumberText::fractionOf;
        using PositionNumberText::percentOf;
        // Counts how often plain arithmetic would miss the right double, so the loop can show that
        // its samples are hard enough.
        int differFromMultiplying = 0;
        // The fixed seed gives the same numbers on each run, so a failure can be repeated.
        QRandomGenerator random(20261217);
        for (int i = 0; i < 20000; ++i) {
            // The upper bound is exclusive, so the largest sample is 2999999 millionths, or
            // 299.9999 percent.
            const int millionths = int(random.bounded(1, 3000000)); // up to 300 %
            // Both texts come from one integer without floating point: 140277 gives 0.140277 here
            // and 14.0277 below. The zero padding matters: 50000 has to become 0.050000, since
            // without it the text would read 0.50000.
            const QString fraction = QStringLiteral("%1.%2")
                                         .arg(millionths / 1000000)
                                         .arg(millionths % 1000000, 6, 10, QChar(u'0'));
            const QString percent = QStringLiteral("%1.%2")
                                        .arg(millionths / 10000)
                                        .arg(millionths % 10000, 4, 10, QChar(u'0'));
            // Each text is parsed by itself to its nearest double, so x and p are the exact
            // targets for the conversions in both directions.
            const double x = *NumberFormat::parseStrict(fraction);
            const double p = *NumberFormat::parseStrict(percent);
            QCOMPARE_EXACTLY(percentOf(x), p);
            QCOMPARE_EXACTLY(fractionOf(p), x);
            // The conditional covers the whole "or": a sample counts once if either multiplying or
            // dividing by 100 misses, even when both do.
            differFromMultiplying += x * 100 != p || p / 100 != x ? 1 : 0;
        }
        // If plain arithmetic almost always agreed, the loop above would pass for it too and prove
        // little. Over 1000 misses in 20000 samples show that the distinction is real.
        QVERIFY2(differFromMultiplying > 1000, "multiplying would have failed these often");
        // Cases the loop does not reach: a negative fraction, sizes far outside six decimals, and
        // zero, which has no digits to move.
        QCOMPARE_EXACTLY(percentOf(-0.05), -5.0);
        QCOMPARE_EXACTLY(percentOf(1e-7), 1e-5);
        QCOMPARE_EXACTLY(percentOf(1e21), 1e23);
        QCOMPARE_EXACTLY(fractionOf(0.0), 0.0);
    }

    // A list shows every decimal its rows hold, with the usual decimals at the least.
    void everyDecimalOfARow_data()
    {
        // The second column is the least number of decimals to show, not a fixed count: 100 with 2
        // gives 100.00, while 12.5 with 0 still shows its half.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<QString>("text");
        QTest::newRow("usual decimals kept") << 100.0 << 2 << "100.00";
        QTest::newRow("a third decimal shown") << 187.555 << 2 << "187.555";
        QTest::newRow("a half share") << 12.5 << 0 << "12.5";
        // The stray digits of 0.30000000000000004 are dropped first, and the remaining 0.3 is then
        // filled up to two decimals.
        QTest::newRow("binary noise stays hidden") << 0.1 + 0.2 << 2 << "0.30";
        QTest::newRow("negative") << -0.0425 << 1 << "-0.0425";
    }

    void everyDecimalOfARow()
    {
        QFETCH(double, value);
        QFETCH(int, fewest);
        QFETCH(QString, text);
        QCOMPARE(PositionNumberText::everyDecimal(value, fewest), text);
    }

    // The sliders' value texts write their numbers as the form's fields do, in the user's
    // notation; a value shown as zero has no sign.
    void shockTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        // Builds each row's name from its locale, slider and value, for example "de_DE, spot 7.5",
        // so a failing row can be told from its name. A repeated combination would give two rows
        // the same name.
        const auto row = [](const char* locale, const char* slider, double value,
                            const char* text) {
            QTest::addRow("%s, %s %g", locale, slider, value)
                << QString::fromUtf8(locale) << QString::fromUtf8(slider) << value
                << QString::fromUtf8(text);
        };
        // The value is already in percent, so 2.5 reads +2.5% and is not multiplied by 100.
        row("en_US", "spot", 2.5, "+2.5%");
        row("en_US", "spot", -25, "-25.0%");
        row("en_US", "spot", 0, "0.0%");
        // One decimal turns -0.01 into 0.0, and the sign goes with it.
        row("en_US", "spot", -0.01, "0.0%");
        row("en_US", "volatility", -3, "-3.0 pts");
        // Elapsed days carry no plus sign, unlike the shifts, and rate shifts below are written
        // without decimals.
        row("en_US", "elapsed", 12, "12.0 d");
        row("en_US", "rate", 50, "+50 bps");
        row("en_US", "rate", 0, "0 bps");
        row("de_DE", "spot", 7.5, "+7,5%");
        row("de_DE", "spot", -25, "-25,0%");
        row("de_DE", "volatility", -7, "-7,0 pts");
        row("de_DE", "elapsed", 12.5, "12,5 d");
        row("de_DE", "rate", -25, "-25 bps");
    }

    void shockTexts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, slider);
        QFETCH(double, value);
        QFETCH(QString, text);

        // The user's locale for this case only (this test has no widgets for DefaultLocale's).
        const QLocale before;
        // The text functions take only a number, so the locale can reach them only through the
        // default. The old default has to be copied before this line.
        QLocale::setDefault(QLocale(locale));
        // A failing QCOMPARE returns from the slot at once, so the locale is put back by a guard
        // and not by a last statement; otherwise one failure would change the notation for later
        // rows.
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        // Each slider name in the table needs an entry here: value() returns a null function
        // pointer for a name it does not find, and the result is called straight away.
        const QMap<QString, QString (*)(double)> texts{
            {u"spot"_s, PositionSheetInput::spotShockText},
            {u"volatility"_s, PositionSheetInput::volShiftText},
            {u"elapsed"_s, PositionSheetInput::elapsedDaysText},
            {u"rate"_s, PositionSheetInput::rateShiftText}};
        QCOMPARE(texts.value(slider)(value), text);
    }
};

// Runs the slots under a QCoreApplication, which needs no display; a check that creates widgets
// could not run here. The .moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_PositionAttributionCharts)
#include "tst_PositionAttributionCharts.moc"
