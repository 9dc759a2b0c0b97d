#include "ExerciseBoundary.h"

#include <ql/math/integrals/gaussianquadratures.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

// The boundary solves the integral equation of the early-exercise premium (Kim 1990) in the
// fixed-point form of Andersen, Lake and Offengenden (2016): with d±(t, z) = (ln z + (r − q)t
// ± σ²t/2)/(σ√t), the critical spot B at τ years satisfies
//
//   B(τ) = K e^{−(r−q)τ} N(τ) / D(τ)
//
// where, for the value-matching form (FP-A),
//   N = Φ(d−(τ, B(τ)/K)) + r ∫₀^τ e^{ru} Φ(d−(τ−u, B(τ)/B(u))) du
//   D = Φ(d+(τ, B(τ)/K)) + q ∫₀^τ e^{qu} Φ(d+(τ−u, B(τ)/B(u))) du
// and, for the smooth-pasting form (FP-B'), with φ the normal density,
//   N = φ(d−(τ, B/K))/(σ√τ) + r ∫₀^τ e^{ru} φ(d−(τ−u, B(τ)/B(u)))/(σ√(τ−u)) du
//   D = φ(d+(τ, B/K))/(σ√τ) + Φ(d+(τ, B/K))
//       + q ∫₀^τ e^{qu} [Φ(d+(τ−u, ·)) + φ(d+(τ−u, ·))/(σ√(τ−u))] du.
//
// The boundary is held at Chebyshev-Lobatto nodes in √τ as H = ln(B/X)², X = K·min(1, r/q) its
// limit at expiry, which is smooth where B itself is not (B − X behaves like √(τ ln τ)); the
// integrals run over u = τ − τ(1 + y)²/4 with Gauss-Legendre nodes in y, which takes the
// 1/√(τ − u) out of the smooth-pasting form. FP-A converges from a rough start but slowly;
// FP-B' converges fast once near. The solve is made at two resolutions, which must agree to
// well within the four decimals the exhibit prints.

namespace {

constexpr int fineNodes = 128;
constexpr int coarseNodes = 96;
// A first solve with few nodes gives the two resolutions their start.
constexpr int roughNodes = 24;
// Quadrature nodes per collocation node.
constexpr int quadratureFactor = 2;
// FP-B' is left to finish once FP-A moves no node by more than this, in dollars.
constexpr double nearEnough = 1e-4;
// FP-B' steps half way to its map: at low volatility the map overshoots, and a full step would
// swing about the boundary without end.
constexpr double smoothPastingStep = 0.5;
constexpr int maximumIterations = 1000;
// Largest change of a node in the last iteration, in dollars.
constexpr double convergedChange = 1e-11;
// The two resolutions agree this closely at every horizon asked for; the finer one is then
// nearer still to the exact boundary (its error falls roughly as the cube of the nodes).
constexpr double resolutionAgreement = 2e-6;

constexpr double inverseSqrtTwoPi = 0.39894228040143267794;

double normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

double normalDensity(double x)
{
    return inverseSqrtTwoPi * std::exp(-0.5 * x * x);
}

// A polynomial interpolant on the Chebyshev-Lobatto nodes zᵢ = cos(iπ/n) of [−1, 1].
class ChebyshevLobatto
{
public:
    explicit ChebyshevLobatto(int n) : m_n(n), m_coefficients(n + 1, 0.0) {}

    static double node(int i, int n) { return std::cos(i * M_PI / n); }

    void fit(const std::vector<double>& values)
    {
        for (int k = 0; k <= m_n; ++k) {
            double sum = 0;
            for (int i = 0; i <= m_n; ++i)
                sum += (i == 0 || i == m_n ? 0.5 : 1.0) * values[i] * std::cos(i * k * M_PI / m_n);
            m_coefficients[k] = (k == 0 || k == m_n ? 0.5 : 1.0) * 2.0 / m_n * sum;
        }
    }

    // Clenshaw's recurrence.
    double operator()(double z) const
    {
        double next = 0, afterNext = 0;
        for (int k = m_n; k >= 1; --k) {
            const double current = 2 * z * next - afterNext + m_coefficients[k];
            afterNext = next;
            next = current;
        }
        return z * next - afterNext + m_coefficients[0];
    }

private:
    int m_n;
    std::vector<double> m_coefficients;
};

class BoundarySolver
{
public:
    // Starts from `start` when given, else from a rough guess.
    BoundarySolver(const PutBoundaryMarket& market, double longestYears, int nodes,
                   const BoundarySolver* start = nullptr)
        : m_market(market),
          m_limit(market.strike *
                  (market.yield > 0 ? std::min(1.0, market.rate / market.yield) : 1.0)),
          m_rootLongest(std::sqrt(longestYears)), m_nodes(nodes), m_interpolant(nodes),
          m_years(nodes + 1), m_spots(nodes + 1)
    {
        QuantLib::GaussLegendreIntegration quadrature(quadratureFactor * nodes);
        m_quadratureNodes.assign(quadrature.x().begin(), quadrature.x().end());
        m_quadratureWeights.assign(quadrature.weights().begin(), quadrature.weights().end());
        // A rough start between the limit at expiry and the perpetual put's boundary.
        const double perpetual = perpetualBoundary();
        for (int i = 0; i <= nodes; ++i) {
            const double root = m_rootLongest * (1 + ChebyshevLobatto::node(i, nodes)) / 2;
            m_years[i] = root * root;
            m_spots[i] = start ? start->at(m_years[i])
                               : perpetual + (m_limit - perpetual) * std::exp(-3 * root);
        }
        m_spots[nodes] = m_limit;
    }

    void solve()
    {
        double change = 0;
        bool near = false;
        for (int iteration = 0; iteration < maximumIterations; ++iteration) {
            change = iterate(near);
            if (near && change < convergedChange) {
                fitInterpolant();
                return;
            }
            near = near || change < nearEnough;
        }
        std::fprintf(stderr, "the boundary did not converge (last change %.3e)\n", change);
        throw std::runtime_error("the exercise boundary did not converge");
    }

    // The critical spot at τ years, 0 < τ ≤ the longest horizon.
    double at(double years) const
    {
        if (years <= 0)
            return m_limit;
        const double z = std::clamp(2 * std::sqrt(years) / m_rootLongest - 1, -1.0, 1.0);
        return m_limit * std::exp(-std::sqrt(std::max(m_interpolant(z), 0.0)));
    }

private:
    // The perpetual put's critical spot (a lower bound of the boundary at every horizon).
    double perpetualBoundary() const
    {
        const double s2 = m_market.vol * m_market.vol;
        const double b = m_market.rate - m_market.yield - 0.5 * s2;
        const double lambda = (-b - std::sqrt(b * b + 2 * s2 * m_market.rate)) / s2;
        return m_market.strike * lambda / (lambda - 1);
    }

    double dMinus(double t, double z) const
    {
        return (std::log(z) +
                (m_market.rate - m_market.yield - 0.5 * m_market.vol * m_market.vol) * t) /
               (m_market.vol * std::sqrt(t));
    }

    double dPlus(double t, double z) const { return dMinus(t, z) + m_market.vol * std::sqrt(t); }

    void fitInterpolant()
    {
        std::vector<double> h(m_nodes + 1);
        for (int i = 0; i <= m_nodes; ++i) {
            const double log = std::log(m_spots[i] / m_limit);
            h[i] = log * log;
        }
        m_interpolant.fit(h);
    }

    // One sweep of the fixed-point map over every node; returns the largest change.
    double iterate(bool smoothPasting)
    {
        fitInterpolant();
        std::vector<double> next(m_spots);
        double change = 0;
        for (int i = 0; i < m_nodes; ++i) { // the last node is τ = 0, held at the limit
            const double mapped = map(m_years[i], m_spots[i], smoothPasting);
            const double step = smoothPasting ? smoothPastingStep : 1.0;
            next[i] = std::min(m_spots[i] + step * (mapped - m_spots[i]), m_limit);
            change = std::max(change, std::abs(next[i] - m_spots[i]));
        }
        m_spots = next;
        return change;
    }

    double map(double tau, double spot, bool smoothPasting) const
    {
        const PutBoundaryMarket& m = m_market;
        const double rootTau = std::sqrt(tau);
        double rateIntegral = 0, yieldIntegral = 0;
        for (size_t k = 0; k < m_quadratureNodes.size(); ++k) {
            const double y = m_quadratureNodes[k];
            const double elapsed = tau * (1 + y) * (1 + y) / 4; // τ − u
            const double u = tau - elapsed;
            const double weight = m_quadratureWeights[k];
            const double ratio = spot / at(u);
            const double dm = dMinus(elapsed, ratio);
            const double dp = dm + m.vol * std::sqrt(elapsed);
            // du = τ(1 + y)/2 dy, and √(τ − u) = √τ (1 + y)/2.
            const double jacobian = tau * (1 + y) / 2;
            if (smoothPasting) {
                rateIntegral += weight * std::exp(m.rate * u) * normalDensity(dm) * rootTau / m.vol;
                yieldIntegral += weight * std::exp(m.yield * u) *
                                 (normalCdf(dp) * jacobian + normalDensity(dp) * rootTau / m.vol);
            } else {
                rateIntegral += weight * std::exp(m.rate * u) * normalCdf(dm) * jacobian;
                yieldIntegral += weight * std::exp(m.yield * u) * normalCdf(dp) * jacobian;
            }
        }
        const double dm = dMinus(tau, spot / m.strike);
        const double dp = dPlus(tau, spot / m.strike);
        double numerator = m.rate * rateIntegral;
        double denominator = m.yield * yieldIntegral;
        if (smoothPasting) {
            numerator += normalDensity(dm) / (m.vol * rootTau);
            denominator += normalDensity(dp) / (m.vol * rootTau) + normalCdf(dp);
        } else {
            numerator += normalCdf(dm);
            denominator += normalCdf(dp);
        }
        return m.strike * std::exp(-(m.rate - m.yield) * tau) * numerator / denominator;
    }

    PutBoundaryMarket m_market;
    double m_limit;
    double m_rootLongest;
    int m_nodes;
    ChebyshevLobatto m_interpolant;
    std::vector<double> m_years;
    std::vector<double> m_spots;
    std::vector<double> m_quadratureNodes;
    std::vector<double> m_quadratureWeights;
};

} // namespace

std::vector<std::optional<double>> putCriticalSpots(const PutBoundaryMarket& market,
                                                    const std::vector<double>& days)
{
    std::vector<std::optional<double>> spots(days.size());
    // Without a positive rate nothing is gained by receiving the strike early: a put on a stock
    // with no negative yield is never exercised before expiry.
    if (days.empty() || market.rate <= 0)
        return spots;
    double longest = 0;
    for (double day : days) {
        if (!(day > 0))
            throw std::invalid_argument("days to expiry must be above zero");
        longest = std::max(longest, day / 365.0);
    }
    BoundarySolver rough(market, longest, roughNodes);
    rough.solve();
    BoundarySolver fine(market, longest, fineNodes, &rough);
    BoundarySolver coarse(market, longest, coarseNodes, &rough);
    fine.solve();
    coarse.solve();
    for (size_t i = 0; i < days.size(); ++i) {
        const double years = days[i] / 365.0;
        const double spot = fine.at(years);
        if (std::abs(spot - coarse.at(years)) > resolutionAgreement) {
            std::fprintf(stderr, "the boundary at %.4f days differs by %.2e between resolutions\n",
                         days[i], std::abs(spot - coarse.at(years)));
            throw std::runtime_error("the exercise boundary is not resolved");
        }
        spots[i] = spot;
    }
    return spots;
}

double putCriticalSpotAccuracy()
{
    return resolutionAgreement;
}
