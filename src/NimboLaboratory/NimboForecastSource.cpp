/*
 * Chooses the estimator card that supplies the forecast in up to two passes over the same order of
 * preference. The first pass ignores convergence and finds the card in front; only if its figures
 * are withheld does a second pass look for a card whose figures are not. The note and the
 * walk-forward method are then derived from the stored result, without searching again.
 */
#include "NimboLaboratory/NimboForecastSource.h"

#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"

namespace {

using NimboLabSelections::firstCard;

// The primary's eligible card, else the analysis's active card, else the first eligible card;
// each only among the cards `usable` accepts.
template <typename Usable>
const EstimatorLabCard* inFront(const NimboLabAnalysisResponse& analysis,
                                const QString& primaryEstimator, Usable usable)
{
    // The primary must be eligible here, while the active estimator's card below is taken whether
    // eligible or not.
    if (const EstimatorLabCard* card = firstCard(analysis, [&](const EstimatorLabCard& each) {
            return each.method == primaryEstimator && each.eligible && usable(each);
        }))
        return card;
    if (const EstimatorLabCard* card = firstCard(analysis, [&](const EstimatorLabCard& each) {
            return each.method == analysis.activeEstimator && usable(each);
        }))
        return card;
    return firstCard(analysis,
                     [&](const EstimatorLabCard& each) { return each.eligible && usable(each); });
}

} // namespace

NimboForecastSource NimboForecastSource::of(const NimboLabAnalysisResponse& analysis,
                                            const QString& primaryEstimator)
{
    NimboForecastSource source;
    const EstimatorLabCard* front =
        inFront(analysis, primaryEstimator, [](const EstimatorLabCard&) { return true; });
    const auto withheld = [&analysis](const EstimatorLabCard& card) {
        return NimboPersistenceFigures::of(analysis, &card).withheldReason;
    };
    // With no card in front there is no reason either, so the first branch runs and leaves both
    // pointers null.
    source.passedOverReason = front ? withheld(*front) : std::nullopt;
    if (!source.passedOverReason) {
        source.card = front;
    } else {
        source.passedOver = front;
        // Example: the primary garch_t8 is eligible but withheld and the active card is not, so
        // passedOver is garch_t8's card and card is the active one. If every candidate is
        // withheld, card stays null.
        source.card = inFront(analysis, primaryEstimator,
                              [&](const EstimatorLabCard& card) { return !withheld(card); });
    }
    // The passed-over card still lends its name when no card gives a forecast.
    const EstimatorLabCard* named = source.card ? source.card : source.passedOver;
    source.method =
        named ? NimboLabSelections::resolvedMethod(analysis, *named) : analysis.resolvedMethod;
    return source;
}

std::optional<QString> NimboForecastSource::note() const
{
    if (!passedOver || !passedOverReason)
        return std::nullopt;
    // The name and reason open both endings; only the ending depends on whether a replacement was
    // found.
    const QString lead = passedOver->displayName + QStringLiteral(": ") + *passedOverReason;
    if (card)
        return lead + QStringLiteral(", so the forecast shown is ") + card->displayName +
               QStringLiteral("'s.");
    return lead + QStringLiteral(", and no converged eligible estimator gives a forecast.");
}

QString NimboForecastSource::walkForwardMethod(const QString& primaryEstimator) const
{
    // Tests card, not method, because method is also filled in when there is no forecast.
    return card ? method : primaryEstimator;
}
