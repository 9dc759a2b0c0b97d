#pragma once

#include <QJsonObject>

// A comparison as the research service answers it in full: both scenario values, the total,
// the five Greek terms and the residual that closes the total (half of it in delta).
inline QJsonObject fullComparison(double totalChange)
{
    const double delta = totalChange / 2;
    return {{QStringLiteral("scenario_a_value"), 4.0},
            {QStringLiteral("scenario_b_value"), 4.0 + totalChange},
            {QStringLiteral("attribution"),
             QJsonObject{{QStringLiteral("total_change"), totalChange},
                         {QStringLiteral("delta_pnl"), delta},
                         {QStringLiteral("gamma_pnl"), 0.0},
                         {QStringLiteral("vega_pnl"), 0.0},
                         {QStringLiteral("theta_pnl"), 0.0},
                         {QStringLiteral("rho_pnl"), 0.0},
                         {QStringLiteral("residual"), totalChange - delta}}}};
}
