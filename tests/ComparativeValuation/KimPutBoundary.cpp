#include "KimPutBoundary.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Intervals of the coarsest of the three meshes, evenly spaced in √τ.
constexpr int meshIntervals = 16;
// Largest change of a node in the last iteration, in dollars. The iteration contracts by about
// a tenth per sweep, so the fixed point lies within ten times this.
constexpr double convergedChange = 1e-11;
constexpr int maximumIterations = 5000;

constexpr double gaussNodes[4] = {-0.86113631159405258, -0.33998104358485626, 0.33998104358485626,
                                  0.86113631159405258};
constexpr double gaussWeights[4] = {0.34785484513745386, 0.65214515486254614, 0.65214515486254614,
                                    0.34785484513745386};

double normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// One quadrature point of a node's integrals: where the boundary is read (between nodes j and
// j + 1, a share of the way), and what does not change from one iteration to the next.
struct QuadraturePoint
{
    size_t panel = 0;
    double share = 0;
    double rateWeight = 0;  // w·e^{ru}
    double yieldWeight = 0; // w·e^{qu}
    double drift = 0;       // (r − q − σ²/2)(τ − u)
    double spread = 0;      // σ√(τ − u)
};

class MeshSolver
{
public:
    // `roots` holds √τ of every node, ascending, from 0.
    MeshSolver(const KimPutMarket& market, std::vector<double> roots)
        : m_market(market), m_roots(std::move(roots)), m_spots(m_roots.size()),
          m_points(m_roots.size())
    {
        // At expiry the boundary starts at K·min(1, r/q).
        m_limit =
            market.strike * (market.yield > 0 ? std::min(1.0, market.rate / market.yield) : 1.0);
        for (size_t i = 0; i < m_roots.size(); ++i) {
            m_spots[i] = m_limit * std::exp(-market.vol * m_roots[i]);
            placeQuadrature(i);
        }
    }

    // Starts from another mesh's solution, read between its nodes.
    void startFrom(const MeshSolver& coarser)
    {
        for (size_t i = 0; i < m_roots.size(); ++i)
            m_spots[i] = coarser.at(m_roots[i]);
    }

    void solve()
    {
        for (int iteration = 0; iteration < maximumIterations; ++iteration) {
            double change = 0;
            // In place, from expiry outwards: a node reads the newest values of those before it.
            for (size_t i = 1; i < m_roots.size(); ++i) {
                const double next = std::min(map(i), m_limit);
                change = std::max(change, std::abs(next - m_spots[i]));
                m_spots[i] = next;
            }
            if (change < convergedChange)
                return;
        }
        throw std::runtime_error("the value-matching iteration did not converge");
    }

    // The boundary at √τ = root, linear in √τ between nodes.
    double at(double root) const
    {
        const auto above = std::lower_bound(m_roots.begin(), m_roots.end(), root);
        if (above == m_roots.begin())
            return m_spots.front();
        if (above == m_roots.end())
            return m_spots.back();
        const size_t j = size_t(above - m_roots.begin()) - 1;
        const double share = (root - m_roots[j]) / (m_roots[j + 1] - m_roots[j]);
        return m_spots[j] + share * (m_spots[j + 1] - m_spots[j]);
    }

    double spotAtNode(size_t i) const { return m_spots[i]; }

private:
    void addPoint(size_t i, size_t panel, double u, double weight)
    {
        const KimPutMarket& m = m_market;
        const double elapsed = m_roots[i] * m_roots[i] - u;
        const double root = std::sqrt(u);
        m_points[i].push_back(
            {panel, (root - m_roots[panel]) / (m_roots[panel + 1] - m_roots[panel]),
             weight * std::exp(m.rate * u), weight * std::exp(m.yield * u),
             (m.rate - m.yield - 0.5 * m.vol * m.vol) * elapsed, m.vol * std::sqrt(elapsed)});
    }

    // The integrals of node i run over the panels between the nodes before it. On the first
    // panel the boundary behaves like √(τ ln τ) near expiry: its lower half is integrated in
    // √u, where the boundary is linear; the rest in s = √(τ − u), which takes out the square
    // root that the integrand has at u = τ.
    void placeQuadrature(size_t i)
    {
        const double tau = m_roots[i] * m_roots[i];
        for (size_t j = 0; j < i; ++j) {
            const double low = m_roots[j], high = m_roots[j + 1];
            const double split = j == 0 ? 0.5 * (low + high) : low;
            const double sLow = std::sqrt(std::max(tau - high * high, 0.0));
            const double sHigh = std::sqrt(std::max(tau - split * split, 0.0));
            for (int k = 0; k < 4; ++k) {
                if (j == 0) {
                    const double root = 0.5 * split * (1 + gaussNodes[k]);
                    addPoint(i, j, root * root, 0.5 * split * gaussWeights[k] * 2 * root);
                }
                const double s = sLow + 0.5 * (sHigh - sLow) * (1 + gaussNodes[k]);
                addPoint(i, j, tau - s * s, 0.5 * (sHigh - sLow) * gaussWeights[k] * 2 * s);
            }
        }
    }

    // The right-hand side of the equation at node i, with the boundary as it stands.
    double map(size_t i) const
    {
        const KimPutMarket& m = m_market;
        const double spot = m_spots[i];
        double rateSum = 0, yieldSum = 0;
        for (const QuadraturePoint& p : m_points[i]) {
            const double boundary =
                m_spots[p.panel] + p.share * (m_spots[p.panel + 1] - m_spots[p.panel]);
            const double dm = (std::log(spot / boundary) + p.drift) / p.spread;
            rateSum += p.rateWeight * normalCdf(dm);
            if (m.yield != 0)
                yieldSum += p.yieldWeight * normalCdf(dm + p.spread);
        }
        const double tau = m_roots[i] * m_roots[i];
        const double spread = m.vol * m_roots[i];
        const double dm =
            (std::log(spot / m.strike) + (m.rate - m.yield - 0.5 * m.vol * m.vol) * tau) / spread;
        const double numerator = normalCdf(dm) + m.rate * rateSum;
        const double denominator = normalCdf(dm + spread) + m.yield * yieldSum;
        return m.strike * std::exp(-(m.rate - m.yield) * tau) * numerator / denominator;
    }

    KimPutMarket m_market;
    std::vector<double> m_roots;
    std::vector<double> m_spots;
    std::vector<std::vector<QuadraturePoint>> m_points;
    double m_limit = 0;
};

// An even mesh in √τ from expiry to τ years.
std::vector<double> evenMesh(double tau, int intervals)
{
    std::vector<double> roots;
    for (int j = 0; j <= intervals; ++j)
        roots.push_back(j == intervals ? std::sqrt(tau) : std::sqrt(tau) * j / intervals);
    return roots;
}

} // namespace

std::vector<KimCriticalSpot> kimPutCriticalSpots(const KimPutMarket& market,
                                                 const std::vector<double>& years)
{
    if (!(market.rate > 0))
        throw std::invalid_argument("a put without a positive rate has no exercise boundary");
    std::vector<KimCriticalSpot> spots;
    for (double t : years) {
        if (!(t > 0))
            throw std::invalid_argument("horizons must be above zero");
        // The boundary up to τ does not depend on what lies beyond: each horizon is the last
        // node of even meshes of its own, where the error's expansion in the width is clean.
        MeshSolver coarse(market, evenMesh(t, meshIntervals));
        coarse.solve();
        MeshSolver half(market, evenMesh(t, 2 * meshIntervals));
        half.startFrom(coarse);
        half.solve();
        MeshSolver quarter(market, evenMesh(t, 4 * meshIntervals));
        quarter.startFrom(half);
        quarter.solve();
        const double b1 = coarse.spotAtNode(meshIntervals);
        const double b2 = half.spotAtNode(2 * meshIntervals);
        const double b4 = quarter.spotAtNode(4 * meshIntervals);
        const double first = (4 * b2 - b1) / 3;
        const double second = (4 * b4 - b2) / 3;
        spots.push_back({second, std::abs(second - first)});
    }
    return spots;
}
