/*
 * Decides which figures resting on a fit may be shown for an estimator's card. The card's own fit
 * is checked first, then the one it resolves to; if either did not converge, everything is
 * withheld and the reason kept. Otherwise only the existence of a long-run level is left to
 * settle. The phrase functions word the kept reason on demand, so a caller can choose how the
 * method's name is written.
 */
#include "NimboLaboratory/NimboPersistenceFigures.h"

#include "NimboLaboratory/NimboLabSelections.h"

namespace {

// Why the fit behind the card is no estimate: its own (no method named), or the one it resolves
// to (that fit's method).
struct UnconvergedFit
{
    QString otherMethod;
    QString phrase;
};
std::optional<UnconvergedFit> unconvergedFit(const NimboLabAnalysisResponse& analysis,
                                             const EstimatorLabCard& card)
{
    if (!card.converged)
        return UnconvergedFit{QString(), NimboPersistenceFigures::fitPhrase(card)};
    const QString resolved = NimboLabSelections::resolvedMethod(analysis, card);
    if (resolved == card.method)
        return std::nullopt;
    const EstimatorLabCard* fit = NimboLabSelections::cardOf(analysis, resolved);
    // A resolved method without a card of its own is no proof of a failed fit, so nothing is
    // withheld for it.
    if (!fit || fit->converged)
        return std::nullopt;
    return UnconvergedFit{resolved, NimboPersistenceFigures::fitPhrase(*fit)};
}

} // namespace

NimboPersistenceFigures NimboPersistenceFigures::of(const NimboLabAnalysisResponse& analysis,
                                                    const EstimatorLabCard* card,
                                                    std::optional<double> persistence)
{
    NimboPersistenceFigures figures;
    if (card) {
        if (const auto fit = unconvergedFit(analysis, *card)) {
            figures.m_otherFitMethod = fit->otherMethod;
            figures.m_fitPhrase = fit->phrase;
            // Worded from the two fields set just above, so it must come after them.
            figures.withheldReason = figures.withheldPhrase(nullptr);
            return figures;
        }
    }
    if (!persistence && card)
        persistence = card->persistence;
    // The caller's persistence goes before the card's. A value of 0.98 leaves a long-run level,
    // 1.0 does not; with neither a card nor a persistence both tests pass and a level is assumed.
    figures.hasLongRunLevel =
        (!card || card->meanReverting) && (!persistence || *persistence < 1.0);
    return figures;
}

QString NimboPersistenceFigures::fitPhrase(const EstimatorLabCard& card)
{
    return card.boundaryHit ? QStringLiteral("fit pinned at a parameter bound")
                            : QStringLiteral("fit did not converge");
}

QString NimboPersistenceFigures::withheldPhrase(NameWriter name) const
{
    if (m_fitPhrase.isEmpty() || m_otherFitMethod.isEmpty())
        return m_fitPhrase;
    return (name ? name(m_otherFitMethod) : m_otherFitMethod) + QStringLiteral("'s ") +
           m_fitPhrase;
}

QString NimboPersistenceFigures::withheldText(NameWriter name) const
{
    if (!withheldReason)
        return QString();
    return QStringLiteral("\u2014 (") + withheldPhrase(name) + u')';
}
