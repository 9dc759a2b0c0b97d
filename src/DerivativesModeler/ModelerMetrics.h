#pragma once

#include <QJsonObject>
#include <QList>
#include <optional>

namespace Json {
class Reader;
}

// Net Greeks of a position per share, in the units a trader reads: theta per calendar day,
// vega per volatility point, rho per rate point.
struct ModelerBSMGreeks
{
    double delta = 0;
    double gamma = 0;
    double thetaPerDay = 0;
    double vegaPerVolPoint = 0;
    double rhoPerRatePoint = 0;

    QJsonObject toJson() const;
    static ModelerBSMGreeks fromJson(const Json::Reader& object);

    friend bool operator==(const ModelerBSMGreeks&, const ModelerBSMGreeks&) = default;
};

// What a strategy costs and can make or lose at expiration, per share.
struct ModelerMetrics
{
    // Negative: a net credit received.
    double entryCostPerShare = 0;
    bool isCredit = false;
    // Absent where the profit is unbounded (long call, straddle, strangle).
    std::optional<double> maxProfitPerShare;
    std::optional<double> maxLossPerShare;
    // Spot prices where the expiry profit crosses zero, ascending.
    QList<double> breakevens;
    ModelerBSMGreeks greeks;

    // Absent maxima are left out rather than written as null.
    QJsonObject toJson() const;
    static ModelerMetrics fromJson(const Json::Reader& object);

    friend bool operator==(const ModelerMetrics&, const ModelerMetrics&) = default;
};
