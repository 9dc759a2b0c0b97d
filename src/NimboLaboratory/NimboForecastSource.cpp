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
    if (!front || front->converged) {
        source.card = front;
        return source;
    }
    source.passedOver = front;
    source.card = inFront(analysis, primaryEstimator,
                          [](const EstimatorLabCard& card) { return card.converged; });
    return source;
}

std::optional<QString> NimboForecastSource::passedOverReason() const
{
    if (!passedOver)
        return std::nullopt;
    return NimboPersistenceFigures::of(passedOver, std::nullopt).withheldPhrase();
}

std::optional<QString> NimboForecastSource::note() const
{
    const auto reason = passedOverReason();
    if (!reason)
        return std::nullopt;
    const QString lead = passedOver->displayName + QStringLiteral(": ") + *reason;
    if (card)
        return lead + QStringLiteral(", so the forecast shown is ") + card->displayName +
               QStringLiteral("'s.");
    return lead + QStringLiteral(", and no converged eligible estimator gives a forecast.");
}

QString NimboForecastSource::labelMethod(const NimboLabAnalysisResponse& analysis) const
{
    return passedOver && card ? card->method : analysis.resolvedMethod;
}

QString NimboForecastSource::walkForwardMethod(const QString& primaryEstimator) const
{
    return passedOver && card ? card->method : primaryEstimator;
}
