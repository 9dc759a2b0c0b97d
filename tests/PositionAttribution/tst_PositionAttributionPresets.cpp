/*
 * Loads the bundled presets through BundledPresetAttributionClient and checks their stored figures
 * against each other and against fresh QuantLib prices. The free helpers hold the arithmetic: the
 * check functions test the identities of one breakdown, waterfall or method list, while
 * quantLibUnitPrice and positionValue reprice a leg or a whole position from recorded market
 * inputs. The test class loads the presets once in initTestCase, and the later slots, including
 * the ones that build data rows, read that shared list, so loading has to come first. Reports are
 * checked for their sums, then leg values, scenario grids and stresses are repriced.
 */
#include "PositionAttribution/BundledPresetAttributionClient.h"

#include <ql/exercise.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/pricingengines/vanilla/binomialengine.hpp>
#include <ql/pricingengines/vanilla/fdblackscholesvanillaengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

#include <QTest>
#include <cmath>

// The exhibits of the preset resource hold real, consistent numbers: every breakdown adds up,
// waterfalls run to their totals, steps add up to the whole path, the bridge walks from the
// modeled to the observed P/L, and the leg values are what QuantLib gives for the recorded
// market inputs (the American ones checked with a second, independent engine).
namespace {

// Half a cent, in dollars. The scenario checks add it to the engine tolerance when they compare
// stored position values with repriced ones.
constexpr double cent = 0.005;

// Twelve significant digits keep a miss visible when it is only slightly over a 1e-6 tolerance on
// a value in the thousands.
QString describe(const QString& where, double actual, double expected)
{
    return QStringLiteral("%1: %2 against %3")
        .arg(where)
        .arg(actual, 0, 'g', 12)
        .arg(expected, 0, 'g', 12);
}

// QVERIFY2 normally leaves the function it stands in when it fails, so this macro fits only
// functions returning void, and a failure inside a helper ends that helper while its caller
// carries on. The comparison is written as "<=", so a NaN on either side fails. The values appear
// twice in the expansion and must have no side effects.
#define EXPECT_NEAR(where, actual, expected, tolerance)                                            \
    QVERIFY2(std::abs((actual) - (expected)) <= (tolerance),                                       \
             qPrintable(describe(where, actual, expected)))

// The five named Greek terms without the residual. checkBreakdown adds the residual to reach the
// modeled total.
double fiveTerms(const AttributionBreakdown& b)
{
    return b.deltaDollars + b.gammaDollars + b.vegaDollars + b.thetaDollars + b.rhoDollars;
}

// An American price from an engine other than the exhibit's, or the closed form.
double quantLibUnitPrice(AttributionPricingEngine engine, bool call, double spot, double strike,
                         long days, double volatility, double rate, double dividendYield)
{
    using namespace QuantLib;
    // At or past expiry there is no time value left, so the price is the intrinsic value and no
    // engine is built. A call struck at 100 with spot at 104 gives 4, and the put gives 0.
    if (days <= 0)
        return call ? std::max(spot - strike, 0.0) : std::max(strike - spot, 0.0);
    // The calendar date itself has no effect on the price: exercise is set as this day plus the
    // day count, the curves are flat from it, and Actual/365 (Fixed) turns the distance into
    // years. 73 days is 0.2 years from whichever day one starts.
    const Date today(15, June, 2026);
    // The evaluation date is a global QuantLib setting, and the engines measure time against it.
    // It has to match the reference date of the curves below, or the time to expiry and the
    // discounting would start on different days.
    Settings::instance().evaluationDate() = today;
    const DayCounter dayCounter = Actual365Fixed();
    // The constructor takes the dividend curve before the risk-free curve. Both have the same
    // type, so swapping them would compile and misprice every option with unequal rates.
    const auto process = ext::make_shared<BlackScholesMertonProcess>(
        Handle<Quote>(ext::make_shared<SimpleQuote>(spot)),
        Handle<YieldTermStructure>(ext::make_shared<FlatForward>(today, dividendYield, dayCounter)),
        Handle<YieldTermStructure>(ext::make_shared<FlatForward>(today, rate, dayCounter)),
        Handle<BlackVolTermStructure>(
            ext::make_shared<BlackConstantVol>(today, NullCalendar(), volatility, dayCounter)));
    const auto payoff =
        ext::make_shared<PlainVanillaPayoff>(call ? Option::Call : Option::Put, strike);
    // The American cases are crossed on purpose: an exhibit priced on a binomial tree is checked
    // by finite differences, and one priced by finite differences is checked on a tree. An error
    // peculiar to one method then shows up as a difference. The European cases use the closed
    // form.
    switch (engine) {
    case AttributionPricingEngine::bsmEuropeanV2:
    case AttributionPricingEngine::bsmV1: {
        VanillaOption option(payoff, ext::make_shared<EuropeanExercise>(today + days));
        option.setPricingEngine(ext::make_shared<AnalyticEuropeanEngine>(process));
        return option.NPV();
    }
    case AttributionPricingEngine::crrAmericanV1: {
        VanillaOption option(payoff, ext::make_shared<AmericanExercise>(today, today + days));
        // The two numbers are the time steps and the price steps of the grid. Together with the
        // tree's 2000 steps they set how close the methods come, so coarser values may no longer
        // fit the 0.01 allowed by priceTolerance.
        option.setPricingEngine(ext::make_shared<FdBlackScholesVanillaEngine>(process, 800, 800));
        return option.NPV();
    }
    case AttributionPricingEngine::americanFdV1: {
        VanillaOption option(payoff, ext::make_shared<AmericanExercise>(today, today + days));
        option.setPricingEngine(
            ext::make_shared<BinomialVanillaEngine<CoxRossRubinstein>>(process, 2000));
        return option.NPV();
    }
    }
    // Reached only for an engine value outside the cases above.
    return 0;
}

// Per share: the closed form to rounding, the two American methods to a few tenths of a cent.
double priceTolerance(AttributionPricingEngine engine)
{
    // The result is per unit. Callers comparing whole positions multiply it by the leg's scale, as
    // positionValue does.
    return engine == AttributionPricingEngine::bsmEuropeanV2 ||
                   engine == AttributionPricingEngine::bsmV1
               ? 1e-8
               : 0.01;
}

// Turns a unit value into a signed position value. Two short contracts with a multiplier of 100
// give -200, so a unit price of 3.50 counts as -700. A direction other than "long" is treated as
// short.
double signedScale(const PositionLeg& leg)
{
    if (const OptionPositionLeg* option = leg.option())
        return double(option->quantity * option->multiplier) *
               (option->direction == QLatin1String("long") ? 1 : -1);
    if (const EquityPositionLeg* equity = leg.equity())
        return equity->shares * (equity->direction == QLatin1String("long") ? 1 : -1);
    // Cash has no unit count, so only the sign comes from here and the caller multiplies by the
    // principal. The leg must be cash at this point, since the pointer is followed without a test.
    return leg.cash()->direction == QLatin1String("long") ? 1 : -1;
}

// Tests two nested identities: the five Greek terms plus the residual make the modeled total, and
// the higher-order parts plus the unexplained remainder make the residual. The second one keeps
// the split from drifting away from the residual it claims to explain.
void checkBreakdown(const QString& where, const AttributionBreakdown& b)
{
    EXPECT_NEAR(where + QStringLiteral(" terms + residual"), fiveTerms(b) + b.residualDollars,
                b.totalModeledPnlDollars, 1e-6);
    const HigherOrderBreakdown& h = b.higherOrderBreakdown;
    EXPECT_NEAR(where + QStringLiteral(" residual split"),
                h.vannaDollars + h.vommaDollars + h.charmDollars + h.dividendYieldDollars +
                    h.unexplainedHigherOrderDollars,
                b.residualDollars, 1e-6);
}

// Compares the bars with the breakdown they are drawn from and with each other. The order of the
// factors is left open, but each bar has to start where the one before it ended. The initial value
// must not be zero, because the shares are divided by it.
void checkWaterfall(const QString& where, const QList<WaterfallComponent>& bars,
                    const AttributionBreakdown& b, double initialValue)
{
    QCOMPARE(bars.size(), 6);
    const QMap<QString, double> expected{
        {"delta", b.deltaDollars}, {"gamma", b.gammaDollars}, {"vega", b.vegaDollars},
        {"theta", b.thetaDollars}, {"rho", b.rhoDollars},     {"residual", b.residualDollars}};
    // Carried from bar to bar. With bars of 50, -20 and 5 the starts are 0, 50 and 30, and the
    // ends are 50, 30 and 35.
    double running = 0;
    for (const WaterfallComponent& bar : bars) {
        QVERIFY2(expected.contains(bar.key), qPrintable(where + u' ' + bar.key));
        EXPECT_NEAR(where + u' ' + bar.key, bar.dollars, expected.value(bar.key), 1e-9);
        EXPECT_NEAR(where + u' ' + bar.key + QStringLiteral(" start"), bar.startCumulativeDollars,
                    running, 1e-6);
        running += bar.dollars;
        EXPECT_NEAR(where + u' ' + bar.key + QStringLiteral(" end"), bar.endCumulativeDollars,
                    running, 1e-6);
        QVERIFY(bar.pctOfInitialAbsValue);
        // The share is taken of the absolute initial value, so its sign follows the bar even for a
        // position worth less than zero. A gain of 50 on a start of -200 is 25 percent, not -25.
        EXPECT_NEAR(where + u' ' + bar.key + QStringLiteral(" share"), *bar.pctOfInitialAbsValue,
                    bar.dollars / std::abs(initialValue) * 100, 1e-9);
    }
    EXPECT_NEAR(where + QStringLiteral(" waterfall total"), running, b.totalModeledPnlDollars,
                1e-6);
}

// Rebuilds each method's estimate from the breakdown instead of trusting the stored one, then
// checks the signed and the absolute error against the repriced total.
void checkApproximations(const QString& where, const QList<ApproximationComparison>& methods,
                         const AttributionBreakdown& b)
{
    const HigherOrderBreakdown& h = b.higherOrderBreakdown;
    // Gamma is left out here because it is the second-order spot term. The next two estimates add
    // it, and the extended one adds the cross and higher terms as well.
    const double first = b.deltaDollars + b.vegaDollars + b.thetaDollars + b.rhoDollars;
    // Both repricing methods equal the modeled total: moving the factors one at a time ends at the
    // same market as moving them together, so the steps sum to the same change in value.
    const QMap<QString, double> estimate{
        {"first_order_linear", first},
        {"second_order_standard", first + b.gammaDollars},
        {"extended_cross_taylor", first + b.gammaDollars + h.vannaDollars + h.vommaDollars +
                                      h.charmDollars + h.dividendYieldDollars},
        {"sequential_factor_repricing", b.totalModeledPnlDollars},
        {"full_repricing", b.totalModeledPnlDollars}};
    QCOMPARE(methods.size(), estimate.size());
    for (const ApproximationComparison& method : methods) {
        EXPECT_NEAR(where + u' ' + method.method, method.estimatedPnlDollars,
                    estimate.value(method.method), 1e-6);
        // The error is the estimate minus the repriced total, so a negative error means the method
        // fell short. An estimate of 95 against 100 gives -5, and an absolute error of 5.
        EXPECT_NEAR(where + u' ' + method.method + QStringLiteral(" error"),
                    method.errorVsRepricingDollars,
                    method.estimatedPnlDollars - b.totalModeledPnlDollars, 1e-6);
        EXPECT_NEAR(where + u' ' + method.method + QStringLiteral(" abs"), method.absErrorDollars,
                    std::abs(method.errorVsRepricingDollars), 1e-9);
    }
}

// Adds to whatever total already holds and leaves its higher-order breakdown untouched. An
// accumulated total is therefore meant for checkSameSums; checkBreakdown would compare its
// residual with parts that were never added.
void sum(AttributionBreakdown& total, const AttributionBreakdown& part)
{
    total.deltaDollars += part.deltaDollars;
    total.gammaDollars += part.gammaDollars;
    total.vegaDollars += part.vegaDollars;
    total.thetaDollars += part.thetaDollars;
    total.rhoDollars += part.rhoDollars;
    total.residualDollars += part.residualDollars;
    total.totalModeledPnlDollars += part.totalModeledPnlDollars;
}

// Compares factor by factor, not just in total, so an amount booked under the wrong Greek in one
// leg or step is caught even when the totals agree.
void checkSameSums(const QString& where, const AttributionBreakdown& a,
                   const AttributionBreakdown& b)
{
    EXPECT_NEAR(where + QStringLiteral(" delta"), a.deltaDollars, b.deltaDollars, 1e-6);
    EXPECT_NEAR(where + QStringLiteral(" gamma"), a.gammaDollars, b.gammaDollars, 1e-6);
    EXPECT_NEAR(where + QStringLiteral(" vega"), a.vegaDollars, b.vegaDollars, 1e-6);
    EXPECT_NEAR(where + QStringLiteral(" theta"), a.thetaDollars, b.thetaDollars, 1e-6);
    EXPECT_NEAR(where + QStringLiteral(" rho"), a.rhoDollars, b.rhoDollars, 1e-6);
    EXPECT_NEAR(where + QStringLiteral(" residual"), a.residualDollars, b.residualDollars, 1e-6);
    EXPECT_NEAR(where + QStringLiteral(" total"), a.totalModeledPnlDollars,
                b.totalModeledPnlDollars, 1e-6);
}

// A volatility recorded for the leg takes precedence over the checkpoint's common one. Where the
// leg has none, the common volatility must be present, because it is read without a test.
double volatilityOf(const MarketObservationCheckpoint& checkpoint, const QString& legId)
{
    if (checkpoint.legVolatilities && checkpoint.legVolatilities->contains(legId))
        return checkpoint.legVolatilities->value(legId).value;
    return checkpoint.volatility->value;
}

// A market the position is valued at: one checkpoint's inputs, or a scenario's move from them.
struct MarketMove
{
    // The default values mean no move at all, so an empty initializer prices the anchor itself.
    // Callers fill the struct by position, so the order of the fields is part of its use.
    double spotFactor = 1;
    double volatilityShift = 0; // decimal fraction
    double elapsedDays = 0;
    double rateShift = 0; // decimal fraction
};

// The position's value after `move` from `anchor`, each option priced by QuantLib with an engine
// other than the exhibit's, interest-bearing cash grown at the moved rate over the elapsed days.
// Returns the value and the tolerance the engines' differences allow.
std::pair<double, double> positionValue(const PresetExhibit& preset,
                                        const MarketObservationCheckpoint& anchor,
                                        const MarketMove& move)
{
    const AttributionPricingEngine engine = preset.request.pricingEngine;
    const double spot = anchor.underlyingPrice->value * move.spotFactor;
    const double rate = anchor.riskFreeRate->value + move.rateShift;
    // Days may be fractional, so they are converted to whole seconds before the clock is moved:
    // half a day becomes 43200 seconds.
    const QDateTime at = anchor.timestamp.addSecs(qint64(std::llround(move.elapsedDays * 86400)));
    double value = 0;
    double tolerance = 0;
    for (const PositionLeg& leg : preset.request.position.legs) {
        const double scale = signedScale(leg);
        if (const OptionPositionLeg* option = leg.option()) {
            // Counting from the moved time shortens the option's life by the elapsed days. A move
            // past expiry gives zero or fewer days, and quantLibUnitPrice then returns the
            // intrinsic value at the moved spot.
            const long days = std::lround(double(at.secsTo(option->expirationTimestamp)) / 86400.0);
            value += scale *
                     quantLibUnitPrice(engine, option->optionType == QLatin1String("call"), spot,
                                       option->strike, days,
                                       volatilityOf(anchor, leg.id()) + move.volatilityShift, rate,
                                       anchor.dividendYield ? anchor.dividendYield->value : 0.0);
            // Tolerances add up by size and never cancel, even between long and short legs. A leg
            // of scale -200 under an American engine allows 2 dollars. Stock and cash need none,
            // as no pricing engine is involved.
            tolerance += std::abs(scale) * priceTolerance(engine);
        } else if (leg.equity()) {
            value += scale * spot;
        } else {
            const CashCollateralLeg& cash = *leg.cash();
            // Continuous compounding at the moved rate: 10,000 at 5 percent over 73 days grows by
            // exp(0.01) to about 10,100.50. With no elapsed days the factor is 1, so a rate shift
            // alone leaves the cash unchanged.
            const double growth =
                cash.accruesInterest ? std::exp(rate * move.elapsedDays / 365.0) : 1.0;
            value += scale * cash.principalDollars * growth;
        }
    }
    return {value, tolerance};
}

// Full trading days of the New York Stock Exchange in 2026 that fall on a weekday.
const QList<QDate> exchangeHolidays2026 = {
    QDate(2026, 1, 1),   QDate(2026, 1, 19), QDate(2026, 2, 16), QDate(2026, 4, 3),
    QDate(2026, 5, 25),  QDate(2026, 6, 19), QDate(2026, 7, 3),  QDate(2026, 9, 7),
    QDate(2026, 11, 26), QDate(2026, 12, 25)};

// Sessions after the close of `close` through `last`, counted day by day.
int sessionsAfter(const QDate& close, const QDate& last)
{
    // The closing day itself is not counted, and the last day is. From Thursday 2 July 2026
    // through Tuesday 7 July the count is 2, because Friday the 3rd is in the holiday list and the
    // weekend drops out. A last day on or before the close gives 0.
    int sessions = 0;
    for (QDate day = close.addDays(1); day <= last; day = day.addDays(1))
        if (day.dayOfWeek() <= 5 && !exchangeHolidays2026.contains(day))
            ++sessions;
    return sessions;
}

} // namespace

// Qt Test finds the private slots through the meta-object, runs initTestCase first, and calls a
// slot ending in _data before the test of the same name to fill its table.
class tst_PositionAttributionPresets : public QObject
{
    Q_OBJECT

    QList<PresetExhibit> m_presets;

private slots:
    // Has to fill m_presets before a data slot runs, because those slots make their rows from the
    // list. When a check fails here, Qt Test does not go on to the test functions.
    void initTestCase()
    {
        m_presets = BundledPresetAttributionClient().loadPresets();
        QVERIFY(m_presets.size() >= 3);
    }

    // Looks for three features across the whole set, which may sit in different presets: a report
    // stopped by missing history, a bridge to observed results, and a volatility with forecast
    // evidence. Without them the more specific checks below could pass with nothing to look at.
    void theExhibitsCoverTheLaboratorysCases()
    {
        bool missingHistory = false;
        bool bridge = false;
        bool mendro = false;
        for (const PresetExhibit& preset : m_presets) {
            const PositionEvolutionReport& report = preset.report;
            if (report.attributionStatus == AttributionStatus::unavailableMissingHistoricalInputs &&
                !report.missingHistoricalInputs.isEmpty())
                missingHistory = true;
            if (report.modeledVsObservedBridge && report.observedPerformance)
                bridge = true;
            // The origin, the evidence and the model identifier must meet on the same valuation
            // point. Matches spread over several points do not count.
            for (const ValuationHistoryPoint& point : report.valuationHistory)
                if (point.volatilityOrigin == QStringLiteral("inferred_mendro") &&
                    point.mendroEvidence &&
                    point.mendroEvidence->modelId == QLatin1String("daily_variance_v1"))
                    mendro = true;
            // The record of an exhibit is the exhibit itself.
            QCOMPARE(preset.exportRecord.request, preset.request);
            QCOMPARE(preset.exportRecord.report, preset.report);
            QCOMPARE(preset.exportRecord.scenarioReport, preset.scenarioReport);
            // A SHA-256 digest is 32 bytes, which makes 64 characters in hexadecimal.
            QCOMPARE(preset.exportRecord.recordSha256.size(), 64);
        }
        QVERIFY(missingHistory);
        QVERIFY(bridge);
        QVERIFY(mendro);
    }

    void everyReportAddsUp_data()
    {
        // The row carries an index into m_presets, and the preset's identifier becomes the row
        // name, so a failure names the exhibit and the remaining presets still run.
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_presets.size(); ++i)
            QTest::newRow(qPrintable(m_presets[i].presetId)) << i;
    }

    void everyReportAddsUp()
    {
        QFETCH(int, index);
        const PresetExhibit& preset = m_presets[index];
        const PositionEvolutionReport& report = preset.report;
        QCOMPARE(report.position, preset.request.position);
        QCOMPARE(report.pricingEngine, preset.request.pricingEngine);
        // One valuation point per checkpoint. legValuesAreQuantLibPrices relies on this when it
        // pairs the two lists by index.
        QCOMPARE(report.valuationHistory.size(), preset.request.checkpoints.size());

        for (const ValuationHistoryPoint& point : report.valuationHistory) {
            // A point without a modeled value has nothing to add up. In a report with complete
            // attribution the first and last points do need one, as they are read further down.
            if (!point.modeledValueDollars)
                continue;
            double value = 0;
            double delta = 0;
            for (const LegValuationPoint& leg : point.legValuations) {
                EXPECT_NEAR(point.checkpointId + u' ' + leg.legId, leg.positionValueDollars,
                            leg.signedScale * leg.unitValue, 1e-9);
                // Leg values already carry their sign through signedScale, so a plain sum nets
                // long against short. The deltas are summed the same way.
                value += leg.positionValueDollars;
                delta += *leg.positionDelta;
            }
            EXPECT_NEAR(point.checkpointId + QStringLiteral(" value"), *point.modeledValueDollars,
                        value, 1e-6);
            EXPECT_NEAR(point.checkpointId + QStringLiteral(" net delta"), *point.netDelta, delta,
                        1e-9);
        }
        // A report that could not be attributed must not show partial results: no steps, no
        // cumulative breakdown, and named fields for each disclosed gap. The checks after this
        // block read optional values that only a complete report is expected to hold, hence the
        // return.
        if (report.attributionStatus != AttributionStatus::complete) {
            QVERIFY(report.steps.isEmpty());
            QVERIFY(!report.cumulativeBreakdown);
            for (const MissingInputDisclosure& missing : report.missingHistoricalInputs)
                QVERIFY(!missing.missingFields.isEmpty());
            return;
        }

        const double initialValue = *report.valuationHistory.first().modeledValueDollars;
        const double finalValue = *report.valuationHistory.last().modeledValueDollars;
        AttributionBreakdown pathwise;
        // Steps lie between neighbouring points, so four valuations give three steps.
        QCOMPARE(report.steps.size(), report.valuationHistory.size() - 1);
        for (const EvolutionStep& step : report.steps) {
            const QString where = QStringLiteral("step %1").arg(step.stepIndex);
            checkBreakdown(where, step.breakdown);
            checkWaterfall(where, step.waterfall, step.breakdown, step.startValueDollars);
            checkApproximations(where, step.approximations, step.breakdown);
            // Step indexes start at 1, so step 1 begins at history entry 0. This ties each step to
            // the valuation it claims to start from.
            EXPECT_NEAR(where + QStringLiteral(" start"), step.startValueDollars,
                        *report.valuationHistory[step.stepIndex - 1].modeledValueDollars, 1e-6);
            EXPECT_NEAR(where + QStringLiteral(" repriced"), step.breakdown.totalModeledPnlDollars,
                        step.endValueDollars - step.startValueDollars, 1e-6);
            // A fresh total for each step: the legs of one step must reproduce that step's
            // breakdown, factor by factor. The total over the steps is kept separately in
            // pathwise.
            AttributionBreakdown legs;
            for (const LegStepAttribution& leg : step.legAttributions) {
                checkBreakdown(where + u' ' + leg.legId, leg.breakdown);
                sum(legs, leg.breakdown);
            }
            checkSameSums(where + QStringLiteral(" legs"), legs, step.breakdown);
            sum(pathwise, step.breakdown);
        }
        const AttributionBreakdown& cumulative = *report.cumulativeBreakdown;
        // The cumulative breakdown is the sum of the steps, not an attribution from first to last
        // market. That second view is the direct breakdown checked further down.
        checkSameSums(QStringLiteral("steps against the whole path"), pathwise, cumulative);
        checkBreakdown(QStringLiteral("cumulative"), cumulative);
        checkWaterfall(QStringLiteral("cumulative"), *report.cumulativeWaterfall, cumulative,
                       initialValue);
        checkApproximations(QStringLiteral("cumulative"), report.cumulativeApproximations,
                            cumulative);
        EXPECT_NEAR(QStringLiteral("modeled P/L"), *report.modeledPnlDollars,
                    finalValue - initialValue, 1e-6);
        EXPECT_NEAR(QStringLiteral("cumulative total"), cumulative.totalModeledPnlDollars,
                    *report.modeledPnlDollars, 1e-6);

        // The same sum in the other direction: each leg over the whole path, then the legs
        // together against the cumulative breakdown.
        AttributionBreakdown legs;
        for (const LegStepAttribution& leg : report.legCumulativeAttributions) {
            checkBreakdown(QStringLiteral("leg ") + leg.legId, leg.breakdown);
            EXPECT_NEAR(QStringLiteral("leg ") + leg.legId, leg.breakdown.totalModeledPnlDollars,
                        leg.endValueDollars - leg.startValueDollars, 1e-6);
            sum(legs, leg.breakdown);
        }
        checkSameSums(QStringLiteral("legs over the whole path"), legs, cumulative);

        const PathComparison& path = *report.pathComparison;
        checkBreakdown(QStringLiteral("direct"), path.directEndpointBreakdown);
        EXPECT_NEAR(QStringLiteral("direct total"),
                    path.directEndpointBreakdown.totalModeledPnlDollars,
                    cumulative.totalModeledPnlDollars, 1e-6); // repricing is path-independent
        // The path effect is the stepwise figure minus the direct one. A delta of 120 over the
        // steps against 100 from endpoint to endpoint gives 20. Since the totals agree, a shift in
        // one factor has to be offset in the others or in the residual.
        EXPECT_NEAR(QStringLiteral("delta path effect"),
                    path.pathEffectByFactor.value(QStringLiteral("delta_dollars")),
                    cumulative.deltaDollars - path.directEndpointBreakdown.deltaDollars, 1e-6);
        EXPECT_NEAR(QStringLiteral("residual path effect"),
                    path.pathEffectByFactor.value(QStringLiteral("residual_dollars")),
                    cumulative.residualDollars - path.directEndpointBreakdown.residualDollars,
                    1e-6);

        // Only some reports have observed prices. Where a bridge exists the observed performance
        // must exist too, as it is read at once.
        if (const auto& bridge = report.modeledVsObservedBridge) {
            const ObservedPerformance& observed = *report.observedPerformance;
            // The bridge adds its items, so a cost has to be stored there as a negative amount.
            // The observed record subtracts its fees instead and holds them as a positive amount:
            // a fee of 1.30 is -1.30 in the one and 1.30 in the other.
            EXPECT_NEAR(QStringLiteral("bridge to midpoint"),
                        bridge->modeledPnlDollars + bridge->entryModelVsFillEdgeDollars +
                            bridge->terminalMarketVsModelBasisDollars +
                            bridge->transactionFeesDollars,
                        bridge->observedMidpointPnlNetDollars, 1e-6);
            // The natural result is the midpoint result after the half-spread paid to close the
            // position. That cost is added as well, so it too is negative.
            EXPECT_NEAR(QStringLiteral("bridge to natural"),
                        bridge->observedMidpointPnlNetDollars +
                            bridge->liquidationHalfSpreadCostDollars,
                        bridge->observedNaturalPnlNetDollars, 1e-6);
            EXPECT_NEAR(QStringLiteral("observed net"), observed.observedMidpointPnlNetDollars,
                        observed.terminalMidpointValueDollars - observed.entryGrossDollars -
                            observed.transactionFeesDollars,
                        1e-6);
            // Ties the observed record to the last point of the history, so both describe the same
            // closing market.
            EXPECT_NEAR(QStringLiteral("terminal midpoint"), observed.terminalMidpointValueDollars,
                        *report.valuationHistory.last().observedMidpointValueDollars, 1e-6);
            EXPECT_NEAR(QStringLiteral("bridge starts at the model"), bridge->modeledPnlDollars,
                        *report.modeledPnlDollars, 1e-9);
        }
    }

    // The volatility is the forecast variance over the exchange's sessions from the close it was
    // made at through expiration (not calendar days scaled by 252/365), annualised.
    void mendroVolatilityIsItsForecast()
    {
        int checked = 0;
        for (const PresetExhibit& preset : m_presets)
            for (const MarketObservationCheckpoint& checkpoint : preset.request.checkpoints) {
                if (!checkpoint.volatility || !checkpoint.volatility->mendroEvidence)
                    continue;
                const ForecastEvidence& evidence = *checkpoint.volatility->mendroEvidence;
                // Variance per session times 252 sessions a year, then the square root. An
                // integrated variance of 0.004 over 20 sessions is 0.0002 a session and 0.0504 a
                // year, a volatility of about 0.2245.
                EXPECT_NEAR(
                    checkpoint.checkpointId, checkpoint.volatility->value,
                    std::sqrt(evidence.integratedVariance / evidence.varianceSessions * 252), 1e-6);
                QCOMPARE(evidence.nextSessionVarianceInterval90.size(), 2);
                QVERIFY(evidence.nextSessionVarianceInterval90[0] <
                        evidence.nextSessionVarianceInterval90[1]);
                // The session count is checked against each option leg, so a checkpoint with
                // forecast evidence needs legs whose expiries give the same count.
                for (const PositionLeg& leg : preset.request.position.legs)
                    if (const OptionPositionLeg* option = leg.option()) {
                        // Both dates are taken in UTC, so the time zone of the machine running the
                        // test cannot move one of them to a neighbouring day.
                        const QDate expiry = option->expirationTimestamp.toUTC().date();
                        // The holiday list covers 2026 only. A later expiry would have its
                        // holidays counted as sessions, so the year is checked before the count is
                        // used.
                        QCOMPARE(expiry.year(), 2026);
                        QCOMPARE(
                            evidence.varianceSessions,
                            double(sessionsAfter(evidence.historyCloseAt.toUTC().date(), expiry)));
                    }
                ++checked;
            }
        // Without this the test would pass silently if the presets no longer held forecast
        // evidence.
        QVERIFY(checked > 0);
    }

    void legValuesAreQuantLibPrices_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_presets.size(); ++i)
            QTest::newRow(qPrintable(m_presets[i].presetId)) << i;
    }

    void legValuesAreQuantLibPrices()
    {
        QFETCH(int, index);
        const PresetExhibit& preset = m_presets[index];
        const AttributionPricingEngine engine = preset.request.pricingEngine;
        int priced = 0;
        // Checkpoints and valuation points are matched by index, and so are the legs below. The
        // comparison of leg identifiers guards the second pairing.
        for (int c = 0; c < preset.request.checkpoints.size(); ++c) {
            const MarketObservationCheckpoint& checkpoint = preset.request.checkpoints[c];
            const ValuationHistoryPoint& point = preset.report.valuationHistory[c];
            if (!point.modeledValueDollars)
                continue;
            for (int l = 0; l < preset.request.position.legs.size(); ++l) {
                const PositionLeg& leg = preset.request.position.legs[l];
                const LegValuationPoint& valued = point.legValuations[l];
                QCOMPARE(valued.legId, leg.id());
                // The recorded scale must be the signed one, the same that positionValue uses,
                // because everyReportAddsUp multiplies it by the unit value without looking at the
                // direction again.
                QCOMPARE(valued.signedScale, signedScale(leg));
                if (leg.equity())
                    QCOMPARE(valued.unitValue, checkpoint.underlyingPrice->value);
                const OptionPositionLeg* option = leg.option();
                if (!option)
                    continue;
                // Rounded to whole days because quantLibUnitPrice works with dates. A checkpoint
                // 29.8 days before expiry is priced at 30 days, and one less than half a day
                // before it at 0, which means intrinsic value.
                const long days = std::lround(
                    double(checkpoint.timestamp.secsTo(option->expirationTimestamp)) / 86400.0);
                const double expected = quantLibUnitPrice(
                    engine, option->optionType == QLatin1String("call"),
                    checkpoint.underlyingPrice->value, option->strike, days,
                    volatilityOf(checkpoint, leg.id()), checkpoint.riskFreeRate->value,
                    checkpoint.dividendYield ? checkpoint.dividendYield->value : 0.0);
                // Compared per unit, before scaling, so the tolerance does not depend on the size
                // of the position.
                EXPECT_NEAR(checkpoint.checkpointId + u' ' + leg.id(), valued.unitValue, expected,
                            priceTolerance(engine));
                ++priced;
            }
        }
        // A preset must contribute at least one option price, or the loops above would have
        // skipped everything and proved nothing.
        QVERIFY(priced > 0);
    }

    void scenarioAnalysesAreRepricings_data()
    {
        QTest::addColumn<int>("index");
        // Only presets with a scenario report get a row, which lets the tests using this table
        // read the optional report directly. The volatility floor test shares these rows.
        for (int i = 0; i < m_presets.size(); ++i)
            if (m_presets[i].scenarioReport)
                QTest::newRow(qPrintable(m_presets[i].presetId)) << i;
    }

    void scenarioAnalysesAreRepricings()
    {
        QFETCH(int, index);
        const PresetExhibit& preset = m_presets[index];
        const ScenarioAnalysisReport& scenario = *preset.scenarioReport;
        // The rows of the matrix follow the volatility shifts and the columns the spot prices.
        QCOMPARE(scenario.spotVolMatrix.size(), scenario.volShiftGridPts.size());
        for (const QList<ScenarioCell>& row : scenario.spotVolMatrix) {
            QCOMPARE(row.size(), scenario.spotGridPrices.size());
            for (const ScenarioCell& cell : row) {
                EXPECT_NEAR(QStringLiteral("cell P/L"), cell.modeledPnlDollars,
                            cell.modeledValueDollars - scenario.anchorValueDollars, 1e-6);
                // The residual here is measured against the second-order estimate, so it is what
                // delta, gamma and the other terms of that estimate leave over. The curves below
                // follow the same rule.
                EXPECT_NEAR(QStringLiteral("cell residual"), cell.residualDollars,
                            cell.modeledPnlDollars - cell.secondOrderApproxPnlDollars, 1e-6);
            }
        }
        // The four curves have one point type and obey the same two identities. Pointers let a
        // single loop cover them without copying the lists.
        for (const auto* curve : {&scenario.spotCurve, &scenario.volatilityCurve,
                                  &scenario.timeDecayCurve, &scenario.rateCurve}) {
            QVERIFY(!curve->isEmpty());
            for (const SensitivityPoint& point : *curve) {
                EXPECT_NEAR(QStringLiteral("curve P/L"), point.repricedPnlDollars,
                            point.totalValueDollars - scenario.anchorValueDollars, 1e-6);
                EXPECT_NEAR(QStringLiteral("curve residual"), point.residualDollars,
                            point.repricedPnlDollars - point.secondOrderPnlDollars, 1e-6);
            }
        }
        for (const NamedStressOutcome& stress : scenario.namedScenarios) {
            checkBreakdown(stress.scenarioId, stress.breakdown);
            checkApproximations(stress.scenarioId, stress.approximations, stress.breakdown);
        }

        // The corner cells priced again (spot and volatility moved, nothing else), and each
        // named stress after all of its moves: a rate shift reaches every rate the position
        // earns or pays, the interest on cash collateral included.
        const auto anchor =
            std::find_if(preset.request.checkpoints.begin(), preset.request.checkpoints.end(),
                         [&](const MarketObservationCheckpoint& c) {
                             return c.timestamp == scenario.anchorTimestamp;
                         });
        // The anchor is found by its timestamp among the request's checkpoints. It must exist
        // before it is read, since the repricing starts from that checkpoint's inputs.
        QVERIFY(anchor != preset.request.checkpoints.end());
        // Opposite corners of the grid, the first cell of the first row and the last cell of the
        // last row. Two cells suffice to show that the shocks are applied with the right sign and
        // unit, and they keep the number of slow American repricings low.
        for (const ScenarioCell& cell :
             {scenario.spotVolMatrix.first().first(), scenario.spotVolMatrix.last().last()}) {
            // Shocks are stored in percent and volatility points, while MarketMove wants a factor
            // and a fraction. A spot shock of -20 becomes 0.8 and a shift of 5 points becomes
            // 0.05.
            const auto [value, tolerance] =
                positionValue(preset, *anchor,
                              {1 + cell.spotShockPct / 100, cell.volatilityShiftPts / 100, 0, 0});
            EXPECT_NEAR(QStringLiteral("cell value"), cell.modeledValueDollars, value,
                        tolerance + cent);
        }
        // The unmoved value comes from the same independent engine as the moved ones, so a
        // constant offset between the engines largely cancels in the difference.
        const auto [anchorValue, anchorTolerance] = positionValue(preset, *anchor, {});
        QVERIFY(!scenario.namedScenarios.isEmpty());
        for (const NamedStressOutcome& stress : scenario.namedScenarios) {
            // Basis points are divided by 10,000, so 100 of them become 0.01. Elapsed days are
            // passed as they are and act on both the option's remaining life and the interest on
            // cash.
            const auto [movedValue, movedTolerance] =
                positionValue(preset, *anchor,
                              {1 + stress.spotShockPct / 100, stress.volatilityShiftPts / 100,
                               stress.elapsedDays, stress.rateShiftBps / 1e4});
            // A profit is the difference of two engine prices, and each may be off by its own
            // tolerance, so the two are added.
            EXPECT_NEAR(stress.scenarioId, stress.breakdown.totalModeledPnlDollars,
                        movedValue - anchorValue, anchorTolerance + movedTolerance + cent);
        }
        // The volatility curve's lowest point: at the floor where the shift would pass it.
        const SensitivityPoint& lowest = scenario.volatilityCurve.first();
        // Repriced at the shift the point records, not at the one that may have been asked for, so
        // a shift cut short by the floor has to be stored as actually applied.
        const auto [lowestValue, lowestTolerance] =
            positionValue(preset, *anchor, {1, lowest.shockDelta / 100, 0, 0});
        EXPECT_NEAR(QStringLiteral("volatility curve at %1").arg(lowest.shockDelta),
                    lowest.totalValueDollars, lowestValue, lowestTolerance + cent);
    }

    // No scenario prices an option at a volatility at or below zero: every shift of the curves,
    // the matrix rows and cells and the stresses leaves each option leg at 1 % or more, read
    // from the anchor's own volatilities.
    void everyShockedVolatilityIsAboveZero_data() { scenarioAnalysesAreRepricings_data(); }

    void everyShockedVolatilityIsAboveZero()
    {
        QFETCH(int, index);
        const PresetExhibit& preset = m_presets[index];
        const ScenarioAnalysisReport& scenario = *preset.scenarioReport;
        const auto anchor =
            std::find_if(preset.request.checkpoints.begin(), preset.request.checkpoints.end(),
                         [&](const MarketObservationCheckpoint& c) {
                             return c.timestamp == scenario.anchorTimestamp;
                         });
        QVERIFY(anchor != preset.request.checkpoints.end());
        // Gathered first and then tried against each option leg, because legs may have
        // volatilities of their own and the same shift can suit one leg and go too low for
        // another.
        QList<std::pair<QString, double>> shifts; // where, in volatility points
        for (const SensitivityPoint& point : scenario.volatilityCurve)
            shifts.append({QStringLiteral("curve point"), point.shockDelta});
        for (double shift : scenario.volShiftGridPts)
            shifts.append({QStringLiteral("matrix row"), shift});
        for (const QList<ScenarioCell>& row : scenario.spotVolMatrix)
            for (const ScenarioCell& cell : row)
                shifts.append({QStringLiteral("matrix cell"), cell.volatilityShiftPts});
        for (const NamedStressOutcome& stress : scenario.namedScenarios)
            shifts.append({stress.scenarioId, stress.volatilityShiftPts});
        int options = 0;
        for (const PositionLeg& leg : preset.request.position.legs) {
            if (!leg.option())
                continue;
            ++options;
            const double anchorVolatility = volatilityOf(*anchor, leg.id());
            // The small allowance absorbs binary rounding: 21 percent shifted by -20 points should
            // give exactly 0.01 but can land a hair below it.
            for (const auto& [where, shift] : shifts)
                QVERIFY2(anchorVolatility + shift / 100 >= 0.01 - 1e-12,
                         qPrintable(QStringLiteral("%1 %2: %3 + %4 points")
                                        .arg(where, leg.id())
                                        .arg(anchorVolatility * 100)
                                        .arg(shift)));
        }
        // A position without options would leave the loop with nothing to test.
        QVERIFY(options > 0);
        // The curve's first point is the parameter it is drawn at: above zero too.
        for (const SensitivityPoint& point : scenario.volatilityCurve)
            QVERIFY2(point.parameterValue > 0, qPrintable(QString::number(point.parameterValue)));
    }

    // A rate shock reaches the cash collateral too, and that is a rate effect: Rho holds the
    // options' rho and the extra interest the collateral earns over the stress's days (worked out
    // here from its principal), so Residual keeps only what the Greeks leave unexplained.
    void collateralRateEffectIsRho()
    {
        int checked = 0;
        for (const PresetExhibit& preset : m_presets) {
            if (!preset.scenarioReport)
                continue;
            const ScenarioAnalysisReport& scenario = *preset.scenarioReport;
            // The signed principal of the interest-bearing cash only: collateral held counts up,
            // collateral owed counts down, and cash that accrues nothing has no rate effect.
            double principal = 0;
            for (const PositionLeg& leg : preset.request.position.legs)
                if (const CashCollateralLeg* cash = leg.cash(); cash && cash->accruesInterest)
                    principal += signedScale(leg) * cash->principalDollars;
            if (principal == 0)
                continue;
            // Looked up in the valuation history rather than the request's checkpoints, because
            // the net rho of the position is recorded there.
            const auto anchor =
                std::find_if(preset.report.valuationHistory.begin(),
                             preset.report.valuationHistory.end(), [&](const auto& point) {
                                 return point.timestamp == scenario.anchorTimestamp;
                             });
            // Takes the first stress that moves the rate. One that leaves it alone would give a
            // rate effect of zero and prove nothing.
            const auto stress = std::find_if(
                scenario.namedScenarios.begin(), scenario.namedScenarios.end(),
                [](const NamedStressOutcome& s) { return s.rateShiftBps != 0; });
            QVERIFY(anchor != preset.report.valuationHistory.end() && anchor->netRhoPerRatePt);
            QVERIFY(stress != scenario.namedScenarios.end());
            const double rate = *anchor->riskFreeRatePct / 100;
            const double years = stress->elapsedDays / 365;
            // The extra interest is the growth at the shifted rate minus the growth at the old
            // one. For 10,000 at 4 percent, shifted by 100 basis points over 73 days, that is
            // exp(0.01) - exp(0.008), or about 20.18. Interest at the unshifted rate is left out
            // because it would be earned anyway.
            const double collateral =
                principal * (std::exp((rate + stress->rateShiftBps / 1e4) * years) -
                             std::exp(rate * years));
            // Net rho is given per percentage point, so basis points are divided by 100: a rho of
            // -12 and a shift of 50 give -6.
            const double options = *anchor->netRhoPerRatePt * stress->rateShiftBps / 100;
            EXPECT_NEAR(preset.presetId + u' ' + stress->scenarioId,
                        stress->breakdown.rhoDollars, options + collateral, 0.5);
            // If the extra interest were booked as residual, the residual would be about as large
            // as the interest itself and fail this limit. The strict comparison also requires a
            // stress with elapsed days, because otherwise the collateral effect is zero.
            QVERIFY2(std::abs(stress->breakdown.residualDollars) < 0.1 * std::abs(collateral),
                     qPrintable(QString::number(stress->breakdown.residualDollars)));
            ++checked;
        }
        QVERIFY(checked > 0);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_PositionAttributionPresets)
#include "tst_PositionAttributionPresets.moc"
