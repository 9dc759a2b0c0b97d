/*
 * Turns per-share Greeks into display rows. The table builder pairs each Greek with its label and
 * note, and the single-row factory formats the same value at both scales.
 */
#include "DerivativesModeler/ModelerGreekRowTexts.h"

#include "DerivativesModeler/ModelerMetrics.h"
#include "Platform/ConsoleFormatters.h"

namespace {

constexpr double sharesPerContract = 100.0;

} // namespace

ModelerGreekRowTexts ModelerGreekRowTexts::of(const QString& name, double perShareValue,
                                              const QString& note)
{
    // The contract figure is scaled from the unrounded value: a delta of 0.5321 reads 0.5321 per
    // share and 53.21 per contract.
    return {name, ConsoleFormatters::signedNumber(perShareValue, 4),
            ConsoleFormatters::signedNumber(perShareValue * sharesPerContract, 2), note};
}

QList<ModelerGreekRowTexts> ModelerGreekRowTexts::strategyRows(const ModelerBSMGreeks& greeks)
{
    // The values go in as they are, so each must already be in the unit its label names.
    return {
        of(QStringLiteral("Delta (\u0394)"), greeks.delta,
           QStringLiteral("Change per $1 underlying move")),
        of(QStringLiteral("Gamma (\u0393)"), greeks.gamma,
           QStringLiteral("Delta shift per $1 underlying move")),
        of(QStringLiteral("Theta (\u0398 / day)"), greeks.thetaPerDay,
           QStringLiteral("1-calendar-day time decay")),
        of(QStringLiteral("Vega (\u03bd / 1% IV)"), greeks.vegaPerVolPoint,
           QStringLiteral("Change per +1 vol point")),
        of(QStringLiteral("Rho (\u03c1 / 1% rate)"), greeks.rhoPerRatePoint,
           QStringLiteral("Change per +1% risk-free rate")),
    };
}
