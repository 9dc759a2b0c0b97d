/*
 * Converts a strategy's metrics and net Greeks to JSON objects and back. Writing and reading
 * mirror each other: a key set by toJson is read under the same name by the matching fromJson, so
 * a key renamed in one must be renamed in the other. The metrics nest the Greeks as an object of
 * their own. Numbers being read pass through the finiteNumber helpers, which report NaN and
 * infinity as a failure of the member that held them.
 */
#include "DerivativesModeler/ModelerMetrics.h"

#include "Platform/JsonCodec.h"

#include <QJsonArray>
#include <cmath>

namespace {

double finiteNumber(const Json::Reader& member)
{
    const double value = member.toDouble();
    if (!std::isfinite(value))
        member.fail(QStringLiteral("Expected a finite number"));
    return value;
}

double finiteNumber(const Json::Reader& object, const QString& key)
{
    return finiteNumber(object.at(key));
}

// An absent member is a valid answer here and stays absent; one that is present must still be
// finite.
std::optional<double> optionalFiniteNumber(const Json::Reader& object, const QString& key)
{
    if (const auto member = object.optionalAt(key))
        return finiteNumber(*member);
    return std::nullopt;
}

} // namespace

QJsonObject ModelerBSMGreeks::toJson() const
{
    return Json::ObjectBuilder()
        .set(QStringLiteral("delta"), delta)
        .set(QStringLiteral("gamma"), gamma)
        .set(QStringLiteral("thetaPerDay"), thetaPerDay)
        .set(QStringLiteral("vegaPerVolPoint"), vegaPerVolPoint)
        .set(QStringLiteral("rhoPerRatePoint"), rhoPerRatePoint);
}

ModelerBSMGreeks ModelerBSMGreeks::fromJson(const Json::Reader& object)
{
    ModelerBSMGreeks greeks;
    greeks.delta = finiteNumber(object, QStringLiteral("delta"));
    greeks.gamma = finiteNumber(object, QStringLiteral("gamma"));
    greeks.thetaPerDay = finiteNumber(object, QStringLiteral("thetaPerDay"));
    greeks.vegaPerVolPoint = finiteNumber(object, QStringLiteral("vegaPerVolPoint"));
    greeks.rhoPerRatePoint = finiteNumber(object, QStringLiteral("rhoPerRatePoint"));
    return greeks;
}

QJsonObject ModelerMetrics::toJson() const
{
    QJsonArray breakevenArray;
    for (double breakeven : breakevens)
        breakevenArray.append(breakeven);
    return Json::ObjectBuilder()
        .set(QStringLiteral("entryCostPerShare"), entryCostPerShare)
        .set(QStringLiteral("isCredit"), isCredit)
        .setOptional(QStringLiteral("maxProfitPerShare"), maxProfitPerShare)
        .setOptional(QStringLiteral("maxLossPerShare"), maxLossPerShare)
        .set(QStringLiteral("breakevens"), breakevenArray)
        .set(QStringLiteral("greeks"), greeks.toJson());
}

// The credit flag and the cost are read as separate members, and neither is checked against the
// other's sign. Breakevens keep the order in which they arrive; nothing sorts them here.
ModelerMetrics ModelerMetrics::fromJson(const Json::Reader& object)
{
    ModelerMetrics metrics;
    metrics.entryCostPerShare = finiteNumber(object, QStringLiteral("entryCostPerShare"));
    metrics.isCredit = object.boolean(QStringLiteral("isCredit"));
    // Absence carries meaning: it stands for an unbounded extreme and must not be turned into 0.
    metrics.maxProfitPerShare = optionalFiniteNumber(object, QStringLiteral("maxProfitPerShare"));
    metrics.maxLossPerShare = optionalFiniteNumber(object, QStringLiteral("maxLossPerShare"));
    for (const Json::Reader& breakeven : object.array(QStringLiteral("breakevens")))
        metrics.breakevens.append(finiteNumber(breakeven));
    metrics.greeks = ModelerBSMGreeks::fromJson(object.at(QStringLiteral("greeks")));
    return metrics;
}
