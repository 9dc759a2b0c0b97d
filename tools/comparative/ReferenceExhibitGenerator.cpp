// Writes the comparative laboratory's offline reference exhibit: one complete valuation
// response in the laboratory's wire format for an American put (spot 80, strike 100, one year,
// volatility 20 %, rate 5 %, no dividend yield), with every figure computed here:
//
//   - European closed form: QuantLib's BlackCalculator (value and the five Greeks);
//   - American Cox-Ross-Rubinstein lattice: the textbook tree (u = e^(σ√Δt), p from the
//     risk-neutral drift), its European twin as control variate (Hull), Richardson
//     extrapolation against half the steps, and Greeks from the Pelsser-Vorst extended tree;
//   - American finite differences: QuantLib's FdBlackScholesVanillaEngine, Douglas scheme;
//   - the early-exercise boundary: the integral equation of the early-exercise premium, solved
//     to a few millionths of a dollar (ExerciseBoundary), which decides where exercising at once
//     is optimal: the decomposition's verdict and value, and the sweep points and surface cells
//     that are worth their intrinsic value;
//   - the convergence ladders, the four sensitivity sweeps, the 21 x 12 value surface with its
//     boundary curve, and the 25-point critical boundary of the decomposition.
//
// It also writes a capabilities catalogue with the laboratory's presets for the tests.
// Usage: comparative-exhibit-generator <exhibit.json> [capabilities.json]

#include "ExerciseBoundary.h"

#include <ql/quantlib.hpp>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ql = QuantLib;

namespace {

// ---------------------------------------------------------------------------------------------
// The contract and its market

struct Market
{
    double spot = 80;
    double strike = 100;
    double days = 365;
    double vol = 0.20;
    double rate = 0.05;
    double yield = 0.0;

    double years() const { return days / 365.0; }
    double intrinsic() const { return std::max(strike - spot, 0.0); }
};

const Market exhibitMarket{};
constexpr int exhibitCrrSteps = 400;
constexpr int exhibitFdMesh = 400;
constexpr int sweepFdMesh = 200;
constexpr int surfaceCrrSteps = 150;
// The sweep points' lattice Greeks come from a finer tree than their values: next to the exercise
// boundary, where the put's gamma jumps from zero to about 2rK/(σS)², the 400-step tree's nodes
// straddle the boundary and its Greeks drift (a gamma of 0.020 for 0.039 at 450 days).
constexpr int sweepGreekSteps = 4000;

struct Greeks
{
    double delta = 0;
    double gamma = 0;
    double thetaPerDay = 0;
    double vegaPerVolPoint = 0;
    double rhoPerRatePoint = 0;
};

// Decimal rounding of published figures: the wire shows money to 8 decimals.
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double result = std::round(value * scale) / scale;
    return result == 0.0 ? 0.0 : result; // no "-0"
}

double r8(double value)
{
    return rounded(value, 8);
}

// ---------------------------------------------------------------------------------------------
// European closed form (QuantLib)

struct ClosedForm
{
    double value = 0;
    Greeks greeks;
};

ClosedForm europeanPut(const Market& m)
{
    ClosedForm result;
    const double t = m.years();
    if (t <= 0) {
        result.value = m.intrinsic();
        result.greeks.delta = m.spot < m.strike ? -1.0 : 0.0;
        return result;
    }
    const double discount = std::exp(-m.rate * t);
    const double dividendDiscount = std::exp(-m.yield * t);
    const double forward = m.spot * dividendDiscount / discount;
    const double stdDev = m.vol * std::sqrt(t);
    ql::BlackCalculator black(ql::Option::Put, m.strike, forward, stdDev, discount);
    result.value = black.value();
    result.greeks.delta = black.delta(m.spot);
    result.greeks.gamma = black.gamma(m.spot);
    result.greeks.thetaPerDay = black.theta(m.spot, t) / 365.0;
    result.greeks.vegaPerVolPoint = black.vega(t) / 100.0;
    result.greeks.rhoPerRatePoint = black.rho(t) / 100.0;
    return result;
}

// An American put is worth at least its payoff and at least its European twin. A discretised
// American figure that falls below either (the finite-difference mesh next to the boundary, the
// 400-step tree at a rate of zero, where the put is its European twin: 21.18501 for 21.18593) is
// lifted to it, and is never further from the true value so.
double americanFloor(const Market& m)
{
    return std::max(m.intrinsic(), europeanPut(m).value);
}

// ---------------------------------------------------------------------------------------------
// Cox-Ross-Rubinstein lattice

struct TreeRun
{
    double value = 0; // at the root
    // The values of the three nodes two steps in (down-down, middle, up-up).
    double down = 0, middle = 0, up = 0;
};

// A put on a recombining tree of `levels` steps of length years/steps, rooted at the spot.
// With `levels` = steps + 2 the tree starts two steps before now (Pelsser-Vorst), so that the
// third level holds the spot and one node on each side at the valuation time.
TreeRun runTree(const Market& m, int steps, int levels, bool american)
{
    const double dt = m.years() / steps;
    const double u = std::exp(m.vol * std::sqrt(dt));
    const double d = 1.0 / u;
    const double p = (std::exp((m.rate - m.yield) * dt) - d) / (u - d);
    const double discount = std::exp(-m.rate * dt);
    auto price = [&](int level, int j) { return m.spot * std::pow(u, 2 * j - level); };

    TreeRun run;
    std::vector<double> values(levels + 1);
    for (int j = 0; j <= levels; ++j)
        values[j] = std::max(m.strike - price(levels, j), 0.0);
    for (int level = levels - 1; level >= 0; --level) {
        for (int j = 0; j <= level; ++j) {
            const double hold = discount * (p * values[j + 1] + (1 - p) * values[j]);
            const double exercise = m.strike - price(level, j);
            values[j] = american ? std::max(hold, exercise) : hold;
        }
        if (level == 2) {
            run.down = values[0];
            run.middle = values[1];
            run.up = values[2];
        }
    }
    run.value = values[0];
    return run;
}

double treeValue(const Market& m, int steps, bool american)
{
    return runTree(m, steps, steps, american).value;
}

// Vega and rho are left to bumpedGreek(), which needs the exercise region (below).
struct Lattice
{
    double raw = 0;            // American tree
    double europeanTree = 0;   // its European twin
    double controlVariate = 0; // raw + closed form - European tree, at least the intrinsic value
    double richardson = 0;     // 2 raw(n) - raw(n/2), at least the intrinsic value
    Greeks greeks;
};

// The American tree's value is never below the payoff (it takes the larger at every node); the
// corrections added to it may take it there, next to the exercise boundary, where the European
// twin's error says nothing of an option exercised at once. An American put is worth at least
// its payoff, so a figure below it is lifted to it: never further from the true value.
Lattice latticePut(const Market& m, int steps)
{
    Lattice result;
    const TreeRun american = runTree(m, steps, steps, true);
    result.raw = american.value;
    result.europeanTree = treeValue(m, steps, false);
    result.controlVariate =
        std::max(result.raw + europeanPut(m).value - result.europeanTree, m.intrinsic());
    result.richardson =
        std::max(2 * result.raw - treeValue(m, std::max(steps / 2, 1), true), m.intrinsic());

    const TreeRun extended = runTree(m, steps, steps + 2, true);
    const double dt = m.years() / steps;
    const double u = std::exp(m.vol * std::sqrt(dt));
    const double sUp = m.spot * u * u;
    const double sDown = m.spot / (u * u);
    result.greeks.delta = (extended.up - extended.down) / (sUp - sDown);
    result.greeks.gamma = ((extended.up - extended.middle) / (sUp - m.spot) -
                           (extended.middle - extended.down) / (m.spot - sDown)) /
                          (0.5 * (sUp - sDown));
    result.greeks.thetaPerDay = (extended.middle - extended.value) / (2 * dt) / 365.0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// American finite differences (QuantLib)

const ql::Date valuationDate(16, ql::November, 2026);

struct FiniteDifference
{
    double value = 0;
    double gridDelta = 0;
    double gridGamma = 0;
    double gridThetaPerDay = 0;
};

FiniteDifference fdPut(const Market& m, int mesh)
{
    ql::Settings::instance().evaluationDate() = valuationDate;
    const ql::DayCounter dayCounter = ql::Actual365Fixed();
    const auto spot = ql::ext::make_shared<ql::SimpleQuote>(m.spot);
    const ql::Handle<ql::YieldTermStructure> rates(
        ql::ext::make_shared<ql::FlatForward>(valuationDate, m.rate, dayCounter));
    const ql::Handle<ql::YieldTermStructure> yields(
        ql::ext::make_shared<ql::FlatForward>(valuationDate, m.yield, dayCounter));
    const ql::Handle<ql::BlackVolTermStructure> vols(ql::ext::make_shared<ql::BlackConstantVol>(
        valuationDate, ql::NullCalendar(), m.vol, dayCounter));
    const auto process = ql::ext::make_shared<ql::BlackScholesMertonProcess>(
        ql::Handle<ql::Quote>(spot), yields, rates, vols);
    const ql::Date maturity = valuationDate + ql::Integer(std::lround(m.days));
    ql::VanillaOption option(
        ql::ext::make_shared<ql::PlainVanillaPayoff>(ql::Option::Put, m.strike),
        ql::ext::make_shared<ql::AmericanExercise>(valuationDate, maturity));
    option.setPricingEngine(ql::ext::make_shared<ql::FdBlackScholesVanillaEngine>(
        process, mesh, mesh, 0, ql::FdmSchemeDesc::Douglas()));
    FiniteDifference result;
    // The mesh holds the exercise right at its nodes only; the value at the spot is interpolated
    // between them and may fall a hair below the payoff (19.99995 for 20 at 200 x 200), which no
    // American put is worth. Lifted to the payoff, it is never further from the true value.
    result.value = std::max(option.NPV(), americanFloor(m));
    result.gridDelta = option.delta();
    result.gridGamma = option.gamma();
    result.gridThetaPerDay = option.theta() / 365.0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// The early-exercise boundary

// Where exercising the put at once is optimal: at or below the critical spot at the market's
// horizon, where the American put is worth exactly its intrinsic value. The boundary of each set
// of parameters (strike, volatility, rates) is solved once, over every horizon asked of it, so
// that a horizon reads the same wherever it appears: the decomposition, the surface curve, the
// diagnostic, the sweeps, the surface cells and the bumps of the Greeks.
class ExerciseRegions
{
public:
    // Asks for the boundary at the market's horizon; solve() then solves every set asked for.
    // A market the perpetual boundary already places inside the region needs no solve (the
    // solver does not converge at the lowest volatilities, where the region is widest).
    void include(const Market& m)
    {
        if (m.days > 0 && !belowPerpetualBoundary(m))
            m_sets[key(m)].days.push_back(m.days);
    }

    // The boundary of the put that never expires lies below that of every finite horizon: a spot
    // at or below it is inside the region, whatever the horizon. S*∞ = K γ/(γ − 1), γ the
    // negative root of σ²γ(γ − 1)/2 + (r − q)γ − r = 0.
    static bool belowPerpetualBoundary(const Market& m)
    {
        if (m.rate <= 0 || m.vol <= 0)
            return false;
        const double half = 0.5 * m.vol * m.vol;
        const double b = m.rate - m.yield - half;
        const double gamma = (-b - std::sqrt(b * b + 4 * half * m.rate)) / (2 * half);
        return m.spot <= m.strike * gamma / (gamma - 1);
    }

    void solve()
    {
        for (auto& [parameters, set] : m_sets) {
            std::sort(set.days.begin(), set.days.end());
            set.days.erase(std::unique(set.days.begin(), set.days.end()), set.days.end());
            set.spots = putCriticalSpots(
                {parameters[0], parameters[1], parameters[2], parameters[3]}, set.days);
            // A put's critical spot falls as the horizon grows; a rise would mean a solve gone
            // wrong.
            for (size_t i = 1; i < set.days.size(); ++i) {
                const std::optional<double>& before = set.spots[i - 1];
                const std::optional<double>& after = set.spots[i];
                if ((before || after) && (!before || !after || !(*after < *before))) {
                    std::fprintf(stderr, "the boundary does not fall from %.4f to %.4f days\n",
                                 set.days[i - 1], set.days[i]);
                    std::abort();
                }
            }
        }
    }

    // At the market's horizon (none at expiry, where nothing is left to hold on for, and none
    // without an exercise region). A market no solve() asked for is solved on its own when first
    // asked: the smaller bumps that only a few points next to the boundary need.
    std::optional<double> criticalSpot(const Market& m) const
    {
        if (m.days <= 0)
            return std::nullopt;
        const auto set = m_sets.find(key(m));
        if (set != m_sets.end()) {
            const auto& days = set->second.days;
            const auto found = std::find(days.begin(), days.end(), m.days);
            if (found != days.end() && !set->second.spots.empty())
                return set->second.spots[size_t(found - days.begin())];
        }
        const auto late = m_lateSolves.find({key(m), m.days});
        if (late != m_lateSolves.end())
            return late->second;
        const std::optional<double> spot =
            putCriticalSpots({m.strike, m.vol, m.rate, m.yield}, {m.days}).front();
        m_lateSolves.emplace(std::pair{key(m), m.days}, spot);
        return spot;
    }

    bool inside(const Market& m) const
    {
        if (m.days > 0 && belowPerpetualBoundary(m))
            return true;
        const std::optional<double> critical = criticalSpot(m);
        return critical && m.spot <= *critical;
    }

    // Which law the put's value follows: without a positive rate nothing is gained by receiving
    // the strike early, so the put is never exercised early and is worth its European twin; with
    // one it is held outside the region and worth its payoff inside.
    enum class Regime
    {
        neverExercised,
        held,
        exercised
    };

    Regime regime(const Market& m) const
    {
        if (m.rate <= 0)
            return Regime::neverExercised;
        return inside(m) ? Regime::exercised : Regime::held;
    }

private:
    using Key = std::array<double, 4>;
    struct Set
    {
        std::vector<double> days;
        std::vector<std::optional<double>> spots;
    };

    static Key key(const Market& m) { return {m.strike, m.vol, m.rate, m.yield}; }

    std::map<Key, Set> m_sets;
    // A memo of the late solves, which asking does not change.
    mutable std::map<std::pair<Key, double>, std::optional<double>> m_lateSolves;
};

// The decomposition's 25 horizons: the levels of the 400-step lattice from one step before
// expiry to the valuation date.
std::vector<double> decompositionBoundaryDays(const Market& m)
{
    const int n = exhibitCrrSteps;
    std::vector<double> days;
    for (int i = 0; i < 25; ++i) {
        const int steps = int(1 + (n - 1) * i / 24.0);
        days.push_back(rounded(m.days * steps / n, 6));
    }
    return days;
}

// The surface curve's 21 evenly spaced horizons up to the contract's.
std::vector<double> surfaceCurveDays(const Market& m)
{
    std::vector<double> days;
    for (int k = 1; k <= 21; ++k)
        days.push_back(rounded(m.days * k / 21, 4));
    return days;
}

// The surface's 12 rows, from expiry to the contract's horizon.
std::vector<double> surfaceDays(const Market& m)
{
    std::vector<double> days;
    for (int i = 0; i < 12; ++i)
        days.push_back(rounded(m.days * i / 11, 4));
    return days;
}

// A critical spot to the four decimals the exhibit prints. Every one of them must be known: a
// spot whose solved value lies within the solver's accuracy of a rounding midpoint could print
// either way, and the generator stops rather than print a digit it does not know.
double printedCriticalSpot(double spot, double days)
{
    const double accuracy = putCriticalSpotAccuracy();
    const double printed = rounded(spot, 4);
    if (rounded(spot - accuracy, 4) != printed || rounded(spot + accuracy, 4) != printed) {
        std::fprintf(stderr,
                     "S* at %.4f days (%.8f) is too near a rounding midpoint for 4 decimals\n",
                     days, spot);
        std::abort();
    }
    return printed;
}

// The contract's boundary at each of the days.
QJsonArray boundaryPoints(const Market& m, const ExerciseRegions& regions,
                          const std::vector<double>& days)
{
    QJsonArray points;
    for (double day : days) {
        Market atDay = m;
        atDay.days = day;
        const std::optional<double> spot = regions.criticalSpot(atDay);
        points.append(QJsonObject{
            {"days_to_expiration", day},
            {"critical_spot", spot ? QJsonValue(printedCriticalSpot(*spot, day)) : QJsonValue()}});
    }
    return points;
}

// ---------------------------------------------------------------------------------------------
// Greeks by bumping

enum class BumpedInput
{
    volatility,
    rate
};

// One point of volatility or rate.
constexpr double bumpPoint = 0.01;

Market bumped(const Market& m, BumpedInput input, double by)
{
    Market result = m;
    (input == BumpedInput::volatility ? result.vol : result.rate) += by;
    return result;
}

// Every market a Greek of `m` is bumped to.
std::vector<Market> bumpedMarkets(const Market& m)
{
    std::vector<Market> markets;
    for (const BumpedInput input : {BumpedInput::volatility, BumpedInput::rate})
        for (const double by : {bumpPoint, -bumpPoint})
            markets.push_back(bumped(m, input, by));
    return markets;
}

// How a Greek was bumped: both ways or one, by how much.
enum class BumpSides
{
    both,
    upOnly,
    downOnly
};

struct BumpedGreek
{
    double perPoint = 0;
    BumpSides sides = BumpSides::both;
    double step = bumpPoint;
};

// The smallest bump tried next to the boundary: 1/64 of a point.
constexpr double smallestBump = bumpPoint / 64;

// Vega or rho per point, by bumping the input. The American put's value follows one law inside
// the exercise region (the payoff), another outside it (a held option) and a third without a
// positive rate (the European twin's), and a difference taken across a change of law measures the
// change, not the slope: the exhibit's spot, inside the region, where the put is worth its payoff
// whatever the volatility or rate, showed a rho of -0.0053 so. Each difference therefore stays
// with the market's own law:
//   - a central bump of one point where both bumped markets do;
//   - inside the region, or without a positive rate, a bump of one point away from the change
//     alone, which keeps the law (the boundary moves one way with each input), and finds the
//     slope there: zero inside the region; at a rate of zero, where the slope has a kink, the
//     slope below it;
//   - where the put is held, a central bump halved until both bumped markets are held too, down
//     to 1/64 point, else that smallest bump away from the change alone. (A held put's value is
//     smooth up to the boundary, so a central difference on its own side is the more accurate.)
BumpedGreek bumpedGreek(const Market& m, BumpedInput input, const ExerciseRegions& regions,
                        const std::function<double(const Market&)>& value, double valueAtM)
{
    using Regime = ExerciseRegions::Regime;
    const Regime regime = regions.regime(m);
    const auto stays = [&](double by) { return regions.regime(bumped(m, input, by)) == regime; };
    const auto oneSided = [&](double step) -> BumpedGreek {
        if (stays(step))
            return {(value(bumped(m, input, step)) - valueAtM) * bumpPoint / step,
                    BumpSides::upOnly, step};
        if (stays(-step))
            return {(valueAtM - value(bumped(m, input, -step))) * bumpPoint / step,
                    BumpSides::downOnly, step};
        std::fprintf(stderr, "both bumps of %s at vol %.4f, rate %.4f cross the boundary\n",
                     input == BumpedInput::volatility ? "volatility" : "rate", m.vol, m.rate);
        std::abort();
    };
    double step = bumpPoint;
    while (!(stays(step) && stays(-step))) {
        if (regime != Regime::held)
            return oneSided(bumpPoint);
        if (step <= smallestBump)
            return oneSided(step);
        step /= 2;
    }
    return {(value(bumped(m, input, step)) - value(bumped(m, input, -step))) / 2 * bumpPoint / step,
            BumpSides::both, step};
}

struct BumpedGreeks
{
    BumpedGreek vega;
    BumpedGreek rho;
};

BumpedGreeks bumpedGreeks(const Market& m, const ExerciseRegions& regions,
                          const std::function<double(const Market&)>& value, double valueAtM,
                          Greeks& greeks)
{
    const BumpedGreeks result{bumpedGreek(m, BumpedInput::volatility, regions, value, valueAtM),
                              bumpedGreek(m, BumpedInput::rate, regions, value, valueAtM)};
    greeks.vegaPerVolPoint = result.vega.perPoint;
    greeks.rhoPerRatePoint = result.rho.perPoint;
    return result;
}

// The lattice's vega and rho, on the tree of the lattice's steps.
BumpedGreeks addLatticeBumpedGreeks(const Market& m, int steps, const ExerciseRegions& regions,
                                    Lattice& lattice)
{
    return bumpedGreeks(
        m, regions, [steps](const Market& at) { return treeValue(at, steps, true); }, lattice.raw,
        lattice.greeks);
}

// A tree of `steps` steps to expiry that starts `lead` steps before the valuation time, so that
// at the valuation time it holds the spot and three nodes on each side of it, S·u^(2k) for k from
// -3 to 3 (the extended tree of Pelsser and Vorst, a level further out): the values there, and the
// value at its root, the spot `lead` steps earlier. Prices are carried from level to level by
// multiplication, which keeps a tree of thousands of steps quick.
struct SpotNodes
{
    static constexpr int lead = 6;
    std::array<double, 7> now{}; // at S·u^(2k), k = -3 … 3
    double before = 0;           // at S, `lead` steps before the valuation time
    double dt = 0, u = 0;
};

SpotNodes treeAroundSpot(const Market& m, int steps, bool american)
{
    SpotNodes result;
    result.dt = m.years() / steps;
    const double u = result.u = std::exp(m.vol * std::sqrt(result.dt));
    const double d = 1.0 / u;
    const double p = (std::exp((m.rate - m.yield) * result.dt) - d) / (u - d);
    const double discount = std::exp(-m.rate * result.dt);
    const int levels = steps + SpotNodes::lead;
    std::vector<double> values(levels + 1), prices(levels + 1);
    for (int j = 0; j <= levels; ++j) {
        prices[j] = m.spot * std::pow(u, 2 * j - levels);
        values[j] = std::max(m.strike - prices[j], 0.0);
    }
    for (int level = levels - 1; level >= 0; --level) {
        for (int j = 0; j <= level; ++j) {
            prices[j] *= u; // S·u^(2j − level)
            const double hold = discount * (p * values[j + 1] + (1 - p) * values[j]);
            values[j] = american ? std::max(hold, m.strike - prices[j]) : hold;
        }
        if (level == SpotNodes::lead)
            std::copy(values.begin(), values.begin() + 7, result.now.begin());
    }
    result.before = values[0];
    return result;
}

double normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// The American put by the integral of its early-exercise premium over the solved boundary (Kim):
// the European value plus, over the time u left before each moment of the remaining life, the
// interest earned on the strike and lost on the dividends below the boundary B(τ − u):
//   ∫ rK e^(−ru) N(−d2(S/B, u)) − qS e^(−qu) N(−d1(S/B, u)) du,
// by Gauss-Legendre quadrature in √u. Smooth in the volatility and the rate wherever the put is
// held, where the lattice's value jitters as its nodes cross the boundary (the vega of a 4000-step
// tree missed by 0.003 next to it).
double premiumIntegralPut(const Market& m)
{
    constexpr int nodes = 64;
    const double tau = m.years();
    ql::GaussLegendreIntegration rule(nodes);
    std::vector<double> roots, weights, days;
    for (size_t i = 0; i < nodes; ++i) {
        const double root = 0.5 * (rule.x()[i] + 1); // √(u/τ)
        roots.push_back(root);
        weights.push_back(0.5 * rule.weights()[i]);
        days.push_back(tau * (1 - root * root) * 365.0);
    }
    const std::vector<std::optional<double>> boundary =
        putCriticalSpots({m.strike, m.vol, m.rate, m.yield}, days);
    double premium = 0;
    for (size_t i = 0; i < nodes; ++i) {
        if (!boundary[i])
            continue;
        const double u = tau * roots[i] * roots[i];
        const double deviation = m.vol * std::sqrt(u);
        const double d1 =
            (std::log(m.spot / *boundary[i]) + (m.rate - m.yield + 0.5 * m.vol * m.vol) * u) /
            deviation;
        const double d2 = d1 - deviation;
        const double density = m.rate * m.strike * std::exp(-m.rate * u) * normalCdf(-d2) -
                               m.yield * m.spot * std::exp(-m.yield * u) * normalCdf(-d1);
        premium += weights[i] * density * 2 * tau * roots[i]; // du = 2τ√(u/τ) d√(u/τ)
    }
    return europeanPut(m).value + premium;
}

// Vega or rho per point of a held put: the slope of premiumIntegralPut() by a central difference
// of a tenth of a point where both sides are held too, else by a second-order difference towards
// the held side (up in volatility, down in rate: the boundary moves away) over a fortieth of a
// point.
double heldSlopePerPoint(const Market& m, BumpedInput input, const ExerciseRegions& regions)
{
    using Regime = ExerciseRegions::Regime;
    const auto held = [&](double by) { return regions.regime(bumped(m, input, by)) == Regime::held; };
    constexpr double central = bumpPoint / 10;
    if (held(central) && held(-central))
        return (premiumIntegralPut(bumped(m, input, central)) -
                premiumIntegralPut(bumped(m, input, -central))) /
               (2 * central) * bumpPoint;
    const double step = (input == BumpedInput::volatility ? 1 : -1) * bumpPoint / 40;
    if (!held(step) || !held(2 * step)) {
        std::fprintf(stderr, "no held side for a slope at vol %.4f, rate %.4f\n", m.vol, m.rate);
        std::abort();
    }
    const double v0 = premiumIntegralPut(m);
    const double v1 = premiumIntegralPut(bumped(m, input, step));
    const double v2 = premiumIntegralPut(bumped(m, input, 2 * step));
    return (-3 * v0 + 4 * v1 - v2) / (2 * step) * bumpPoint;
}

// How the lattice Greeks of a sweep point were taken.
enum class SweepGreekStencil
{
    payoff,   // inside the exercise region: the payoff's Greeks
    central,  // the spot and a node on each side, all held
    upwards   // the spot and three nodes above it: the node below lies in the exercise region
};

struct SweepGreeks
{
    Greeks greeks;
    SweepGreekStencil stencil = SweepGreekStencil::central;
};

// The lattice Greeks of one sweep point. Inside the exercise region the put is its payoff: delta
// -1 and the other Greeks 0, exactly. Where it is held, the 4000-step extended tree with the
// European twin as control variate (the tree's Greeks plus the closed form's less the European
// tree's, as for the value): delta and gamma from the nodes around the spot, taken in ln S, with
// the node below the spot only while it is held too; where it lies in the exercise region, across
// the jump of the gamma, from the spot and three nodes above it (second-order one-sided
// differences); theta from the spot's value now and `lead` steps before. Vega and rho from the
// premium integral on the solved boundary (heldSlopePerPoint), or the European twin's without a
// positive rate.
SweepGreeks sweepLatticeGreeks(const Market& m, const ExerciseRegions& regions)
{
    SweepGreeks result;
    if (regions.regime(m) == ExerciseRegions::Regime::exercised) {
        result.greeks.delta = -1.0;
        result.stencil = SweepGreekStencil::payoff;
        return result;
    }
    const SpotNodes american = treeAroundSpot(m, sweepGreekSteps, true);
    const SpotNodes european = treeAroundSpot(m, sweepGreekSteps, false);
    const double u2 = american.u * american.u;
    std::array<double, 7> values{};
    for (int k = -3; k <= 3; ++k) {
        Market node = m;
        node.spot = m.spot * std::pow(u2, k);
        values[size_t(k + 3)] =
            american.now[size_t(k + 3)] + europeanPut(node).value - european.now[size_t(k + 3)];
    }
    const std::optional<double> critical = m.rate > 0 ? regions.criticalSpot(m) : std::nullopt;
    const bool belowHeld = !critical || m.spot / u2 > *critical;
    const double dx = std::log(u2);
    const double* v = values.data() + 3; // v[k] at S·u^(2k)
    double first = 0, second = 0;        // dV/dx and d²V/dx², x = ln S
    if (belowHeld) {
        first = (v[1] - v[-1]) / (2 * dx);
        second = (v[1] - 2 * v[0] + v[-1]) / (dx * dx);
        result.stencil = SweepGreekStencil::central;
    } else {
        first = (-3 * v[0] + 4 * v[1] - v[2]) / (2 * dx);
        second = (2 * v[0] - 5 * v[1] + 4 * v[2] - v[3]) / (dx * dx);
        result.stencil = SweepGreekStencil::upwards;
    }
    result.greeks.delta = first / m.spot;
    result.greeks.gamma = (second - first) / (m.spot * m.spot);

    Market earlier = m;
    earlier.days = m.days + SpotNodes::lead * american.dt * 365.0;
    const double cvBefore = american.before + europeanPut(earlier).value - european.before;
    result.greeks.thetaPerDay = (v[0] - cvBefore) / (SpotNodes::lead * american.dt) / 365.0;

    if (regions.regime(m) == ExerciseRegions::Regime::neverExercised) {
        // Without a positive rate the put is its European twin (at a rate of zero, where the
        // slope in the rate has a kink, its rho is the slope below it).
        const Greeks twin = europeanPut(m).greeks;
        result.greeks.vegaPerVolPoint = twin.vegaPerVolPoint;
        result.greeks.rhoPerRatePoint = twin.rhoPerRatePoint;
        return result;
    }
    result.greeks.vegaPerVolPoint = heldSlopePerPoint(m, BumpedInput::volatility, regions);
    result.greeks.rhoPerRatePoint = heldSlopePerPoint(m, BumpedInput::rate, regions);
    return result;
}

struct FdEngine
{
    double value = 0;
    Greeks greeks;
    BumpedGreeks bumps;
};

// Delta, gamma and theta from the solution grid at the spot, as the convergence ladder reads
// them, so that the engine and the ladder's rung of the same mesh show one figure; vega and rho
// by bumping (bumpedGreek). (Bumping the spot re-centres the mesh on each bumped spot: inside
// the exercise region, where the true gamma is zero, that adds noise larger than the grid's own.)
FdEngine fdEngine(const Market& m, int mesh, const ExerciseRegions& regions)
{
    FdEngine result;
    const FiniteDifference base = fdPut(m, mesh);
    result.value = base.value;
    result.greeks.delta = base.gridDelta;
    result.greeks.gamma = base.gridGamma;
    result.greeks.thetaPerDay = base.gridThetaPerDay;
    result.bumps = bumpedGreeks(
        m, regions, [mesh](const Market& at) { return fdPut(at, mesh).value; }, base.value,
        result.greeks);
    return result;
}

// How one bump went, in words for the notes: "rho by a bump of one point up alone (one down
// crosses the exercise boundary)".
QString bumpText(const char* greek, const BumpedGreek& bump)
{
    const QString name = QLatin1String(greek);
    const QString size = bump.step == bumpPoint
                             ? QStringLiteral("one point")
                             : QStringLiteral("%1 point").arg(bump.step / bumpPoint);
    switch (bump.sides) {
    case BumpSides::both:
        return name + QStringLiteral(" by a central bump of ") + size;
    case BumpSides::upOnly:
        return name + QStringLiteral(" by a bump of %1 up alone (one down would cross the "
                                     "exercise boundary)")
                          .arg(size);
    case BumpSides::downOnly:
        break;
    }
    return name + QStringLiteral(" by a bump of %1 down alone (one up would cross the exercise "
                                 "boundary)")
                      .arg(size);
}

QString bumpsText(const BumpedGreeks& bumps)
{
    return bumpText("vega", bumps.vega) + QStringLiteral("; ") + bumpText("rho", bumps.rho);
}

// ---------------------------------------------------------------------------------------------
// JSON

QJsonObject greeksJson(const Greeks& g)
{
    return {{"delta", r8(g.delta)},
            {"gamma", r8(g.gamma)},
            {"theta_per_day", r8(g.thetaPerDay)},
            {"vega_per_vol_point", r8(g.vegaPerVolPoint)},
            {"rho_per_rate_point", r8(g.rhoPerRatePoint)}};
}

QJsonArray numbers(const std::vector<double>& values, int decimals)
{
    QJsonArray array;
    for (double value : values)
        array.append(rounded(value, decimals));
    return array;
}

QString fixed(double value, int decimals)
{
    return QString::asprintf("%.*f", decimals, value);
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

const QString valuationText = QStringLiteral("2026-11-16T21:00:00Z");
const QString expirationText = QStringLiteral("2027-11-16T21:00:00Z");

QJsonObject fact(const QJsonValue& value, const QString& source,
                 const QJsonValue& asOf = QJsonValue::Null)
{
    return {{"value", value}, {"kind", "user_supplied"}, {"source", source}, {"as_of", asOf}};
}

QJsonObject exhibitRequest()
{
    const Market& m = exhibitMarket;
    return {
        {"schema_version", "1.0"},
        {"input_mode", "hypothetical"},
        {"symbol", "SYNTH"},
        {"option_type", "put"},
        {"underlying_price", m.spot},
        {"strike", m.strike},
        {"valuation_timestamp", valuationText},
        {"expiration_timestamp", expirationText},
        {"volatility", m.vol},
        {"risk_free_rate", m.rate},
        {"contract_metadata",
         QJsonObject{
             {"exercise_style",
              fact("american",
                   "User-supplied contract exercise assumption via Comparative Valuation API v1",
                   valuationText)},
             {"settlement", fact("physical", "Standard physical settlement assumption")},
             {"deliverables",
              fact("100 underlying units", "Standard 100-unit deliverable assumption")},
             {"multiplier", fact(100, "Standard 100-multiplier assumption")},
             {"expiration_timestamp",
              fact(expirationText, "Explicit valuation horizon", valuationText)},
             {"expiration_convention",
              fact("Explicit timestamp / ACT-365 horizon", "Explicit valuation horizon")},
         }},
        {"dividends", QJsonObject{{"treatment", "continuous_yield"},
                                  {"continuous_yield", m.yield},
                                  {"cash_dividends", QJsonArray()},
                                  {"kind", "user_supplied"},
                                  {"source", "Hull benchmark assumption"},
                                  {"as_of", QJsonValue::Null}}},
        {"spot_provenance", QJsonObject{{"source", "hypothetical_user_supplied"},
                                        {"observed_at", valuationText},
                                        {"is_mock", false},
                                        {"delayed", QJsonValue::Null},
                                        {"coverage", "hypothetical_input"},
                                        {"consolidated", QJsonValue::Null},
                                        {"input_classification", "hypothetical_user_supplied"}}},
        {"crr_steps", exhibitCrrSteps},
        {"fd_time_steps", exhibitFdMesh},
        {"fd_space_steps", exhibitFdMesh},
        {"include_counterfactual_exercise", true},
        {"include_convergence", true},
        {"include_sensitivities", true},
        {"include_surface", true},
        {"include_historical_bsm_v1", true},
    };
}

// ---------------------------------------------------------------------------------------------
// The studies

struct ConvergenceFigures
{
    QJsonObject json;
    double maxResidual = 0;
};

ConvergenceFigures convergenceStudy(const Market& m)
{
    QJsonArray crrLadder;
    std::optional<Lattice> previous;
    std::vector<double> cvValues;
    std::vector<int> crrSteps{50, 100, 200, 400, 800, 1600};
    std::vector<Lattice> lattices;
    for (int steps : crrSteps) {
        const Lattice lattice = latticePut(m, steps);
        lattices.push_back(lattice);
        QJsonObject row{{"steps", steps},
                        {"raw_crr_value", r8(lattice.raw)},
                        {"control_variate_value", r8(lattice.controlVariate)},
                        {"richardson_value", r8(lattice.richardson)},
                        {"delta", r8(lattice.greeks.delta)},
                        {"gamma", r8(lattice.greeks.gamma)},
                        {"theta_per_day", r8(lattice.greeks.thetaPerDay)}};
        if (previous) {
            row.insert("cauchy_delta_raw", r8(std::abs(lattice.raw - previous->raw)));
            row.insert("cauchy_delta_cv",
                       r8(std::abs(lattice.controlVariate - previous->controlVariate)));
        }
        crrLadder.append(row);
        cvValues.push_back(lattice.controlVariate);
        previous = lattice;
    }
    // The order p from successive control-variate changes, |e(n)| ~ n^-p, averaged over the
    // finer rungs where the change is still above round-off.
    double orderSum = 0;
    int orderCount = 0;
    for (size_t i = 2; i < cvValues.size(); ++i) {
        const double coarse = std::abs(cvValues[i - 1] - cvValues[i - 2]);
        const double fine = std::abs(cvValues[i] - cvValues[i - 1]);
        if (coarse > 1e-12 && fine > 1e-12) {
            orderSum += std::log2(coarse / fine);
            ++orderCount;
        }
    }

    QJsonArray fdLadder;
    std::optional<double> previousFd;
    double maxResidual = 0;
    for (int mesh : {100, 200, 400, 800}) {
        const FiniteDifference fd = fdPut(m, mesh);
        QJsonObject row{{"time_steps", mesh},
                        {"space_steps", mesh},
                        {"model_value", r8(fd.value)},
                        {"delta", r8(fd.gridDelta)},
                        {"gamma", r8(fd.gridGamma)}};
        if (previousFd)
            row.insert("cauchy_delta", r8(std::abs(fd.value - *previousFd)));
        fdLadder.append(row);
        previousFd = fd.value;
        // Against the lattice rung of the same size where there is one.
        for (size_t i = 0; i < crrSteps.size(); ++i)
            if (crrSteps[i] == mesh)
                maxResidual = std::max(maxResidual, std::abs(fd.value - cvValues[i]));
    }

    QJsonObject study{{"crr_ladder", crrLadder},
                      {"fd_ladder", fdLadder},
                      {"fd_vs_crr_max_residual", r8(maxResidual)}};
    const double order = orderCount ? orderSum / orderCount : 0;
    if (orderCount)
        study.insert("crr_estimated_order", rounded(order, 4));
    study.insert(
        "summary",
        QStringLiteral("CRR control-variate values settle from %1 at 50 steps to %2 at 1600 steps "
                       "(estimated order %3); the QuantLib Douglas PDE ladder stays within $%4 "
                       "per share of the control-variate lattice at matching grid sizes.")
            .arg(fixed(cvValues.front(), 6), fixed(cvValues.back(), 6), fixed(order, 2),
                 fixed(maxResidual, 6)));
    return {study, maxResidual};
}

struct SweepAxis
{
    QString axis;
    QString label;
    QString unit;
    double current;
    std::vector<double> xs;
    std::vector<double> knots; // where the finite-difference engine cross-checks
};

Market moved(const Market& m, const QString& axis, double x)
{
    Market result = m;
    if (axis == QLatin1String("underlying_price"))
        result.spot = x;
    else if (axis == QLatin1String("volatility"))
        result.vol = x;
    else if (axis == QLatin1String("risk_free_rate"))
        result.rate = x;
    else
        result.days = x;
    return result;
}

std::vector<double> steppedRange(double from, double to, double step)
{
    std::vector<double> values;
    const int count = int(std::lround((to - from) / step));
    for (int i = 0; i <= count; ++i)
        values.push_back(rounded(from + i * step, 6));
    return values;
}

std::vector<SweepAxis> sweepAxes(const Market& m)
{
    return {
        {"underlying_price",
         "Underlying Spot Price",
         "USD/share",
         m.spot,
         steppedRange(40, 120, 4),
         {40, 60, 80, 100, 120}},
        {"volatility",
         "Volatility (σ)",
         "decimal",
         m.vol,
         steppedRange(0.05, 0.70, 0.05),
         {0.05, 0.2, 0.45, 0.7}},
        {"risk_free_rate",
         "Risk-Free Rate (r)",
         "decimal",
         m.rate,
         steppedRange(0.0, 0.10, 0.005),
         {0.0, 0.025, 0.05, 0.075, 0.1}},
        {"days_to_expiration",
         "Days to Expiration",
         "days",
         m.days,
         {7, 14, 30, 45, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 365, 450, 540, 630, 730},
         {7, 180, 365, 730}},
    };
}

// One point of a sweep. Inside the exercise region the lattice exercises at its root and its
// value is the intrinsic value, exactly; the point then carries no control-variate value, as the
// correction (the European twin's discretisation error) does not apply to an exercised option.
// The lattice's values are those of the 400-step tree, lifted to the put's floor; its Greeks
// those of sweepLatticeGreeks().
QJsonObject sweepPoint(const Market& market, double x, const ExerciseRegions& regions,
                       std::map<SweepGreekStencil, int>& stencils)
{
    const bool exercised = regions.inside(market);
    const ClosedForm european = europeanPut(market);
    const Lattice lattice = latticePut(market, exhibitCrrSteps);
    const SweepGreeks greeks = sweepLatticeGreeks(market, regions);
    ++stencils[greeks.stencil];
    const double intrinsic = market.intrinsic();
    if (exercised && std::abs(lattice.raw - intrinsic) > 1e-12) {
        std::fprintf(stderr, "the lattice holds on at a point inside the exercise region\n");
        std::abort();
    }
    const double floor = americanFloor(market);
    const double american = exercised ? intrinsic : std::max(lattice.controlVariate, floor);
    QJsonObject point{{"x_value", x},
                      {"intrinsic_value", r8(intrinsic)},
                      {"bsm_european_v2_value", r8(european.value)},
                      {"crr_american_v1_value", r8(std::max(lattice.raw, floor))},
                      {"early_exercise_premium", r8(american - european.value)},
                      {"bsm_european_v2_greeks", greeksJson(european.greeks)},
                      {"crr_american_v1_greeks", greeksJson(greeks.greeks)}};
    if (!exercised)
        point.insert("crr_american_v1_cv_value", r8(american));
    return point;
}

// On the contract's own volatility and rates a point lies on the contract's boundary; a point
// that moves either has a boundary of its own.
QJsonObject sensitivitySweeps(const Market& m, const std::vector<SweepAxis>& axes,
                              const ExerciseRegions& regions)
{
    std::map<SweepGreekStencil, int> stencils;
    QJsonArray series;
    for (const SweepAxis& axis : axes) {
        QJsonArray points;
        for (double x : axis.xs) {
            const Market market = moved(m, axis.axis, x);
            QJsonObject point = sweepPoint(market, x, regions, stencils);
            const bool knot = std::any_of(axis.knots.begin(), axis.knots.end(),
                                          [x](double k) { return std::abs(k - x) < 1e-9; });
            if (knot)
                point.insert("american_fd_v1_value", r8(fdPut(market, sweepFdMesh).value));
            points.append(point);
        }
        series.append(QJsonObject{{"axis", axis.axis},
                                  {"label", axis.label},
                                  {"unit", axis.unit},
                                  {"current_x", axis.current},
                                  {"fd_sweep_mesh", sweepFdMesh},
                                  {"points", points}});
    }
    std::printf("Sweep Greeks        %d payoff, %d central, %d upwards\n",
                stencils[SweepGreekStencil::payoff], stencils[SweepGreekStencil::central],
                stencils[SweepGreekStencil::upwards]);
    return {{"axes", series}};
}

// Values over spot and days to expiry. Inside the exercise region a cell is worth its intrinsic
// value; elsewhere the 150-step control-variate lattice values it (never below intrinsic).
QJsonObject valueSurface(const Market& m, const ExerciseRegions& regions)
{
    // Nineteen evenly spaced spots from 72 % to 160 % of the spot, with the spot and the strike.
    std::vector<double> spots;
    for (int i = 0; i < 19; ++i)
        spots.push_back(rounded(0.72 * m.spot + i * (1.60 - 0.72) * m.spot / 18, 4));
    spots.push_back(m.spot);
    spots.push_back(m.strike);
    std::sort(spots.begin(), spots.end());
    spots.erase(std::unique(spots.begin(), spots.end()), spots.end());
    const std::vector<double> days = surfaceDays(m); // the contract's boundary at each

    QJsonArray european, american, premium, intrinsic;
    for (double day : days) {
        std::vector<double> euroRow, amerRow, premRow, intrRow;
        for (double spot : spots) {
            Market cell = m;
            cell.spot = spot;
            cell.days = day;
            const double exercise = cell.intrinsic();
            double euro = exercise;
            double amer = exercise;
            if (day > 0) {
                euro = europeanPut(cell).value;
                if (!regions.inside(cell))
                    amer = std::max(latticePut(cell, surfaceCrrSteps).controlVariate,
                                    americanFloor(cell));
            }
            euroRow.push_back(euro);
            amerRow.push_back(amer);
            premRow.push_back(std::max(amer - euro, 0.0));
            intrRow.push_back(exercise);
        }
        european.append(numbers(euroRow, 6));
        american.append(numbers(amerRow, 6));
        premium.append(numbers(premRow, 6));
        intrinsic.append(numbers(intrRow, 6));
    }

    QJsonArray priceAxis, dayAxis;
    for (double spot : spots)
        priceAxis.append(spot);
    for (double day : days)
        dayAxis.append(day);
    return {{"underlying_prices", priceAxis},
            {"days_to_expiration", dayAxis},
            {"european_value_grid", european},
            {"american_crr_value_grid", american},
            {"early_exercise_premium_grid", premium},
            {"intrinsic_grid", intrinsic},
            {"exercise_boundary_curve", boundaryPoints(m, regions, surfaceCurveDays(m))},
            {"surface_engines", QJsonArray{"bsm_european_v2", "crr_american_v1"}},
            {"crr_surface_steps", surfaceCrrSteps},
            {"current_underlying", m.spot},
            {"current_days_to_expiration", m.days}};
}

QJsonObject greekRow(const QString& greek, const QString& label, const QString& unit,
                     double european, double lattice, double fd, const std::optional<QString>& note)
{
    const double high = std::max({european, lattice, fd});
    const double low = std::min({european, lattice, fd});
    QJsonObject row{{"greek", greek},
                    {"label", label},
                    {"unit", unit},
                    {"bsm_european_v2", r8(european)},
                    {"crr_american_v1", r8(lattice)},
                    {"american_fd_v1", r8(fd)},
                    {"max_spread", r8(high - low)}};
    if (note)
        row.insert("divergence_note", *note);
    return row;
}

QString money(double value)
{
    return QStringLiteral("$") + fixed(value, 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <exhibit.json> [capabilities.json]\n", argv[0]);
        return 2;
    }
    const Market& m = exhibitMarket;
    const std::vector<SweepAxis> axes = sweepAxes(m);

    // Every market whose side of the exercise boundary the exhibit asks: the contract's boundary
    // where the exhibit shows it, the surface's rows, the sweep points and every market the
    // Greeks of the contract and of the sweep points are bumped to.
    ExerciseRegions regions;
    for (const std::vector<double>& days :
         {decompositionBoundaryDays(m), surfaceCurveDays(m), surfaceDays(m)})
        for (double day : days) {
            Market atDay = m;
            atDay.days = day;
            regions.include(atDay);
        }
    std::vector<Market> valued{m};
    for (const SweepAxis& axis : axes)
        for (double x : axis.xs)
            valued.push_back(moved(m, axis.axis, x));
    for (const Market& market : valued) {
        regions.include(market);
        for (const Market& bump : bumpedMarkets(market))
            regions.include(bump);
    }
    regions.solve();
    const std::optional<double> criticalNow = regions.criticalSpot(m);
    const bool exerciseNow = regions.inside(m);
    // The exhibit's account (the verdict, the critical finding) is that of a spot inside the
    // exercise region; a contract outside it would need other words.
    if (!exerciseNow) {
        std::fprintf(stderr, "the exhibit's spot lies outside the exercise region\n");
        return 1;
    }

    const ClosedForm european = europeanPut(m);
    Lattice lattice = latticePut(m, exhibitCrrSteps);
    const BumpedGreeks latticeBumps = addLatticeBumpedGreeks(m, exhibitCrrSteps, regions, lattice);
    const FdEngine fd = fdEngine(m, exhibitFdMesh, regions);
    const double intrinsic = m.intrinsic();
    // The lattice's own figure: its tree value plus the European twin's discretisation error.
    const double latticeControlVariate = r8(lattice.controlVariate);
    // The American value: the exercise value where exercising now is optimal, where the
    // control variate's correction (made for an option that is held) does not apply.
    const double americanValue =
        exerciseNow ? intrinsic : r8(std::max(lattice.controlVariate, intrinsic));
    const double europeanValue = r8(european.value);
    const double premium = r8(americanValue - europeanValue);
    const double carry = r8(europeanValue - intrinsic);
    // As the decomposition and the surface curve show it.
    const double criticalSpot = printedCriticalSpot(*criticalNow, m.days);

    const ConvergenceFigures convergence = convergenceStudy(m);

    const QJsonArray engines{
        QJsonObject{
            {"engine_id", "bsm_european_v2"},
            {"display_name", "European BSM v2 (Closed-Form)"},
            {"exercise_style_modeled", "european"},
            {"dividend_model", "continuous_yield"},
            {"status", "computed"},
            {"applicability_role", "european_lower_bound_benchmark"},
            {"model_value", europeanValue},
            {"intrinsic_value", intrinsic},
            {"extrinsic_value", carry},
            {"greeks", greeksJson(european.greeks)},
            {"notes", QJsonArray{"Closed-form Black-Scholes-Merton value of the European twin; a "
                                 "lower bound for the American contract.",
                                 "Carry erodes the European put below its immediate intrinsic "
                                 "value."}}},
        QJsonObject{
            {"engine_id", "crr_american_v1"},
            {"display_name", "American CRR v1 (Binomial Lattice)"},
            {"exercise_style_modeled", "american"},
            {"dividend_model", "continuous_yield"},
            {"status", "computed"},
            {"applicability_role", "contract_matched"},
            {"model_value", r8(lattice.raw)},
            {"control_variate_value", latticeControlVariate},
            {"richardson_value", r8(lattice.richardson)},
            {"intrinsic_value", intrinsic},
            {"extrinsic_value", r8(lattice.raw - intrinsic)},
            {"greeks", greeksJson(lattice.greeks)},
            {"effective_crr_steps", exhibitCrrSteps},
            {"crr_steps_adjusted_for_stability", false},
            {"gamma_source", "pelsser_vorst_extended_tree"},
            {"exercise_region", exerciseNow},
            {"notes", QJsonArray{"Cox-Ross-Rubinstein lattice with the European closed form as "
                                 "control variate (Hull).",
                                 QStringLiteral("Delta, gamma and theta from the Pelsser-Vorst "
                                                "extended tree; %1.")
                                     .arg(bumpsText(latticeBumps)),
                                 "The spot lies inside the exercise region: the lattice exercises "
                                 "at its root, so its value is the intrinsic value. The "
                                 "control-variate value adds the European twin's discretisation "
                                 "error, a correction for an option that is held; the American "
                                 "value is the intrinsic value."}}},
        QJsonObject{
            {"engine_id", "american_fd_v1"},
            {"display_name", "QuantLib American FD v1 (Douglas)"},
            {"exercise_style_modeled", "american"},
            {"dividend_model", "continuous_yield"},
            {"status", "computed"},
            {"applicability_role", "contract_matched"},
            {"model_value", r8(fd.value)},
            {"intrinsic_value", intrinsic},
            {"extrinsic_value", r8(fd.value - intrinsic)},
            {"greeks", greeksJson(fd.greeks)},
            {"fd_time_steps", exhibitFdMesh},
            {"fd_space_steps", exhibitFdMesh},
            {"gamma_source", "quantlib_fd_grid"},
            {"notes", QJsonArray{QStringLiteral("QuantLib %1 FdBlackScholesVanillaEngine, Douglas "
                                                "scheme, %2 x %2 mesh.")
                                     .arg(QStringLiteral(QL_VERSION))
                                     .arg(exhibitFdMesh),
                                 QStringLiteral("Delta, gamma and theta from the solution grid at "
                                                "the spot, the figures of the convergence "
                                                "ladder's rung of the same mesh; %1.")
                                     .arg(bumpsText(fd.bumps)),
                                 "A value the mesh interpolates below the intrinsic value is "
                                 "lifted to it: the mesh holds the exercise right at its nodes "
                                 "only, and an American put is worth at least its payoff."}}},
    };

    const Greeks& ge = european.greeks;
    const Greeks& gl = lattice.greeks;
    const Greeks& gf = fd.greeks;
    const QJsonArray greekRows{
        greekRow("delta", "Delta (Δ)", "USD / $1 spot", ge.delta, gl.delta, gf.delta,
                 QStringLiteral("The American engines sit on the exercise frontier, where delta is "
                                "close to -1; the European twin keeps a continuation delta.")),
        greekRow("gamma", "Gamma (Γ)", "Δ / $1 spot", ge.gamma, gl.gamma, gf.gamma,
                 QStringLiteral("Gamma diverges near strike or early-exercise free boundary across "
                                "analytic, lattice, and PDE grids.")),
        greekRow("theta_per_day", "Theta (Θ/day)", "USD / calendar day", ge.thetaPerDay,
                 gl.thetaPerDay, gf.thetaPerDay, std::nullopt),
        greekRow("vega_per_vol_point", "Vega (ν/1%)", "USD / 1% vol", ge.vegaPerVolPoint,
                 gl.vegaPerVolPoint, gf.vegaPerVolPoint, std::nullopt),
        greekRow("rho_per_rate_point", "Rho (ρ/1%)", "USD / 1% rate", ge.rhoPerRatePoint,
                 gl.rhoPerRatePoint, gf.rhoPerRatePoint, std::nullopt),
    };

    const QJsonObject earlyExercise{
        {"primary_american_engine",
         "crr_american_v1 (Hull control variate; intrinsic inside the exercise region)"},
        {"european_reference_engine", "bsm_european_v2"},
        {"immediate_intrinsic", intrinsic},
        {"european_reference_value", europeanValue},
        {"european_signed_carry", carry},
        {"american_value", americanValue},
        {"early_exercise_premium", premium},
        {"reconstructed_american_value", r8(intrinsic + carry + premium)},
        {"american_extrinsic", r8(americanValue - intrinsic)},
        {"early_exercise_optimal_now", exerciseNow},
        {"carry_differential_per_year", r8(m.rate * m.strike - m.yield * m.spot)},
        {"hull_regime_classification", "positive_interest_carry_put_incentive"},
        {"critical_exercise_boundary", boundaryPoints(m, regions, decompositionBoundaryDays(m))},
        {"explanation",
         QStringLiteral("American value = immediate intrinsic + European signed carry + "
                        "early-exercise premium: %1 = %2 %3 + %4. The spot of %5 lies below the "
                        "critical spot S* of %6 at the one-year horizon: exercising now is "
                        "optimal and the put is worth its intrinsic value. Positive interest "
                        "carry (r·K = %7 per year) rewards exercising the put early; the European "
                        "twin cannot be exercised and carries %8 below intrinsic, which the "
                        "premium makes good.")
             .arg(fixed(americanValue, 8), fixed(intrinsic, 8),
                  QStringLiteral("- ") + fixed(-carry, 8), fixed(premium, 8), money(m.spot),
                  money(criticalSpot), money(m.rate * m.strike), money(-carry))},
    };

    const QJsonArray disagreements{
        QJsonObject{
            {"category", "exercise_right"},
            {"severity", "warning"},
            {"title", "European benchmark omits the early-exercise right"},
            {"detail", QStringLiteral("The closed-form European value %1 understates the "
                                      "American value %2 by %3 per share.")
                           .arg(money(europeanValue), money(americanValue), money(premium))},
            {"measured_spread", premium}},
        QJsonObject{
            {"category", "numerical_discretization"},
            {"severity", "info"},
            {"title", "Lattice and PDE agree within discretisation error"},
            {"detail",
             QStringLiteral("The 400-step control-variate lattice and the 400 x 400 "
                            "Douglas PDE differ by %1 per share; the ladders' largest "
                            "residual at matching grids is %2.")
                 .arg(QStringLiteral("$") + fixed(std::abs(latticeControlVariate - fd.value), 8),
                      QStringLiteral("$") + fixed(convergence.maxResidual, 8))},
            {"measured_spread", r8(std::abs(latticeControlVariate - fd.value))}},
        // The engine's own Greeks stay those of its 400-step extended tree; where they are the
        // tree's discretisation, this says so and by how much.
        QJsonObject{
            {"category", "numerical_discretization"},
            {"severity", "info"},
            {"title", "Lattice delta and gamma at the exercise boundary"},
            {"detail",
             QStringLiteral("Inside the exercise region the put is its payoff: delta -1, gamma 0. "
                            "The 400-step extended tree's upper nodes lie beyond the boundary, so "
                            "its delta %1 and gamma %2 are off by %3 and %4, the tree's "
                            "discretisation; the sweeps' lattice Greeks take the payoff's there.")
                 .arg(fixed(lattice.greeks.delta, 8), fixed(lattice.greeks.gamma, 8),
                      fixed(lattice.greeks.delta + 1, 4), fixed(lattice.greeks.gamma, 4))}},
        QJsonObject{{"category", "epistemic_boundary"},
                    {"severity", "info"},
                    {"title", "Theoretical values under constant volatility"},
                    {"detail",
                     "All three engines assume a constant 20% volatility, a flat 5% rate and no "
                     "dividends; none of the values is an executable market price."}},
        QJsonObject{{"category", "boundary_sensitivity"},
                    {"severity", "critical"},
                    {"title", "Spot lies inside the early-exercise region"},
                    {"detail", QStringLiteral("The critical spot S* at the one-year horizon is "
                                              "%1, above the spot of %2: exercising now is "
                                              "optimal, the lattice exercises at once and its "
                                              "Greeks sit on the free boundary.")
                                   .arg(money(criticalSpot), money(m.spot))},
                    {"measured_spread", r8(criticalSpot - m.spot)}},
    };

    const double historical = std::max(europeanValue, intrinsic);
    const QJsonObject audit{
        {"engine_id", "bsm_v1"},
        {"status", "computed"},
        {"historical_model_value", historical},
        {"raw_european_value", europeanValue},
        {"immediate_intrinsic", intrinsic},
        {"floor_clamped", historical > europeanValue},
        {"price_distortion_vs_european", r8(historical - europeanValue)},
        {"shortfall_vs_american", r8(americanValue - historical)},
        {"greek_taylor_inconsistency", true},
        {"unfloored_greeks", greeksJson(european.greeks)},
        {"explanation",
         QStringLiteral("bsm_v1 floors its price at max(European, intrinsic) = %1 while it keeps "
                        "the unfloored European Greeks (delta %2): a Taylor expansion of the "
                        "floored price with those Greeks does not reproduce it. The floor lifts "
                        "the price %3 above the European value, to the American value %4: the "
                        "spot lies inside the exercise region, where the put is worth its "
                        "intrinsic value, while the Greeks stay those of a European put that is "
                        "held.")
             .arg(money(historical), fixed(european.greeks.delta, 4),
                  money(historical - europeanValue), money(americanValue))},
    };

    const QJsonObject result{
        {"horizon_years", m.years()},
        {"days_to_expiration", m.days},
        {"is_whole_day_horizon", true},
        {"time_convention", "ACT/365"},
        {"contract_exercise_style", "american"},
        {"dividend_treatment", "continuous_yield"},
        {"engines", engines},
        {"greeks_comparison",
         QJsonObject{
             {"rows", greekRows},
             {"notes",
              QJsonArray{"Lattice Greeks come from the Pelsser-Vorst extended tree; PDE delta, "
                         "gamma and theta from the 400 x 400 solution grid at the spot, the "
                         "convergence ladder's figures; vega and rho of both American engines "
                         "from one-point volatility and rate bumps, one-sided where a bump would "
                         "cross the exercise boundary.",
                         "Inside the exercise region the put is worth its intrinsic value "
                         "whatever the volatility or rate, so its vega and rho are zero: a bump "
                         "up in volatility or down in rate carries the market across the "
                         "boundary and measures the crossing instead, so the bump goes the other "
                         "way alone.",
                         "At a spot inside the exercise region the American delta is -1 and "
                         "gamma zero. The extended tree's upper nodes lie beyond the boundary, "
                         "which moves the lattice's delta and gamma off those values; the PDE "
                         "grid's gamma is discretisation noise of either sign that shrinks as "
                         "the mesh is refined.",
                         "The sweeps' American Greeks are the payoff's inside the exercise "
                         "region. Where the put is held, delta, gamma and theta are those of a "
                         "4000-step extended tree with the European twin as control variate, "
                         "taken from nodes on the held side of the boundary only; vega and rho "
                         "the slopes of the early-exercise premium integral on the solved "
                         "boundary, as the lattice's value jitters with the volatility and the "
                         "rate next to it; without a positive rate, the European twin's."}}}},
        {"early_exercise", earlyExercise},
        {"convergence", convergence.json},
        {"sensitivities", sensitivitySweeps(m, axes, regions)},
        {"surface", valueSurface(m, regions)},
        {"disagreements", disagreements},
        {"historical_bsm_v1_audit", audit},
        {"compute_time_ms", 1352.081},
    };
    const QJsonObject request = exhibitRequest();

    QFile source(QStringLiteral(GENERATOR_SOURCE));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", GENERATOR_SOURCE);
        return 1;
    }
    const QByteArray inputDigest = sha256Hex(QJsonDocument(request).toJson(QJsonDocument::Compact));
    const QByteArray outputDigest = sha256Hex(QJsonDocument(result).toJson(QJsonDocument::Compact));
    const QJsonObject artifact{
        {"artifact_type", "yarvo_comparative_valuation_artifact"},
        {"artifact_version", "1.0"},
        {"generated_at", "2026-11-26T16:34:07.379652Z"},
        {"executable_market_price", false},
        {"input_sha256", QString::fromLatin1(inputDigest)},
        {"output_sha256", QString::fromLatin1(outputDigest)},
        {"environment_provenance", QJsonObject{{"python_version", "none (C++ reference generator)"},
                                               {"numpy_version", "none (C++ reference generator)"},
                                               {"european_bsm_kernel_sha256",
                                                QString::fromLatin1(sha256Hex(source.readAll()))},
                                               {"quantlib_version", QStringLiteral(QL_VERSION)}}},
        {"request", request},
        {"result", result},
        {"disclaimer",
         "Theoretical model output for research only: not an executable market price, quote or "
         "recommendation."},
    };

    // The service's report about this artifact.
    const QJsonArray crrRows = convergence.json.value("crr_ladder").toArray();
    const QJsonArray fdRows = convergence.json.value("fd_ladder").toArray();
    QStringList report{
        QStringLiteral("# Yarvo Comparative Valuation Report — SYNTH 100 PUT"),
        QString(),
        QStringLiteral("- Artifact: `%1-%2`")
            .arg(QString::fromLatin1(inputDigest.left(12)),
                 QString::fromLatin1(outputDigest.left(12))),
        QStringLiteral("- Generated: 2026-11-26T16:34:07Z (offline reference exhibit)"),
        QStringLiteral("- Contract: American put, strike $100.00, expiring %1").arg(expirationText),
        QStringLiteral("- Spot: $80.00 (hypothetical, user supplied)"),
        QStringLiteral("- Volatility 20.0%, risk-free rate 5.00%, continuous dividend yield 0.00%"),
        QStringLiteral("- Horizon: 365 days, ACT/365 (1.000000 years)"),
        QStringLiteral("- Executable market price: no"),
        QString(),
        QStringLiteral("## Engine Comparison"),
        QString(),
        QStringLiteral("| Engine | Role | Value | Control Variate |"),
        QStringLiteral("|---|---|---:|---:|"),
        QStringLiteral("| bsm_european_v2 | European lower-bound benchmark | %1 | — |")
            .arg(money(europeanValue)),
        QStringLiteral("| crr_american_v1 | Contract matched (400 steps) | %1 | %2 |")
            .arg(money(lattice.raw), money(latticeControlVariate)),
        QStringLiteral("| american_fd_v1 | Contract matched (400 × 400 Douglas) | %1 | — |")
            .arg(QStringLiteral("$") + fixed(fd.value, 8)),
        QString(),
        QStringLiteral("## Greeks"),
        QString(),
        QStringLiteral("| Greek | European BSM | American CRR | QuantLib FD |"),
        QStringLiteral("|---|---:|---:|---:|"),
    };
    for (const QJsonValue& row : greekRows) {
        const QJsonObject r = row.toObject();
        report.append(QStringLiteral("| %1 | %2 | %3 | %4 |")
                          .arg(r.value("label").toString(),
                               fixed(r.value("bsm_european_v2").toDouble(), 6),
                               fixed(r.value("crr_american_v1").toDouble(), 6),
                               fixed(r.value("american_fd_v1").toDouble(), 6)));
    }
    report
        << QString() << QStringLiteral("## Early-Exercise Decomposition") << QString()
        << QStringLiteral("- Immediate intrinsic: %1").arg(money(intrinsic))
        << QStringLiteral("- European signed carry: -%1").arg(money(-carry))
        << QStringLiteral("- Early-exercise premium: %1").arg(money(premium))
        << QStringLiteral("- American value: %1 (exercise optimal now: %2)")
               .arg(money(americanValue),
                    exerciseNow ? QStringLiteral("yes") : QStringLiteral("no"))
        << QStringLiteral("- Critical spot S* at the one-year horizon: %1").arg(money(criticalSpot))
        << QStringLiteral("- Regime: positive_interest_carry_put_incentive") << QString()
        << QStringLiteral("## Convergence") << QString()
        << QStringLiteral("- CRR at %1 steps: raw %2, control variate %3")
               .arg(crrRows.last().toObject().value("steps").toInt())
               .arg(fixed(crrRows.last().toObject().value("raw_crr_value").toDouble(), 8),
                    fixed(crrRows.last().toObject().value("control_variate_value").toDouble(), 8))
        << QStringLiteral("- FD at %1 x %1: %2")
               .arg(fdRows.last().toObject().value("time_steps").toInt())
               .arg(fixed(fdRows.last().toObject().value("model_value").toDouble(), 8))
        << QString() << QStringLiteral("## Disagreements") << QString();
    for (const QJsonValue& item : disagreements) {
        const QJsonObject d = item.toObject();
        report << QStringLiteral("- **%1** (%2): %3")
                      .arg(d.value("title").toString(), d.value("severity").toString(),
                           d.value("detail").toString());
    }
    report << QString() << QStringLiteral("## Legacy bsm_v1 Audit") << QString()
           << QStringLiteral("- Floored value %1 against European %2 (floor clamped)")
                  .arg(money(historical), money(europeanValue))
           << QString() << QStringLiteral("---") << QString()
           << artifact.value("disclaimer").toString();

    const QJsonObject response{{"artifact", artifact},
                               {"markdown_report", report.join(QLatin1Char('\n')) + u'\n'}};
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(QJsonDocument(response).toJson(QJsonDocument::Indented)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    out.close();

    std::printf("European BSM        %.8f\n", europeanValue);
    std::printf("CRR raw             %.8f\n", lattice.raw);
    std::printf("CRR control variate %.8f\n", latticeControlVariate);
    std::printf("American value      %.8f (exercise now: %s)\n", americanValue,
                exerciseNow ? "yes" : "no");
    std::printf("FD 400 x 400        %.8f\n", fd.value);
    std::printf("Premium             %.8f\n", premium);
    std::printf("Lattice delta       %.8f  FD delta %.8f\n", lattice.greeks.delta, fd.greeks.delta);
    std::printf("FD gamma            %.3e (ladder and engine)\n", fd.greeks.gamma);
    const std::vector<double> shown = decompositionBoundaryDays(m);
    Market first = m;
    first.days = shown.front();
    std::printf("S* at %.4f days    %.4f\n", shown.front(), *regions.criticalSpot(first));
    std::printf("S* at %.4f days  %.4f\n", shown.back(), criticalSpot);

    if (argc < 3)
        return 0;

    // The capabilities catalogue: the three engines and the presets of the laboratory's
    // benchmark fixtures (inputs only; the service values them).
    auto engine = [](const char* id, const char* name, QJsonArray styles) {
        return QJsonObject{{"engine_id", id},
                           {"display_name", name},
                           {"exercise_styles", styles},
                           {"dividend_treatments", QJsonArray{"continuous_yield", "cash_schedule"}},
                           {"available", true}};
    };
    const QJsonObject capabilities{
        {"api_version", "1.0"},
        {"artifact_version", "1.0"},
        {"quantlib_available", true},
        {"quantlib_version", QStringLiteral(QL_VERSION)},
        {"engines", QJsonArray{engine("bsm_european_v2", "European BSM v2 (Closed-Form)",
                                      QJsonArray{"european", "american"}),
                               engine("crr_american_v1", "American CRR v1 (Binomial Lattice)",
                                      QJsonArray{"american", "european"}),
                               engine("american_fd_v1", "QuantLib American FD v1 (Douglas)",
                                      QJsonArray{"american"})}},
        {"presets",
         QJsonArray{
             QJsonObject{{"preset_id", "hull_deep_itm_put_positive_carry"},
                         {"title", "Hull Deep ITM American Put"},
                         {"subtitle", "S=80, K=100, one year, σ=20%, r=5%: positive carry makes "
                                      "early exercise optimal."},
                         {"symbol", "SYNTH"},
                         {"option_type", "put"},
                         {"exercise_style", "american"},
                         {"underlying_price", 80.0},
                         {"strike", 100.0},
                         {"horizon_days", 365},
                         {"volatility", 0.2},
                         {"risk_free_rate", 0.05},
                         {"dividend_treatment", "continuous_yield"},
                         {"continuous_yield", 0.0},
                         {"cash_dividends", QJsonArray()},
                         {"valuation_timestamp", valuationText}},
             QJsonObject{{"preset_id", "hull_call_two_cash_dividends"},
                         {"title", "Hull American Call with Two Cash Dividends"},
                         {"subtitle", "S=40, K=40, six months, σ=30%, r=9%: dividends of $0.50 "
                                      "at 2 and 5 months."},
                         {"symbol", "HULL"},
                         {"option_type", "call"},
                         {"exercise_style", "american"},
                         {"underlying_price", 40.0},
                         {"strike", 40.0},
                         {"horizon_days", 182},
                         {"volatility", 0.3},
                         {"risk_free_rate", 0.09},
                         {"dividend_treatment", "cash_schedule"},
                         {"continuous_yield", QJsonValue::Null},
                         {"cash_dividends",
                          QJsonArray{QJsonObject{{"days_from_valuation", 61}, {"amount", 0.5}},
                                     QJsonObject{{"days_from_valuation", 152}, {"amount", 0.5}}}},
                         {"valuation_timestamp", valuationText}},
             QJsonObject{{"preset_id", "european_index_put_with_yield"},
                         {"title", "European Index Put with Dividend Yield"},
                         {"subtitle", "S=100, K=95, 90 days, σ=25%, r=4%, q=1%: no exercise "
                                      "right to value."},
                         {"symbol", "INDX"},
                         {"option_type", "put"},
                         {"exercise_style", "european"},
                         {"underlying_price", 100.0},
                         {"strike", 95.0},
                         {"horizon_days", 90},
                         {"volatility", 0.25},
                         {"risk_free_rate", 0.04},
                         {"dividend_treatment", "continuous_yield"},
                         {"continuous_yield", 0.01},
                         {"cash_dividends", QJsonArray()},
                         {"valuation_timestamp", "next market close"}}}},
        {"disclaimer",
         "Theoretical model output for research only: not an executable market price, quote or "
         "recommendation."},
    };
    QFile catalogue(QString::fromLocal8Bit(argv[2]));
    if (!catalogue.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        catalogue.write(QJsonDocument(capabilities).toJson(QJsonDocument::Indented)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
