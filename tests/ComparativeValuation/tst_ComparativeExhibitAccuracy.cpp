#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/SensitivityExplorerSeries.h"
#include "KimPutBoundary.h"

#include <QRegularExpression>
#include <QtTest>

#include <ql/exercise.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/blackcalculator.hpp>
#include <ql/pricingengines/vanilla/qdfpamericanengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

// The reference exhibit's early-exercise figures against QuantLib: the boundary, the verdict,
// and which sweep points and surface cells are worth their intrinsic value. The oracle is
// QuantLib's high-precision fixed-point engine (Andersen, Lake and Offengenden), a method of its
// own beside the exhibit's lattice and grid. Every digit the exhibit prints of the boundary is
// checked against a boundary of the test's own (KimPutBoundary: the value-matching equation on
// meshes even in √τ, extrapolated), which shares no code and no discretisation with the
// generator's.

namespace ql = QuantLib;

namespace {

struct PutMarket
{
    double spot = 0;
    double strike = 0;
    double days = 0;
    double vol = 0;
    double rate = 0;
    double yield = 0;

    double intrinsic() const { return std::max(strike - spot, 0.0); }
};

const ql::Date valuationDate(16, ql::November, 2026);

// The American put by QuantLib's fixed-point engine. A horizon of t years is the same problem as
// one year at volatility σ√t, rate r·t and yield q·t: the scaling reaches the exhibit's
// fractional days, which dates cannot.
double americanPut(const PutMarket& m)
{
    ql::Settings::instance().evaluationDate() = valuationDate;
    const double years = m.days / 365.0;
    const ql::DayCounter dayCounter = ql::Actual365Fixed();
    auto flat = [&](double rate) {
        return ql::Handle<ql::YieldTermStructure>(
            ql::ext::make_shared<ql::FlatForward>(valuationDate, rate * years, dayCounter));
    };
    const ql::Handle<ql::BlackVolTermStructure> vol(ql::ext::make_shared<ql::BlackConstantVol>(
        valuationDate, ql::NullCalendar(), m.vol * std::sqrt(years), dayCounter));
    const auto process = ql::ext::make_shared<ql::BlackScholesMertonProcess>(
        ql::Handle<ql::Quote>(ql::ext::make_shared<ql::SimpleQuote>(m.spot)), flat(m.yield),
        flat(m.rate), vol);
    ql::VanillaOption option(
        ql::ext::make_shared<ql::PlainVanillaPayoff>(ql::Option::Put, m.strike),
        ql::ext::make_shared<ql::AmericanExercise>(valuationDate,
                                                   valuationDate + ql::Period(1, ql::Years)));
    option.setPricingEngine(ql::ext::make_shared<ql::QdFpAmericanEngine>(
        process, ql::QdFpAmericanEngine::highPrecisionScheme()));
    return option.NPV();
}

// The European twin by QuantLib's closed form (BlackCalculator), at the same scaled market.
double europeanPut(const PutMarket& m)
{
    const double years = m.days / 365.0;
    if (years <= 0)
        return m.intrinsic();
    const double discount = std::exp(-m.rate * years);
    const double forward = m.spot * std::exp(-m.yield * years) / discount;
    return ql::BlackCalculator(ql::Option::Put, m.strike, forward, m.vol * std::sqrt(years),
                               discount)
        .value();
}

// What holding on is worth above exercising at once.
double holdingGap(PutMarket m, double spot)
{
    m.spot = spot;
    return americanPut(m) - m.intrinsic();
}

// The critical spot at the market's horizon. Above it the put exceeds its payoff by about
// c·(S − S*)² (smooth fit), so √gap is nearly a straight line in S that reaches zero at S*: the
// line through the spots where the gap is 1e-5 and 1e-4 (well above the engine's noise, below 1e-6
// inside the region) meets zero there.
double criticalSpot(const PutMarket& m)
{
    auto spotWhereGapIs = [&](double gap) {
        double low = 0.2 * m.strike, high = m.strike;
        for (int i = 0; i < 36; ++i) {
            const double middle = 0.5 * (low + high);
            (holdingGap(m, middle) < gap ? low : high) = middle;
        }
        return 0.5 * (low + high);
    };
    const double small = 1e-5, large = 1e-4;
    const double nearer = spotWhereGapIs(small), farther = spotWhereGapIs(large);
    return nearer - std::sqrt(small) * (farther - nearer) / (std::sqrt(large) - std::sqrt(small));
}

// The exhibit's boundary sits within a cent of the critical spot read off QuantLib's values (a
// reading that lands up to about $0.006 off: near S* the value rises above the payoff only
// quadratically).
constexpr double boundaryTolerance = 0.01;
// A figure printed to four decimals is right when the exact value rounds to it: it lies within
// half a unit of the fourth decimal of it.
constexpr double halfLastPrintedDigit = 0.5e-4;
// The test's own boundary must know the exact one to well within that: a fifth of it, so that a
// figure printed one unit off in its last digit is found whenever the exact value lies more than
// that from a rounding midpoint.
constexpr double knownToWithin = 1e-5;
// A point this far below QuantLib's boundary lies inside the exercise region whichever of the
// two methods draws it; nearer to it either verdict is within the boundary's accuracy.
constexpr double regionMargin = 0.02;
// Below this the engine's gap is noise (up to 8e-7 inside the region): the put is worth its
// intrinsic value.
constexpr double exercisedGap = 1e-6;
// The control-variate lattices against QuantLib where the put is held, twice their own
// discretisation error: 400 steps in the sweeps (up to $0.005 off), 150 in the surface (up to
// $0.01 off, at the money and next to the boundary).
constexpr double sweepTolerance = 0.01;
constexpr double surfaceTolerance = 0.02;
// Inside the region every American engine's vega and rho are zero: the lattice's, bumped on its
// own side of the boundary, exactly; the finite-difference mesh's within its interpolation noise
// (5e-8 at 400 x 400).
constexpr double exercisedSlopeTolerance = 1e-6;
// Where the put is held, the sweeps' American vega and rho against QuantLib's slope, per point
// (the 400-step lattice's bumps missed by 0.0039 in vega at 630 days). At a rate of zero, where
// the slope has a kink, a one-point difference on one side keeps the curvature of that side
// (0.0066).
constexpr double heldSlopeTolerance = 1e-3;
constexpr double kinkSlopeTolerance = 0.01;
// The sweeps' lattice delta, gamma and theta per day against QuantLib's where the put is held: the
// 4000-step tree is within 2e-4 in delta and gamma; its theta, a difference of terms about 50 times
// larger next to the boundary, within 2e-5 a day. The 400-step tree missed by 0.0018 in delta,
// 0.019 in gamma and 9e-5 a day in theta there.
constexpr double heldDeltaTolerance = 5e-4;
constexpr double heldGammaTolerance = 5e-4;
constexpr double heldThetaTolerance = 3e-5;
constexpr double heldThetaRelativeTolerance = 0.01;

ComparativeValuationResultDTO exhibitResult()
{
    return ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
               ComparativeFixtures::exhibitBytes())
        .artifact.result;
}

struct PrintedBoundaryPoint
{
    QString list;
    BoundaryPointDTO point;
};

// Every boundary point the exhibit prints: the decomposition's and the surface curve's.
QList<PrintedBoundaryPoint> printedBoundary()
{
    const ComparativeValuationResultDTO result = exhibitResult();
    QList<PrintedBoundaryPoint> points;
    for (const BoundaryPointDTO& point : result.earlyExercise.criticalExerciseBoundary)
        points.append({QStringLiteral("decomposition"), point});
    for (const BoundaryPointDTO& point : result.surface->exerciseBoundaryCurve)
        points.append({QStringLiteral("surface curve"), point});
    return points;
}

PutMarket exhibitMarket()
{
    const ComparativeDomainRequestDTO request =
        ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
            ComparativeFixtures::exhibitBytes())
            .artifact.request;
    return {request.underlyingPrice,
            request.strike,
            exhibitResult().daysToExpiration,
            request.volatility,
            request.riskFreeRate,
            request.dividends.continuousYield.value_or(0.0)};
}

// The market of a sweep point: the contract with one input moved.
PutMarket sweptMarket(PutMarket m, const QString& axis, double x)
{
    if (axis == u"underlying_price")
        m.spot = x;
    else if (axis == u"volatility")
        m.vol = x;
    else if (axis == u"risk_free_rate")
        m.rate = x;
    else if (axis == u"days_to_expiration")
        m.days = x;
    return m;
}

// Inside the exercise region with room to spare: a spot a little higher is still in the money
// and still exercised.
bool clearlyExercised(const PutMarket& m)
{
    const double higher = m.spot + regionMargin;
    return higher < m.strike && holdingGap(m, higher) < exercisedGap;
}

QString describe(const PutMarket& m)
{
    return QStringLiteral("S=%1 K=%2 %3 days σ=%4 r=%5")
        .arg(m.spot)
        .arg(m.strike)
        .arg(m.days)
        .arg(m.vol)
        .arg(m.rate);
}

// The critical spot at a horizon by the test's own method.
KimCriticalSpot independentCriticalSpot(const PutMarket& m, double days)
{
    return kimPutCriticalSpots({m.strike, m.vol, m.rate, m.yield}, {days / 365.0}).front();
}

// One American value the exhibit prints, with the intrinsic value of its own market, worked out
// here from its spot and strike.
struct AmericanFigure
{
    QString where;
    double value = 0;
    double intrinsic = 0;
    int decimals = 8; // as printed: a value may round to half a unit of the last below its floor
    double european = 0; // the European twin's value, by QuantLib
};

// The vega or rho of one American engine at one market, as printed.
struct BumpedGreekFigure
{
    QString where;
    PutMarket market;
    bool volatility = true; // else the rate
    double perPoint = 0;
};

// The slope of QuantLib's American value per point of volatility or rate, by a central
// difference of a fortieth of a point: the fixed-point engine's value is smooth in both where the
// put is held, and its noise (below 1e-8 outside the region) moves the slope by less than 1e-5.
// A tenth of a point reached across the boundary at 450 days, where the slope has a kink (a rho
// of -0.0044 for -0.0029).
double quantLibSlopePerPoint(PutMarket m, bool volatility)
{
    constexpr double step = 0.00025;
    double& input = volatility ? m.vol : m.rate;
    const double at = input;
    input = at + step;
    const double up = americanPut(m);
    input = at - step;
    const double down = americanPut(m);
    return (up - down) / (2 * step) * 0.01;
}

// QuantLib's slope per point of rate from one side alone, over a tenth of a point.
double quantLibOneSidedRhoPerPoint(PutMarket m, double step)
{
    const double at = americanPut(m);
    m.rate += step;
    return (americanPut(m) - at) / step * 0.01;
}

// Inside the exercise region with room to spare in every input a Greek is bumped in: the put is
// worth its payoff there whatever the volatility or rate, so its vega and rho are zero.
bool clearlyExercisedAround(const PutMarket& m)
{
    for (const bool volatility : {true, false})
        for (const double by : {-0.001, 0.001}) {
            PutMarket moved = m;
            (volatility ? moved.vol : moved.rate) += by;
            if (!clearlyExercised(moved))
                return false;
        }
    return clearlyExercised(m);
}

// QuantLib's delta, gamma and theta per day of a held put, by differences of its fixed-point values
// (noise below 1e-8): in spot over steps of five cents, central where the spot lies well above the
// boundary, else from the spot upwards (second-order one-sided), so that no difference reaches
// into the exercise region where the gamma jumps to zero; in time over steps of a twentieth of a
// day towards a longer horizon, which lies further from the boundary still.
struct HeldGreeks
{
    double delta = 0, gamma = 0, thetaPerDay = 0;
};

HeldGreeks quantLibHeldGreeks(const PutMarket& m, std::optional<double> boundary)
{
    constexpr double h = 0.05;
    const auto at = [&](double spot) {
        PutMarket moved = m;
        moved.spot = spot;
        return americanPut(moved);
    };
    HeldGreeks greeks;
    const double v0 = americanPut(m);
    if (!boundary || m.spot - 2 * h > *boundary) {
        const double up = at(m.spot + h), down = at(m.spot - h);
        greeks.delta = (up - down) / (2 * h);
        greeks.gamma = (up - 2 * v0 + down) / (h * h);
    } else {
        const double v1 = at(m.spot + h), v2 = at(m.spot + 2 * h), v3 = at(m.spot + 3 * h);
        greeks.delta = (-3 * v0 + 4 * v1 - v2) / (2 * h);
        greeks.gamma = (2 * v0 - 5 * v1 + 4 * v2 - v3) / (h * h);
    }
    constexpr double dayStep = 0.05;
    PutMarket longer = m;
    longer.days = m.days + dayStep;
    const double t1 = americanPut(longer);
    longer.days = m.days + 2 * dayStep;
    const double t2 = americanPut(longer);
    greeks.thetaPerDay = -(-3 * v0 + 4 * t1 - t2) / (2 * dayStep);
    return greeks;
}

// Whether a figure printed to four decimals is the exact value's, given a reference and how far
// that reference may lie from the exact value.
bool printedDigitsAreRight(double printed, const KimCriticalSpot& reference)
{
    return std::abs(printed - reference.spot) <= halfLastPrintedDigit + reference.errorBound;
}

} // namespace

Q_DECLARE_METATYPE(AmericanFigure)
Q_DECLARE_METATYPE(PutMarket)
Q_DECLARE_METATYPE(GreeksSnapshotDTO)
Q_DECLARE_METATYPE(BumpedGreekFigure)

class tst_ComparativeExhibitAccuracy : public QObject
{
    Q_OBJECT

private slots:
    void boundaryAgreesWithQuantLib_data();
    void boundaryAgreesWithQuantLib();
    void boundaryFallsAsTheHorizonGrows();
    void everyPrintedBoundaryDigitIsRight_data();
    void everyPrintedBoundaryDigitIsRight();
    void criticalPriceIsTheBoundarysAtTheHorizon();
    void verdictFollowsTheExerciseRegion();
    void sweepPointsInsideTheRegionAreWorthIntrinsic();
    void surfaceCellsInsideTheRegionAreWorthIntrinsic();
    void noAmericanValueIsBelowIntrinsic_data();
    void noAmericanValueIsBelowIntrinsic();
    void bumpedGreeksAreTheSlopesQuantLibFinds_data();
    void bumpedGreeksAreTheSlopesQuantLibFinds();
    void sweepLatticeGreeksAreQuantLibs_data();
    void sweepLatticeGreeksAreQuantLibs();
};

void tst_ComparativeExhibitAccuracy::boundaryAgreesWithQuantLib_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<double>("exhibitSpot");
    const ComparativeValuationResultDTO result = exhibitResult();
    // The decomposition's first day, a month, a quarter, half a year, three quarters and the
    // horizon; a few of the surface curve's own horizons between them.
    const QList<BoundaryPointDTO>& decomposition = result.earlyExercise.criticalExerciseBoundary;
    for (int index : {0, 2, 6, 12, 18, 24}) {
        const BoundaryPointDTO& point = decomposition.at(index);
        QTest::addRow("decomposition at %.4f days", point.daysToExpiration)
            << point.daysToExpiration << point.criticalSpot.value_or(qQNaN());
    }
    const QList<BoundaryPointDTO>& curve = result.surface->exerciseBoundaryCurve;
    for (int index : {0, 5, 11, 17}) {
        const BoundaryPointDTO& point = curve.at(index);
        QTest::addRow("surface curve at %.4f days", point.daysToExpiration)
            << point.daysToExpiration << point.criticalSpot.value_or(qQNaN());
    }
}

void tst_ComparativeExhibitAccuracy::boundaryAgreesWithQuantLib()
{
    QFETCH(double, days);
    QFETCH(double, exhibitSpot);
    PutMarket market = exhibitMarket();
    market.days = days;
    const double reference = criticalSpot(market);
    QVERIFY2(std::abs(exhibitSpot - reference) <= boundaryTolerance,
             qPrintable(QStringLiteral("exhibit %1, QuantLib %2")
                            .arg(exhibitSpot, 0, 'f', 4)
                            .arg(reference, 0, 'f', 4)));
}

void tst_ComparativeExhibitAccuracy::boundaryFallsAsTheHorizonGrows()
{
    // A put's critical spot falls as the time to expiry grows, in both lists of points.
    const ComparativeValuationResultDTO result = exhibitResult();
    for (const QList<BoundaryPointDTO>* boundary :
         {&result.earlyExercise.criticalExerciseBoundary, &result.surface->exerciseBoundaryCurve}) {
        QVERIFY(boundary->size() > 1);
        for (qsizetype i = 1; i < boundary->size(); ++i) {
            const BoundaryPointDTO& shorter = boundary->at(i - 1);
            const BoundaryPointDTO& longer = boundary->at(i);
            QVERIFY(shorter.criticalSpot && longer.criticalSpot);
            QVERIFY2(longer.daysToExpiration > shorter.daysToExpiration &&
                         *longer.criticalSpot < *shorter.criticalSpot,
                     qPrintable(QStringLiteral("%1 at %2 days, then %3 at %4 days")
                                    .arg(*shorter.criticalSpot)
                                    .arg(shorter.daysToExpiration)
                                    .arg(*longer.criticalSpot)
                                    .arg(longer.daysToExpiration)));
        }
    }
}

void tst_ComparativeExhibitAccuracy::everyPrintedBoundaryDigitIsRight_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<double>("printed");
    for (const PrintedBoundaryPoint& printed : printedBoundary()) {
        QVERIFY(printed.point.criticalSpot);
        QTest::addRow("%s at %.4f days", qPrintable(printed.list), printed.point.daysToExpiration)
            << printed.point.daysToExpiration << *printed.point.criticalSpot;
    }
}

void tst_ComparativeExhibitAccuracy::everyPrintedBoundaryDigitIsRight()
{
    QFETCH(double, days);
    QFETCH(double, printed);
    const KimCriticalSpot reference = independentCriticalSpot(exhibitMarket(), days);
    QVERIFY2(
        reference.errorBound < knownToWithin,
        qPrintable(QStringLiteral("the reference is known only to %1").arg(reference.errorBound)));
    QVERIFY2(printedDigitsAreRight(printed, reference),
             qPrintable(QStringLiteral("printed %1, exact %2 (within %3)")
                            .arg(printed, 0, 'f', 4)
                            .arg(reference.spot, 0, 'f', 7)
                            .arg(reference.errorBound, 0, 'g', 2)));
}

// The critical price that the exhibit prints in words, "$80.8751" in its explanation, its
// critical finding and its report, and as that finding's measured spread over the spot, is the
// boundary at the contract's horizon, to every digit printed.
void tst_ComparativeExhibitAccuracy::criticalPriceIsTheBoundarysAtTheHorizon()
{
    const ComparativeValuationResponseDTO response =
        ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
            ComparativeFixtures::exhibitBytes());
    const ComparativeValuationResultDTO& result = response.artifact.result;
    const PutMarket market = exhibitMarket();
    const KimCriticalSpot reference = independentCriticalSpot(market, market.days);
    QVERIFY(reference.errorBound < knownToWithin);

    const auto finding = std::find_if(
        result.disagreements.cbegin(), result.disagreements.cend(),
        [](const DisagreementDiagnosticDTO& d) { return d.category == u"boundary_sensitivity"; });
    QVERIFY(finding != result.disagreements.cend() && finding->measuredSpread);
    QVERIFY2(printedDigitsAreRight(market.spot + *finding->measuredSpread, reference),
             qPrintable(QString::number(*finding->measuredSpread)));

    const QRegularExpression criticalPrice(QStringLiteral(
        R"((?:critical spot S\* of |S\* at the one-year horizon is |horizon: )\$(\d+\.\d{4}))"));
    const QStringList texts{result.earlyExercise.explanation, finding->detail,
                            response.markdownReport};
    for (const QString& text : texts) {
        const QRegularExpressionMatch match = criticalPrice.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text.left(200)));
        const double printed = match.captured(1).toDouble();
        QVERIFY2(printedDigitsAreRight(printed, reference),
                 qPrintable(QStringLiteral("printed %1, exact %2")
                                .arg(match.captured(1))
                                .arg(reference.spot, 0, 'f', 7)));
    }
}

void tst_ComparativeExhibitAccuracy::verdictFollowsTheExerciseRegion()
{
    const ComparativeValuationResultDTO result = exhibitResult();
    const PutMarket market = exhibitMarket();
    const double reference = criticalSpot(market);
    const bool exercised = market.spot <= reference;
    QVERIFY2(std::abs(market.spot - reference) > regionMargin, "the spot sits on the boundary");

    const EarlyExerciseDecompositionDTO& early = result.earlyExercise;
    QCOMPARE(early.earlyExerciseOptimalNow, exercised);
    const EngineValuationDTO* lattice = result.engine(QStringLiteral("crr_american_v1"));
    QVERIFY(lattice);
    QCOMPARE(lattice->exerciseRegion, std::optional(exercised));
    QVERIFY(exercised); // the exhibit's contract: S = 80 below S* ≈ 80.87
    // Exercised now, the put is worth its intrinsic value: so is the American value of the
    // decomposition, and its premium is what the European twin falls short of it.
    QCOMPARE(early.americanValue, std::optional(early.immediateIntrinsic));
    QVERIFY(std::abs(market.intrinsic() - americanPut(market)) < exercisedGap);
    QVERIFY(std::abs(*early.earlyExercisePremium -
                     (early.immediateIntrinsic - *early.europeanReferenceValue)) < 1e-8);
    QCOMPARE(early.americanExtrinsic, std::optional(0.0));
}

void tst_ComparativeExhibitAccuracy::sweepPointsInsideTheRegionAreWorthIntrinsic()
{
    const ComparativeValuationResultDTO result = exhibitResult();
    const PutMarket contract = exhibitMarket();
    int exercisedPoints = 0;
    for (const SensitivityAxisSeriesDTO& series : result.sensitivities->axes) {
        for (const SensitivityPointDTO& point : series.points) {
            const PutMarket market = sweptMarket(contract, series.axis, point.xValue);
            // The American value that the sensitivity chart draws for the lattice.
            const std::optional<double> american = SensitivityExplorerSeries::extract(
                SensitivityMetricSelection::modelValue, point, QStringLiteral("crr_american_v1"));
            QVERIFY(american && point.bsmEuropeanV2Value && point.earlyExercisePremium);
            const QString where = series.axis + u' ' + describe(market);
            // Each of the three is written to eight decimals.
            QVERIFY2(std::abs(*point.earlyExercisePremium -
                              (*american - *point.bsmEuropeanV2Value)) < 2e-8,
                     qPrintable(where));
            if (clearlyExercised(market)) {
                ++exercisedPoints;
                QVERIFY2(*american == point.intrinsicValue, qPrintable(where));
                QVERIFY2(!point.crrAmericanV1CvValue, qPrintable(where));
            } else {
                const double reference = americanPut(market);
                QVERIFY2(std::abs(*american - reference) <= sweepTolerance,
                         qPrintable(QStringLiteral("%1: exhibit %2, QuantLib %3")
                                        .arg(where)
                                        .arg(*american, 0, 'f', 6)
                                        .arg(reference, 0, 'f', 6)));
            }
        }
    }
    QVERIFY(exercisedPoints > 0); // the contract's own point among them
}

void tst_ComparativeExhibitAccuracy::surfaceCellsInsideTheRegionAreWorthIntrinsic()
{
    const ComparativeSurfaceDTO surface = *exhibitResult().surface;
    PutMarket market = exhibitMarket();
    int exercisedCells = 0;
    for (qsizetype row = 0; row < surface.daysToExpiration.size(); ++row) {
        market.days = surface.daysToExpiration[row];
        if (market.days <= 0)
            continue; // at expiry every cell is its payoff
        for (qsizetype column = 0; column < surface.underlyingPrices.size(); ++column) {
            market.spot = surface.underlyingPrices[column];
            const double american = surface.americanCrrValueGrid[row][column];
            const double intrinsic = surface.intrinsicGrid[row][column];
            QCOMPARE(intrinsic, market.intrinsic());
            // The grids are written to six decimals.
            QVERIFY2(std::abs(surface.earlyExercisePremiumGrid[row][column] -
                              std::max(american - surface.europeanValueGrid[row][column], 0.0)) <
                         2e-6,
                     qPrintable(describe(market)));
            if (clearlyExercised(market)) {
                ++exercisedCells;
                QVERIFY2(american == intrinsic, qPrintable(describe(market)));
            } else {
                const double reference = americanPut(market);
                QVERIFY2(std::abs(american - reference) <= surfaceTolerance,
                         qPrintable(QStringLiteral("%1: exhibit %2, QuantLib %3")
                                        .arg(describe(market))
                                        .arg(american, 0, 'f', 6)
                                        .arg(reference, 0, 'f', 6)));
            }
        }
    }
    QVERIFY(exercisedCells > 0);
}

// An American put is worth at least its payoff and at least its European twin: no American value
// in the exhibit lies below the intrinsic value of its own market (taken here from its spot and
// strike, not from the exhibit) or below QuantLib's European value there, beyond the rounding of
// its last printed decimal. The finite-difference mesh and the lattice's corrections may take a
// value there next to the exercise boundary (19.99995 for 20), the 400-step tree at a rate of zero
// below the European twin it equals there (21.18501 for 21.18593).
void tst_ComparativeExhibitAccuracy::noAmericanValueIsBelowIntrinsic_data()
{
    QTest::addColumn<QList<AmericanFigure>>("figures");
    const ComparativeValuationResultDTO result = exhibitResult();
    const PutMarket contract = exhibitMarket();
    const double intrinsic = contract.intrinsic();
    const double european = europeanPut(contract);

    QList<AmericanFigure> engines;
    for (const EngineValuationDTO& engine : result.engines) {
        if (engine.exerciseStyleModeled != u"american")
            continue;
        for (const auto& [what, value] :
             {std::pair{"model value", engine.modelValue},
              std::pair{"control-variate value", engine.controlVariateValue},
              std::pair{"Richardson value", engine.richardsonValue}})
            if (value)
                engines.append({engine.engineId + u' ' + QLatin1String(what), *value, intrinsic, 8,
                                european});
    }
    QTest::newRow("American engines") << engines;

    QList<AmericanFigure> lattice;
    for (const CrrConvergenceRowDTO& rung : result.convergence->crrLadder)
        for (const auto& [what, value] : {std::pair{"raw", rung.rawCrrValue},
                                          std::pair{"control variate", rung.controlVariateValue},
                                          std::pair{"Richardson", rung.richardsonValue}})
            lattice.append({QStringLiteral("%1 steps, %2").arg(rung.steps).arg(QLatin1String(what)),
                            value, intrinsic, 8, european});
    QTest::newRow("lattice ladder") << lattice;

    QList<AmericanFigure> mesh;
    for (const FdConvergenceRowDTO& rung : result.convergence->fdLadder)
        mesh.append({QStringLiteral("%1 x %2").arg(rung.timeSteps).arg(rung.spaceSteps),
                     rung.modelValue, intrinsic, 8, european});
    QTest::newRow("finite-difference ladder") << mesh;

    for (const SensitivityAxisSeriesDTO& series : result.sensitivities->axes) {
        QList<AmericanFigure> sweep;
        for (const SensitivityPointDTO& point : series.points) {
            const PutMarket market = sweptMarket(contract, series.axis, point.xValue);
            for (const auto& [what, value] :
                 {std::pair{"lattice", point.crrAmericanV1Value},
                  std::pair{"control variate", point.crrAmericanV1CvValue},
                  std::pair{"finite differences", point.americanFdV1Value}})
                if (value)
                    sweep.append({describe(market) + u' ' + QLatin1String(what), *value,
                                  market.intrinsic(), 8, europeanPut(market)});
        }
        QTest::addRow("%s sweep", qPrintable(series.axis)) << sweep;
    }

    const ComparativeSurfaceDTO& surface = *result.surface;
    QList<AmericanFigure> cells;
    PutMarket cell = contract;
    for (qsizetype row = 0; row < surface.daysToExpiration.size(); ++row)
        for (qsizetype column = 0; column < surface.underlyingPrices.size(); ++column) {
            cell.days = surface.daysToExpiration[row];
            cell.spot = surface.underlyingPrices[column];
            cells.append({describe(cell), surface.americanCrrValueGrid[row][column],
                          cell.intrinsic(), 6, europeanPut(cell)});
        }
    QTest::newRow("value surface") << cells;
}

void tst_ComparativeExhibitAccuracy::noAmericanValueIsBelowIntrinsic()
{
    QFETCH(QList<AmericanFigure>, figures);
    QVERIFY(!figures.isEmpty());
    for (const AmericanFigure& figure : std::as_const(figures)) {
        // Half a unit of the last printed decimal, and QuantLib's own rounding of the closed form.
        const double rounding = 0.5 * std::pow(10.0, -figure.decimals) + 1e-12;
        QVERIFY2(figure.value >= figure.intrinsic - rounding,
                 qPrintable(QStringLiteral("%1: %2 below the intrinsic value %3")
                                .arg(figure.where)
                                .arg(figure.value, 0, 'f', figure.decimals + 2)
                                .arg(figure.intrinsic, 0, 'f', figure.decimals + 2)));
        QVERIFY2(figure.value >= figure.european - rounding,
                 qPrintable(QStringLiteral("%1: %2 below the European value %3")
                                .arg(figure.where)
                                .arg(figure.value, 0, 'f', figure.decimals + 2)
                                .arg(figure.european, 0, 'f', figure.decimals + 2)));
    }
}

// Every American vega and rho the exhibit prints is the slope of the put's value: of the engines
// and of the lattice at each sweep point, against QuantLib's fixed-point engine. A bump that
// carries the market across the exercise boundary measures the crossing instead (the contract,
// inside the region, showed a rho of -0.0053 so, against a slope of zero).
void tst_ComparativeExhibitAccuracy::bumpedGreeksAreTheSlopesQuantLibFinds_data()
{
    QTest::addColumn<BumpedGreekFigure>("figure");
    const ComparativeValuationResultDTO result = exhibitResult();
    const PutMarket contract = exhibitMarket();
    const auto addRows = [](const QString& where, const PutMarket& market,
                            const std::optional<GreeksSnapshotDTO>& greeks) {
        QVERIFY2(greeks && greeks->vegaPerVolPoint && greeks->rhoPerRatePoint, qPrintable(where));
        QTest::addRow("%s vega", qPrintable(where))
            << BumpedGreekFigure{where, market, true, *greeks->vegaPerVolPoint};
        QTest::addRow("%s rho", qPrintable(where))
            << BumpedGreekFigure{where, market, false, *greeks->rhoPerRatePoint};
    };
    for (const EngineValuationDTO& engine : result.engines)
        if (engine.exerciseStyleModeled == u"american")
            addRows(engine.engineId, contract, engine.greeks);
    for (const SensitivityAxisSeriesDTO& series : result.sensitivities->axes)
        for (const SensitivityPointDTO& point : series.points) {
            const PutMarket market = sweptMarket(contract, series.axis, point.xValue);
            addRows(series.axis + QStringLiteral(" sweep, ") + describe(market), market,
                    point.crrAmericanV1Greeks);
        }
}

void tst_ComparativeExhibitAccuracy::bumpedGreeksAreTheSlopesQuantLibFinds()
{
    QFETCH(BumpedGreekFigure, figure);
    if (clearlyExercisedAround(figure.market)) {
        QVERIFY2(std::abs(figure.perPoint) <= exercisedSlopeTolerance,
                 qPrintable(QStringLiteral("%1: %2 inside the exercise region, where the slope "
                                           "is zero")
                                .arg(figure.where)
                                .arg(figure.perPoint, 0, 'g', 6)));
        return;
    }
    // At a rate of zero the put gains its exercise region: its value has a kink there, and either
    // one-sided slope is one.
    if (!figure.volatility && figure.market.rate == 0) {
        const double below = quantLibOneSidedRhoPerPoint(figure.market, -0.001);
        const double above = quantLibOneSidedRhoPerPoint(figure.market, 0.001);
        QVERIFY2(std::abs(figure.perPoint - below) <= kinkSlopeTolerance ||
                     std::abs(figure.perPoint - above) <= kinkSlopeTolerance,
                 qPrintable(QStringLiteral("%1: exhibit %2, QuantLib %3 below the kink and %4 "
                                           "above")
                                .arg(figure.where)
                                .arg(figure.perPoint, 0, 'f', 6)
                                .arg(below, 0, 'f', 6)
                                .arg(above, 0, 'f', 6)));
        return;
    }
    const double slope = quantLibSlopePerPoint(figure.market, figure.volatility);
    QVERIFY2(std::abs(figure.perPoint - slope) <= heldSlopeTolerance,
             qPrintable(QStringLiteral("%1: exhibit %2, QuantLib %3")
                            .arg(figure.where)
                            .arg(figure.perPoint, 0, 'f', 6)
                            .arg(slope, 0, 'f', 6)));
}

// Every lattice delta, gamma and theta the sensitivity chart draws is the put's, against
// QuantLib's fixed-point engine: the payoff's inside the exercise region, the slopes of QuantLib's
// values where the put is held, next to the boundary too (at 450 days the spot lies 4.5 cents
// above it, where the gamma is already 0.039; QuantLib's finite differences, whose mesh straddles
// the boundary there, read 0.002).
void tst_ComparativeExhibitAccuracy::sweepLatticeGreeksAreQuantLibs_data()
{
    QTest::addColumn<PutMarket>("market");
    QTest::addColumn<GreeksSnapshotDTO>("greeks");
    const ComparativeValuationResultDTO result = exhibitResult();
    const PutMarket contract = exhibitMarket();
    for (const SensitivityAxisSeriesDTO& series : result.sensitivities->axes)
        for (const SensitivityPointDTO& point : series.points) {
            const PutMarket market = sweptMarket(contract, series.axis, point.xValue);
            QVERIFY2(point.crrAmericanV1Greeks, qPrintable(describe(market)));
            QTest::addRow("%s %g", qPrintable(series.axis), point.xValue)
                << market << *point.crrAmericanV1Greeks;
        }
}

void tst_ComparativeExhibitAccuracy::sweepLatticeGreeksAreQuantLibs()
{
    QFETCH(PutMarket, market);
    QFETCH(GreeksSnapshotDTO, greeks);
    QVERIFY(greeks.delta && greeks.gamma && greeks.thetaPerDay);
    const QString where = describe(market);
    if (clearlyExercised(market)) {
        QCOMPARE(*greeks.delta, -1.0);
        QCOMPARE(*greeks.gamma, 0.0);
        QCOMPARE(*greeks.thetaPerDay, 0.0);
        return;
    }
    const std::optional<double> boundary =
        market.rate > 0 ? std::optional(independentCriticalSpot(market, market.days).spot)
                        : std::nullopt;
    QVERIFY2(!boundary || market.spot > *boundary, qPrintable(where));
    const HeldGreeks reference = quantLibHeldGreeks(market, boundary);
    const auto report = [&](const char* greek, double exhibit, double quantLib) {
        return qPrintable(QStringLiteral("%1: %2 %3, QuantLib %4")
                              .arg(where, QLatin1String(greek))
                              .arg(exhibit, 0, 'f', 7)
                              .arg(quantLib, 0, 'f', 7));
    };
    QVERIFY2(std::abs(*greeks.delta - reference.delta) <= heldDeltaTolerance,
             report("delta", *greeks.delta, reference.delta));
    QVERIFY2(std::abs(*greeks.gamma - reference.gamma) <= heldGammaTolerance,
             report("gamma", *greeks.gamma, reference.gamma));
    QVERIFY2(std::abs(*greeks.thetaPerDay - reference.thetaPerDay) <=
                 heldThetaTolerance + heldThetaRelativeTolerance * std::abs(reference.thetaPerDay),
             report("theta per day", *greeks.thetaPerDay, reference.thetaPerDay));
}

QTEST_GUILESS_MAIN(tst_ComparativeExhibitAccuracy)
#include "tst_ComparativeExhibitAccuracy.moc"
