#include "DerivativesModeler/ModelerExpiryPayoff.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumStrike = 1e-9;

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

struct TwoSum
{
    double sum, error; // sum + error == a + b exactly
};

TwoSum twoSum(double a, double b)
{
    const double sum = a + b;
    const double bPart = sum - a;
    return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// A sum of doubles kept without rounding, as a list of parts that do not overlap, smallest first
// (Shewchuk's expansion): its sign is that of its largest part, however much the terms cancel.
class ExactSum
{
public:
    void add(double term)
    {
        double carry = term;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            const TwoSum step = twoSum(carry, m_parts[i]);
            if (step.error != 0)
                m_parts[kept++] = step.error;
            carry = step.sum;
        }
        m_parts.resize(kept);
        m_parts.push_back(carry);
    }

    // quantity × term, exactly: the product and its rounding error.
    void addProduct(int quantity, double term)
    {
        const double product = quantity * term;
        add(std::fma(double(quantity), term, -product));
        add(product);
    }

    int sign() const
    {
        for (auto part = m_parts.rbegin(); part != m_parts.rend(); ++part)
            if (*part != 0)
                return signOf(*part);
        return 0;
    }

    double value() const
    {
        double total = 0;
        for (double part : m_parts)
            total += part;
        return total;
    }

private:
    std::vector<double> m_parts;
};

} // namespace

ModelerExpiryPayoff::ModelerExpiryPayoff(std::span<const ModelerLegTerm> legs, bool holdsShares,
                                         double entryCost, std::optional<double> entrySpot)
    : m_legs(legs.begin(), legs.end()), m_holdsShares(holdsShares), m_entryCost(entryCost),
      m_entrySpot(entrySpot)
{
    std::vector<double> spots{0.0};
    m_slopeBeyondStrikes = holdsShares ? 1.0 : 0.0;
    for (const ModelerLegTerm& leg : legs) {
        // A call struck at infinity never pays and bends nothing.
        const double strike = flooredStrike(leg);
        if (!std::isfinite(strike))
            continue;
        spots.push_back(strike);
        if (leg.right == ModelerOptionRight::call)
            m_slopeBeyondStrikes += leg.quantity;
    }
    std::sort(spots.begin(), spots.end());
    spots.erase(std::unique(spots.begin(), spots.end()), spots.end());

    for (double spot : spots)
        m_nodes.push_back({spot, exactProfitAt(spot)});
}

double ModelerExpiryPayoff::profitAt(double spot) const
{
    double value = m_holdsShares ? spot : 0.0;
    for (const ModelerLegTerm& leg : m_legs)
        value += leg.quantity * intrinsicValue(leg, spot);
    return value - m_entryCost;
}

double ModelerExpiryPayoff::exactProfitAt(double spot) const
{
    ExactSum sum;
    // The position's worth at expiry at a spot, times `sign`: shares and in-the-money legs, each
    // difference of spot and strike split into its rounded value and its rounding error.
    const auto addWorth = [&](double at, double legSpot, int sign) {
        if (m_holdsShares)
            sum.add(sign * at);
        for (const ModelerLegTerm& leg : m_legs) {
            const double strike = flooredStrike(leg);
            const bool call = leg.right == ModelerOptionRight::call;
            if (!(call ? legSpot > strike : strike > legSpot))
                continue;
            const TwoSum difference = call ? twoSum(legSpot, -strike) : twoSum(strike, -legSpot);
            sum.addProduct(sign * leg.quantity, difference.sum);
            sum.addProduct(sign * leg.quantity, difference.error);
        }
    };
    addWorth(spot, spot, 1);
    if (m_entrySpot) // the pricing floors the options' spot as it floors the strikes
        addWorth(*m_entrySpot, std::fmax(*m_entrySpot, minimumStrike), -1);
    else
        sum.add(-m_entryCost);
    const double value = sum.value();
    // Infinite or enormous figures leave exact arithmetic: the plain sum is all there is.
    if (!std::isfinite(value))
        return profitAt(spot);
    return sum.sign() == 0 ? 0.0 : value;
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
