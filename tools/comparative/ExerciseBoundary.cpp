#include "ExerciseBoundary.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Space intervals across the log-spot range and time steps to the longest horizon. Halving both
// moves no critical spot of the exhibit by more than $0.005.
constexpr int spaceIntervals = 16000;
constexpr int timeSteps = 2000;
// The first steps are backward Euler in two halves each (Rannacher), which damps the oscillation
// that Crank-Nicolson keeps alive at the payoff's kink.
constexpr int dampedSteps = 2;
// Continuation nodes that the smooth fit of the boundary uses.
constexpr int fitNodes = 8;

// Times to expiry in years, quadratic in the step index so that the steps are shortest next to
// expiry, where the boundary moves fastest; every requested horizon is a level of its own.
std::vector<double> timeLevels(const std::vector<double>& horizons)
{
    const double longest = *std::max_element(horizons.begin(), horizons.end());
    std::vector<double> levels;
    for (int i = 0; i <= timeSteps; ++i)
        levels.push_back(longest * double(i) * double(i) / (double(timeSteps) * timeSteps));
    levels.insert(levels.end(), horizons.begin(), horizons.end());
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

// The put's values on a uniform grid in x = ln(S/K), rolled back from expiry one time level at
// a time. Below the grid the put is exercised (value K − S), above it worthless.
class PutGrid
{
public:
    PutGrid(const PutBoundaryMarket& market, double halfWidth)
        : m_spot(spaceIntervals + 1), m_payoff(spaceIntervals + 1), m_value(spaceIntervals + 1),
          m_rhs(spaceIntervals + 1), m_inversePivot(spaceIntervals + 1),
          m_reduced(spaceIntervals + 1)
    {
        const double dx = 2 * halfWidth / spaceIntervals;
        for (int j = 0; j <= spaceIntervals; ++j) {
            m_spot[j] = market.strike * std::exp(-halfWidth + j * dx);
            m_payoff[j] = std::max(market.strike - m_spot[j], 0.0);
            m_value[j] = m_payoff[j];
        }
        // The generator L V = ½σ² V_xx + (r − q − ½σ²) V_x − r V by central differences:
        // (L V)_j = below·V_{j−1} + centre·V_j + above·V_{j+1}.
        const double diffusion = 0.5 * market.vol * market.vol / (dx * dx);
        const double drift =
            (market.rate - market.yield - 0.5 * market.vol * market.vol) / (2 * dx);
        m_below = diffusion - drift;
        m_centre = -2 * diffusion - market.rate;
        m_above = diffusion + drift;
    }

    // One step of length dt of the θ-scheme, with the exercise right enforced exactly: the
    // Brennan-Schwartz elimination runs from the top of the grid down, and the substitution
    // from the exercised bottom up takes the larger of holding and exercising at every node.
    void step(double dt, double theta)
    {
        const int top = spaceIntervals;
        for (int j = 1; j < top; ++j)
            m_rhs[j] = m_value[j] + (1 - theta) * dt *
                                        (m_below * m_value[j - 1] + m_centre * m_value[j] +
                                         m_above * m_value[j + 1]);
        const double lower = -theta * dt * m_below;
        const double diagonal = 1 - theta * dt * m_centre;
        const double upper = -theta * dt * m_above;
        m_value[top] = 0;
        m_inversePivot[top - 1] = 1 / diagonal;
        m_reduced[top - 1] = m_rhs[top - 1] - upper * m_value[top];
        for (int j = top - 2; j >= 1; --j) {
            const double factor = upper * m_inversePivot[j + 1];
            m_inversePivot[j] = 1 / (diagonal - factor * lower);
            m_reduced[j] = m_rhs[j] - factor * m_reduced[j + 1];
        }
        m_value[0] = m_payoff[0];
        for (int j = 1; j < top; ++j)
            m_value[j] =
                std::max((m_reduced[j] - lower * m_value[j - 1]) * m_inversePivot[j], m_payoff[j]);
    }

    // Where the exercised nodes end. Above the boundary the value exceeds the payoff by about
    // c·(S − S*)² (smooth fit), so √(V − payoff) is nearly a straight line in S that reaches zero
    // at S*: a least-squares line through the first continuation nodes finds S* between nodes.
    std::optional<double> criticalSpot() const
    {
        int held = 1;
        while (held < spaceIntervals && m_value[held] <= m_payoff[held])
            ++held;
        if (held == 1 || held + fitNodes > spaceIntervals)
            return std::nullopt; // no exercised node above the grid's edge
        double sumS = 0, sumRoot = 0, sumSS = 0, sumSRoot = 0;
        for (int j = held; j < held + fitNodes; ++j) {
            const double root = std::sqrt(m_value[j] - m_payoff[j]);
            sumS += m_spot[j];
            sumRoot += root;
            sumSS += m_spot[j] * m_spot[j];
            sumSRoot += m_spot[j] * root;
        }
        const double slope =
            (fitNodes * sumSRoot - sumS * sumRoot) / (fitNodes * sumSS - sumS * sumS);
        const double intercept = (sumRoot - slope * sumS) / fitNodes;
        return -intercept / slope;
    }

private:
    std::vector<double> m_spot, m_payoff, m_value;
    std::vector<double> m_rhs, m_inversePivot, m_reduced; // work space of one step
    double m_below = 0, m_centre = 0, m_above = 0;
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
    std::vector<double> horizons;
    for (double day : days) {
        if (!(day > 0))
            throw std::invalid_argument("days to expiry must be above zero");
        horizons.push_back(day / 365.0);
    }
    const double longest = *std::max_element(horizons.begin(), horizons.end());
    // Six standard deviations each way, and no less than a factor e² around the strike.
    PutGrid grid(market, std::max(2.0, 6 * market.vol * std::sqrt(longest)));

    const std::vector<double> levels = timeLevels(horizons);
    int steps = 0;
    for (size_t n = 1; n < levels.size(); ++n, ++steps) {
        const double dt = levels[n] - levels[n - 1];
        if (steps < dampedSteps) {
            grid.step(dt / 2, 1.0);
            grid.step(dt / 2, 1.0);
        } else {
            grid.step(dt, 0.5);
        }
        for (size_t k = 0; k < horizons.size(); ++k)
            if (horizons[k] == levels[n])
                spots[k] = grid.criticalSpot();
    }
    return spots;
}
