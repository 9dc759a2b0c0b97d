/*
 * Turns an early-exercise decomposition into texts, tones and points that are ready to draw. A
 * missing figure is handled in two ways: a card shows a dash and keeps its place, while the cash
 * panel and the boundary leave the entry out. The functions are independent and hold no state.
 */
#include "ComparativeValuation/EarlyExerciseDecompositionFigures.h"

#include "Platform/NumberFormat.h"

namespace EarlyExerciseDecompositionFigures {

namespace {

// Tests for presence, not size, so a figure of 0 prints as "0.0000" and the dash means absent.
QString cardValue(const std::optional<double>& value)
{
    return value ? NumberFormat::printfFormat(u"%.4f", *value) : QStringLiteral("\u2014");
}

// "$%.4f": the sign follows the dollar sign.
QString dollars(double value)
{
    return NumberFormat::printfFormat(u"$%.4f", value);
}

} // namespace

Badge regimeBadge(const EarlyExerciseDecompositionDTO& decomposition)
{
    return {decomposition.hullRegimeClassification, Tone::electricBlue};
}

Badge exerciseBadge(const EarlyExerciseDecompositionDTO& decomposition)
{
    if (decomposition.earlyExerciseOptimalNow)
        return {QStringLiteral("Immediate Exercise Optimal"), Tone::slateViolet};
    return {QStringLiteral("Continuation Optimal"), Tone::emerald};
}

QList<Card> bridgeCards(const EarlyExerciseDecompositionDTO& d)
{
    // The presence test comes first because an empty optional must not be dereferenced. A carry of
    // 0, or none, stays electric blue.
    const bool carryErodes = d.europeanSignedCarry && *d.europeanSignedCarry < 0;
    return {{QStringLiteral("Immediate Intrinsic"), cardValue(d.immediateIntrinsic),
             Tone::secondaryInk},
            {QStringLiteral("European Signed Carry"), cardValue(d.europeanSignedCarry),
             carryErodes ? Tone::crimson : Tone::electricBlue},
            {QStringLiteral("Early-Exercise Premium"), cardValue(d.earlyExercisePremium),
             Tone::slateViolet},
            {QStringLiteral("American Value"), cardValue(d.americanValue), Tone::emerald}};
}

QStringList cashPanel(const EarlyExerciseDecompositionDTO& d)
{
    if (!d.pvCashDividends)
        return {};
    QStringList texts{QStringLiteral("PV(Cash Dividends): ") + dollars(*d.pvCashDividends)};
    // Each reference is added on its own, so the panel holds one to three texts.
    if (d.hullEscrowedEuropeanReference)
        texts.append(QStringLiteral("Hull Escrowed BSM: ") +
                     dollars(*d.hullEscrowedEuropeanReference));
    if (d.blacksApproximationCallReference)
        texts.append(QStringLiteral("Black's Call Approx: ") +
                     dollars(*d.blacksApproximationCallReference));
    return texts;
}

QList<QPointF> boundary(const EarlyExerciseDecompositionDTO& d)
{
    QList<QPointF> points;
    // A skipped point leaves no gap: days 10, 20 and 30 with spots 95, none and 97 give (10, 95)
    // and (30, 97).
    for (const BoundaryPointDTO& point : d.criticalExerciseBoundary)
        if (point.criticalSpot)
            points.append({point.daysToExpiration, *point.criticalSpot});
    return points;
}

} // namespace EarlyExerciseDecompositionFigures
