#include "NimboLaboratory/NimboPersistenceFigures.h"

#include "NimboLaboratory/NimboLabSelections.h"

namespace {

QString ownFitPhrase(const EstimatorLabCard& card)
{
    return card.boundaryHit ? QStringLiteral("fit pinned at a parameter bound")
                            : QStringLiteral("fit did not converge");
}

// Why the fit behind the card is no estimate: its own, or the one it resolves to.
std::optional<QString> unconvergedFit(const NimboLabAnalysisResponse& analysis,
                                      const EstimatorLabCard& card)
{
    if (!card.converged)
        return ownFitPhrase(card);
    const QString resolved = NimboLabSelections::resolvedMethod(analysis, card);
    if (resolved == card.method)
        return std::nullopt;
    const EstimatorLabCard* fit = NimboLabSelections::cardOf(analysis, resolved);
    if (!fit || fit->converged)
        return std::nullopt;
    return resolved + QStringLiteral("'s ") + ownFitPhrase(*fit);
}

} // namespace

NimboPersistenceFigures NimboPersistenceFigures::of(const NimboLabAnalysisResponse& analysis,
                                                    const EstimatorLabCard* card,
                                                    std::optional<double> persistence)
{
    NimboPersistenceFigures figures;
    if (card) {
        figures.withheldReason = unconvergedFit(analysis, *card);
        if (figures.withheldReason)
            return figures;
    }
    if (!persistence && card)
        persistence = card->persistence;
    figures.hasLongRunLevel =
        (!card || card->meanReverting) && (!persistence || *persistence < 1.0);
    return figures;
}

QString NimboPersistenceFigures::withheldPhrase() const
{
    return withheldReason.value_or(QString());
}

QString NimboPersistenceFigures::withheldText() const
{
    if (!withheldReason)
        return QString();
    return QStringLiteral("\u2014 (") + *withheldReason + u')';
}
