#include "DerivativesModeler/ModelerExpiryPayoff.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumStrike = 1e-9;
// Profits this close to zero, relative to the dollars involved, are zero: an entry cost summed
// from the same intrinsic values as the payoff (an expired scenario) can differ from it in the
// last bits, and a breakeven must not vanish or double for that.
constexpr double relativeZero = 1e-12;

double flooredStrike(const ModelerLegTerm& leg)
{
    return std::fmax(leg.strike, minimumStrike);
}

double intrinsicValue(const ModelerLegTerm& leg, double spot)
{
    const double strike = flooredStrike(leg);
    const double value = leg.right == ModelerOptionRight::call ? spot - strike : strike - spot;
    return value > 0 ? value : 0.0;
}

int signOf(double value)
{
    return (value > 0) - (value < 0);
}

} // namespace

ModelerExpiryPayoff::ModelerExpiryPayoff(std::span<const ModelerLegTerm> legs, bool holdsShares,
                                         double entryCost)
    : m_legs(legs.begin(), legs.end()), m_holdsShares(holdsShares), m_entryCost(entryCost)
{
    std::vector<double> spots{0.0};
    double scale = std::fabs(entryCost);
    m_slopeBeyondStrikes = holdsShares ? 1.0 : 0.0;
    for (const ModelerLegTerm& leg : legs) {
        // A call struck at infinity never pays and bends nothing.
        const double strike = flooredStrike(leg);
        if (!std::isfinite(strike))
            continue;
        spots.push_back(strike);
        scale = std::fmax(scale, strike);
        if (leg.right == ModelerOptionRight::call)
            m_slopeBeyondStrikes += leg.quantity;
    }
    std::sort(spots.begin(), spots.end());
    spots.erase(std::unique(spots.begin(), spots.end()), spots.end());

    const double zeroBand = relativeZero * std::fmax(scale, 1.0);
    for (double spot : spots) {
        const double profit = profitAt(spot);
        m_nodes.push_back({spot, std::fabs(profit) <= zeroBand ? 0.0 : profit});
    }
}

double ModelerExpiryPayoff::profitAt(double spot) const
{
    double value = m_holdsShares ? spot : 0.0;
    for (const ModelerLegTerm& leg : m_legs)
        value += leg.quantity * intrinsicValue(leg, spot);
    return value - m_entryCost;
}

QList<double> ModelerExpiryPayoff::breakevens() const
{
    QList<double> spots;
    // The sign of the profit on the last stretch to the left where it was not zero.
    int sideSign = 0;
    const std::size_t last = m_nodes.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const Node& node = m_nodes[i];
        const int sign = signOf(node.profit);
        if (sign != 0) {
            // Zero at the strikes just passed, the other sign before them: the profit crossed
            // there, and it left zero at the last of them.
            if (sideSign != 0 && sign != sideSign)
                spots.append(m_nodes[i - 1].spot);
            sideSign = sign;
        }
        if (i < last) {
            // A sign change strictly inside the piece up to the next strike.
            const Node& next = m_nodes[i + 1];
            const int nextSign = signOf(next.profit);
            if (sign * nextSign < 0) {
                spots.append(node.spot +
                             (next.spot - node.spot) * node.profit / (node.profit - next.profit));
                sideSign = nextSign;
            }
        } else {
            const int beyond = signOf(m_slopeBeyondStrikes);
            if (sign * beyond < 0)
                spots.append(node.spot - node.profit / m_slopeBeyondStrikes);
            else if (sign == 0 && beyond != 0 && sideSign != 0 && beyond != sideSign)
                spots.append(node.spot);
        }
    }
    return spots;
}

std::optional<double> ModelerExpiryPayoff::maxProfit() const
{
    if (m_slopeBeyondStrikes > 0)
        return std::nullopt;
    double highest = m_nodes.front().profit;
    for (const Node& node : m_nodes)
        highest = std::fmax(highest, node.profit);
    return highest;
}

std::optional<double> ModelerExpiryPayoff::maxLoss() const
{
    if (m_slopeBeyondStrikes < 0)
        return std::nullopt;
    double lowest = m_nodes.front().profit;
    for (const Node& node : m_nodes)
        lowest = std::fmin(lowest, node.profit);
    return lowest;
}
