#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// A long call at 250 with its 3D surface on a days axis, as the research service renders it:
// other than every preset of the modeler, so a screen that shows it shows the service's reply.
inline QJsonObject renderedLongCall(const QString& strategyTitle)
{
    const QJsonObject parameters{{QStringLiteral("strategy"), QStringLiteral("long_call")},
                                 {QStringLiteral("underlying_price"), 250},
                                 {QStringLiteral("dte_days"), 45},
                                 {QStringLiteral("implied_volatility_pct"), 34},
                                 {QStringLiteral("strike_k1"), 260}};
    const QJsonObject trace{{QStringLiteral("type"), QStringLiteral("surface")},
                            {QStringLiteral("x"), QJsonArray{240, 260}},
                            {QStringLiteral("y"), QJsonArray{0, 45}},
                            {QStringLiteral("z"), QJsonArray{QJsonArray{1, 2}, QJsonArray{3, 4}}}};
    return {{QStringLiteral("scenario"),
             QJsonObject{{QStringLiteral("parameters"), parameters},
                         {QStringLiteral("perspective"), QStringLiteral("time_surface_3d")}}},
            {QStringLiteral("didactic"),
             QJsonObject{{QStringLiteral("strategy_title"), strategyTitle}}},
            {QStringLiteral("interactive_plot"),
             QJsonObject{{QStringLiteral("data"), QJsonArray{trace}}}}};
}
