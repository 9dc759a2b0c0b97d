#include "NimboLaboratory/NimboPersistenceFigures.h"

NimboPersistenceFigures NimboPersistenceFigures::of(const EstimatorLabCard* card,
                                                    std::optional<double> persistence)
{
    NimboPersistenceFigures figures;
    if (card && !card->converged) {
        figures.withheldReason = card->boundaryHit
                                     ? QStringLiteral("Fit pinned at a parameter bound")
                                     : QStringLiteral("Fit did not converge");
        return figures;
    }
    if (!persistence && card)
        persistence = card->persistence;
    figures.hasLongRunLevel =
        (!card || card->meanReverting) && (!persistence || *persistence < 1.0);
    return figures;
}

QString NimboPersistenceFigures::withheldText() const
{
    if (!withheldReason)
        return QString();
    QString reason = *withheldReason;
    reason[0] = reason[0].toLower();
    return QStringLiteral("\u2014 (") + reason + u')';
}
