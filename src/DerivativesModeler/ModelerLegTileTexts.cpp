/*
 * Values one leg at its scenario's entry and formats the result as the lines of its tile.
 */
#include "DerivativesModeler/ModelerLegTileTexts.h"

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "Platform/ConsoleFormatters.h"
#include "Platform/NumberFormat.h"

ModelerLegTileTexts ModelerLegTileTexts::of(const ModelerInputs& scenario, const ModelerLeg& leg)
{
    const NativeModelerMath::LegValuation valuation = NativeModelerMath::legAtEntry(scenario, leg);
    const ModelerBSMGreeks& greeks = valuation.greeks;
    // A long leg reads "+1"; a short one its plain decimal form, "-1".
    const QString quantity = leg.quantity >= 1
                                 ? QStringLiteral("+") + NumberFormat::fixed(leg.quantity, 0)
                                 : NumberFormat::fixed(leg.quantity, 0);
    // Aggregate initialization: the three texts must stay in the order of the struct's fields. The
    // value is printed without the quantity, which stands beside it with its sign. Delta, theta
    // and vega carry an explicit sign, so 0.5 reads "+0.500"; gamma shows a sign only when
    // negative.
    return {
        leg.label,
        QStringLiteral("Qty ") + quantity + QStringLiteral(" \u00b7 Theo ") +
            ConsoleFormatters::currency(valuation.value, 2, false) + QStringLiteral(" / sh"),
        QStringLiteral("\u0394 ") + NumberFormat::printfFormat(u"%+.3f", greeks.delta) +
            QStringLiteral(" \u00b7 \u0393 ") + NumberFormat::printfFormat(u"%.4f", greeks.gamma) +
            QStringLiteral(" \u00b7 \u0398 ") +
            NumberFormat::printfFormat(u"%+.3f/d", greeks.thetaPerDay) +
            QStringLiteral(" \u00b7 \u03bd ") +
            NumberFormat::printfFormat(u"%+.3f", greeks.vegaPerVolPoint),
    };
}
