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

QString NimboPersistenceFigures::withheldPhrase() const
{
    if (!withheldReason || withheldReason->isEmpty())
        return QString();
    return withheldReason->at(0).toLower() + withheldReason->mid(1);
}

QString NimboPersistenceFigures::withheldText() const
{
    if (!withheldReason)
        return QString();
    return QStringLiteral("\u2014 (") + withheldPhrase() + u')';
}
