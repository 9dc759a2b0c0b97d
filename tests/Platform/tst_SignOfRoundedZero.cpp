/*
 * Checks that console formatters drop the sign from a figure that rounds to zero. A table maps
 * names to callables, each taking one double and returning the written text; the data rows refer
 * to a formatter by that name and give a value with the exact text expected. The data-driven test
 * looks the name up, calls the formatter and compares. A separate case prices one option leg and
 * follows its tiny theta through two screen texts that use different numbers of decimals.
 */
#include "ComparativeValuation/ComparativeScreenTexts.h"
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerLegTileTexts.h"
#include "DerivativesModeler/ModelerMetricsRibbonFigures.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "Intelligence/IntelligenceResponse.h"
#include "Intelligence/IntelligenceTexts.h"
#include "NimboLaboratory/NimboLabChartData.h"
#include "Platform/ConsoleFormatters.h"
#include "Platform/NumberFormat.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionSheetInput.h"

#include <QtTest>
#include <functional>

using namespace Qt::Literals::StringLiterals;

// One rule for a figure that rounds to zero where it is written, in every formatter of the
// console: it reads as zero does there, without a sign ("0.000", "$0.00", "$0"), never "+" for a
// small loss nor "-" for a small gain; what does not round to zero keeps its sign.

namespace {

using Formatter = std::function<QString(double)>;

// The currency and signed number rows expect this U+2212 sign, while the other rows with a
// negative result expect an ASCII hyphen. The two look alike on screen but compare as different
// strings.
const QString minus = u"\u2212"_s;

// The keys must match the names used in the data rows letter for letter. A formatter added here is
// exercised only once rows name it.
QMap<QString, Formatter> formatters()
{
    // The decimals fixed in these lambdas decide where a value starts to show: from about 0.005
    // with two decimals, 0.0005 with three and 0.00005 with four. Changing one means working out
    // its rows again.
    return {
        {u"currency signed"_s, [](double v) { return ConsoleFormatters::currency(v, 2, true); }},
        {u"currency"_s, [](double v) { return ConsoleFormatters::currency(v, 2, false); }},
        {u"signed number"_s, [](double v) { return ConsoleFormatters::signedNumber(v, 4); }},
        {u"printf plus"_s, [](double v) { return NumberFormat::printfFormat(u"%+.3f", v); }},
        {u"printf"_s, [](double v) { return NumberFormat::printfFormat(u"%.3f", v); }},
        {u"fixed"_s, [](double v) { return NumberFormat::fixed(v, 3); }},
        {u"waterfall label"_s, PositionAttributionCharts::formatCompactUSD},
        {u"waterfall pill"_s, PositionAttributionCharts::signedDollars},
        {u"position greek"_s, [](double v) { return PositionAttributionCharts::greekValue(v); }},
        {u"share of initial value"_s,
         [](double v) {
             PositionAttributionCharts::WaterfallBar bar;
             // The value is already a percentage, not a fraction: -3.0 is written as -3.00%.
             bar.pctOfInitial = v;
             return PositionAttributionCharts::shareOfInitialText(bar);
         }},
        {u"rate shock"_s, PositionSheetInput::rateShiftText},
        {u"volatility shift"_s, PositionSheetInput::volShiftText},
        {u"extrinsic value"_s, ComparativeScreenTexts::extrinsicLine},
        {u"premium change"_s,
         [](double v) {
             IntelligenceScenarioDiff diff;
             diff.deltaOptionPremiumPerShare = v;
             // Keeps only what stands before the first " / sh", so the rows compare the premium
             // figure without its unit or anything written after it.
             return IntelligenceTexts::scenarioDeltaFigures(diff).section(u" / sh"_s, 0, 0);
         }},
        {u"walk-forward bias"_s,
         [](double v) {
             WalkForwardMethodStats stats;
             stats.origins = 1;
             stats.dailyBiasBp2 = v;
             // The figure under test is the third cell of the only method's row; reordering the
             // ranking columns would make this read another figure.
             return NimboLabChartData::rankingRows({{u"garch_t8"_s, stats}}).first().cells[2];
         }},
    };
}

} // namespace

class tst_SignOfRoundedZero : public QObject
{
    Q_OBJECT

private slots:
    void everyFormatter_data();
    void everyFormatter();
    void legTileAndNetGreeksAgreeOnATinyTheta();
};

// Qt Test pairs this with everyFormatter by the _data suffix and runs that test once for each row
// added here.
void tst_SignOfRoundedZero::everyFormatter_data()
{
    QTest::addColumn<QString>("formatter");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const auto row = [](const QString& formatter, const char* name, double value,
                        const QString& expected) {
        // Values are streamed in the order the columns were added, and their types must match the
        // column types. The formatter's name goes into the row name, so a failure tells which
        // formatter broke.
        QTest::addRow("%s: %s", qPrintable(formatter), name) << formatter << value << expected;
    };
    // Each formatter with a small loss and a small gain that round to zero where it writes them,
    // then the nearest values that do not (the sign comes back), worked out from its decimals.
    row(u"currency signed"_s, "tiny loss", -0.004, u"$0.00"_s);
    row(u"currency signed"_s, "tiny gain", 0.004, u"$0.00"_s);
    // Negative zero compares equal to zero, so a check for v < 0 misses it, yet printf-style
    // output would still give it a minus sign.
    row(u"currency signed"_s, "negative zero", -0.0, u"$0.00"_s);
    row(u"currency signed"_s, "a cent lost", -0.006, minus + u"$0.01"_s);
    row(u"currency signed"_s, "a cent gained", 0.006, u"+$0.01"_s);
    row(u"currency"_s, "tiny loss", -0.004, u"$0.00"_s);
    row(u"currency"_s, "a cent lost", -0.006, minus + u"$0.01"_s);
    row(u"signed number"_s, "tiny negative theta", -0.00004, u"0.0000"_s);
    row(u"signed number"_s, "tiny positive", 0.00004, u"0.0000"_s);
    row(u"signed number"_s, "smallest negative shown", -0.00006, minus + u"0.0001"_s);
    row(u"signed number"_s, "smallest positive shown", 0.00006, u"+0.0001"_s);
    row(u"printf plus"_s, "tiny negative theta", -0.0004, u"0.000"_s);
    row(u"printf plus"_s, "tiny positive", 0.0004, u"0.000"_s);
    // Plain printf with the + flag writes +0.000 for zero, so this row holds the formatter to
    // dropping that plus.
    row(u"printf plus"_s, "zero", 0.0, u"0.000"_s);
    row(u"printf plus"_s, "smallest negative shown", -0.0006, u"-0.001"_s);
    row(u"printf plus"_s, "smallest positive shown", 0.0006, u"+0.001"_s);
    row(u"printf"_s, "tiny negative", -0.0004, u"0.000"_s);
    row(u"printf"_s, "negative zero", -0.0, u"0.000"_s);
    row(u"fixed"_s, "tiny negative", -0.0004, u"0.000"_s);
    row(u"fixed"_s, "smallest negative shown", -0.0006, u"-0.001"_s);
    // Whole dollars are written here, so the sign returns only past half a dollar: -0.37 gives $0
    // and -0.6 gives -$1.
    row(u"waterfall label"_s, "rho of -$0.37", -0.37, u"$0"_s);
    row(u"waterfall label"_s, "tiny gain", 0.37, u"$0"_s);
    row(u"waterfall label"_s, "zero", 0.0, u"$0"_s);
    row(u"waterfall label"_s, "a dollar lost", -0.6, u"-$1"_s);
    row(u"waterfall label"_s, "a dollar gained", 0.6, u"+$1"_s);
    row(u"waterfall label"_s, "thousands", -1500.0, u"-$1.5k"_s);
    row(u"waterfall pill"_s, "tiny loss", -0.004, u"$0.00"_s);
    row(u"waterfall pill"_s, "zero", 0.0, u"$0.00"_s);
    row(u"waterfall pill"_s, "a cent lost", -0.006, u"-$0.01"_s);
    row(u"position greek"_s, "tiny negative", -0.0004, u"0.000"_s);
    row(u"position greek"_s, "smallest positive shown", 0.0006, u"+0.001"_s);
    row(u"share of initial value"_s, "tiny negative", -0.004, u"(0.00% of |V\u2080|)"_s);
    row(u"share of initial value"_s, "small negative", -3.0, u"(-3.00% of |V\u2080|)"_s);
    // The input is in basis points and is written whole: -0.4 rounds to 0, -0.6 to -1.
    row(u"rate shock"_s, "below half a basis point", -0.4, u"0 bps"_s);
    row(u"rate shock"_s, "a basis point", -0.6, u"-1 bps"_s);
    // With one decimal the limit is 0.05 points, so -0.04 reads 0.0.
    row(u"volatility shift"_s, "tiny negative", -0.04, u"0.0 pts"_s);
    row(u"volatility shift"_s, "zero", 0.0, u"0.0 pts"_s);
    row(u"volatility shift"_s, "three points down", -3.0, u"-3.0 pts"_s);
    row(u"extrinsic value"_s, "tiny negative", -0.00004, u"Extrinsic: 0.0000"_s);
    row(u"extrinsic value"_s, "tiny positive", 0.00004, u"Extrinsic: 0.0000"_s);
    row(u"premium change"_s, "tiny negative", -0.004, u"Premium \u0394: 0.00"_s);
    row(u"premium change"_s, "a cent up", 0.006, u"Premium \u0394: +0.01"_s);
    row(u"walk-forward bias"_s, "tiny negative", -0.4, u"0"_s);
    row(u"walk-forward bias"_s, "tiny positive", 0.4, u"0"_s);
    row(u"walk-forward bias"_s, "one down", -3.6, u"-4"_s);
}

void tst_SignOfRoundedZero::everyFormatter()
{
    QFETCH(QString, formatter);
    QFETCH(double, value);
    QFETCH(QString, expected);
    const auto all = formatters();
    // QMap::value returns an empty std::function for an unknown key, and calling that throws;
    // checking first turns a mistyped name into a readable failure.
    QVERIFY2(all.contains(formatter), qPrintable(formatter));
    QCOMPARE(all.value(formatter)(value), expected);
}

// A far out-of-the-money put a day from expiry loses next to nothing a day: its leg tile and the
// metrics ribbon's Greeks tile, written with different formatters, both read that as zero.
void tst_SignOfRoundedZero::legTileAndNetGreeksAgreeOnATinyTheta()
{
    ModelerInputs scenario;
    scenario.kind = ModelerStrategy::longPut;
    scenario.underlying = 100;
    // With 20 percent volatility and two days left, a strike of 80 under a price of 100 lies about
    // 15 standard deviations away, which makes theta tiny.
    scenario.strikes = {80};
    scenario.dteDays = 2;
    scenario.ivPct = 20;
    scenario.ratePct = 4.5;
    const QList<ModelerLeg> legs = scenario.legs();
    QCOMPARE(legs.size(), 1);
    const double theta = NativeModelerMath::legAtEntry(scenario, legs.first()).greeks.thetaPerDay;
    // Guards the premise: theta must be a real loss, not exactly zero, and smaller than half of
    // the fourth decimal, the finer of the two displays checked below.
    QVERIFY2(theta < 0 && theta > -0.00005, qPrintable(QString::number(theta)));

    const QString tile = ModelerLegTileTexts::of(scenario, legs.first()).greeks;
    // The space before the figure matters: a sign between it and the first zero would break the
    // match.
    QVERIFY2(tile.contains(u"\u0398 0.000/d"_s), qPrintable(tile));
    const auto ribbon = ModelerMetricsRibbonFigures::of(
        scenario, NativeModelerMath::computeMetrics(scenario), 1.0);
    // Theta is matched as the last figure of the tile, here with four decimals where the leg tile
    // has three.
    QVERIFY2(ribbon.netGreeks.value.endsWith(u" / 0.0000"_s), qPrintable(ribbon.netGreeks.value));
}

QTEST_GUILESS_MAIN(tst_SignOfRoundedZero)
#include "tst_SignOfRoundedZero.moc"
