#pragma once

#include "DerivativesModeler/ModelerInputs.h"

#include <QList>
#include <optional>
#include <span>
#include <vector>

// The profit per share of a position held to expiration, as a function of the spot at expiry:
// every option pays its intrinsic value, a covered call's shares are worth the spot, and the
// entry cost is paid back. That profit is linear between strikes, so its extremes lie at a
// strike, at a spot of 0 or nowhere (the slope beyond the highest strike makes it unbounded), and
// its zeros are solved exactly on each linear piece: no grid, no chart range. Whether the profit
// at a strike is a gain, a loss or exactly nothing is decided in exact arithmetic on the doubles
// given, so a premium of 1e-15 on a strike of 1590.09 is a loss still, and a sum of intrinsic
// values that cancels in decimal cancels here too.
class ModelerExpiryPayoff
{
public:
    // Strikes are floored at 1e-9 as the pricing floors them; quantities may be any integer.
    // `entrySpot`, when given, says that the entry cost is this very payoff at that spot (an
    // expired scenario): the profit is then measured against the exact payoff there rather than
    // against the entry cost as rounded.
    ModelerExpiryPayoff(std::span<const ModelerLegTerm> legs, bool holdsShares, double entryCost,
                        std::optional<double> entrySpot = std::nullopt);

    double profitAt(double spot) const;

    // Spots where the profit crosses zero, ascending: from a loss to a gain or back. Where it
    // only touches zero and turns back, or rests at zero on one side, nothing crosses; where it
    // crosses through a stretch at zero, the spot is where it leaves zero.
    QList<double> breakevens() const;
    // Absent where the profit grows without bound as the spot rises.
    std::optional<double> maxProfit() const;
    // Absent where the loss grows without bound as the spot rises (a short call left uncovered).
    std::optional<double> maxLoss() const;

private:
    // The profit at a spot, with its sign decided exactly.
    double exactProfitAt(double spot) const;

    struct Node
    {
        double spot;
        double profit;
    };

    // Spot 0, then every distinct strike in ascending order, each with its profit.
    std::vector<Node> m_nodes;
    // Change of profit per dollar of spot beyond the highest strike: the calls' quantities plus
    // one for held shares.
    double m_slopeBeyondStrikes = 0;
    std::vector<ModelerLegTerm> m_legs;
    bool m_holdsShares;
    double m_entryCost;
    std::optional<double> m_entrySpot;
};
