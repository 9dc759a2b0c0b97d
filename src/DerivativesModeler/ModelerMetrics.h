#pragma once

#include "Platform/JsonRecord.h"

#include <QList>
#include <optional>

// Net Greeks of a position per share, in the units a trader reads: theta per calendar day,
// vega per volatility point, rho per rate point.
struct ModelerBSMGreeks
{
    double delta = 0;
    double gamma = 0;
    double thetaPerDay = 0;
    double vegaPerVolPoint = 0;
    double rhoPerRatePoint = 0;

    friend bool operator==(const ModelerBSMGreeks&, const ModelerBSMGreeks&) = default;
    static constexpr auto jsonFields()
    {
        using G = ModelerBSMGreeks;
        return std::tuple{Json::field("delta", &G::delta), Json::field("gamma", &G::gamma),
                          Json::field("thetaPerDay", &G::thetaPerDay),
                          Json::field("vegaPerVolPoint", &G::vegaPerVolPoint),
                          Json::field("rhoPerRatePoint", &G::rhoPerRatePoint)};
    }
};

// What a strategy costs and can make or lose at expiration, per share.
struct ModelerMetrics
{
    // Negative: a net credit received.
    double entryCostPerShare = 0;
    bool isCredit = false;
    // Absent where the profit is unbounded (long call, straddle, strangle); left out when written.
    std::optional<double> maxProfitPerShare;
    std::optional<double> maxLossPerShare;
    // Spot prices where the expiry profit crosses zero, ascending.
    QList<double> breakevens;
    ModelerBSMGreeks greeks;

    friend bool operator==(const ModelerMetrics&, const ModelerMetrics&) = default;
    static constexpr auto jsonFields()
    {
        using M = ModelerMetrics;
        return std::tuple{Json::field("entryCostPerShare", &M::entryCostPerShare),
                          Json::field("isCredit", &M::isCredit),
                          Json::field("maxProfitPerShare", &M::maxProfitPerShare),
                          Json::field("maxLossPerShare", &M::maxLossPerShare),
                          Json::field("breakevens", &M::breakevens),
                          Json::field("greeks", &M::greeks)};
    }
};
