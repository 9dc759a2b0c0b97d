#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"

#include <QString>
#include <optional>

// Writes a method's id into a text: as it is when null (the screen), as a code span in a brief.
using NameWriter = QString (*)(const QString&);

// Which figures that rest on a fit can be shown: the forecasts, the half-life of a shock, the
// share of it still remaining, and the long-run level the forecast reverts to. A fit that did not
// converge (one pinned at a parameter bound among them) lies where the likelihood is flat or would
// rise past the bound, so its parameters are no estimate and none of these is shown, whatever the
// analysis carries. A card that gives another estimator's forecast (the production's, resolved to
// the Student-t fit) stands or falls with that fit too. An estimator that holds its level flat
// (EWMA: persistence 1) converged but has no long-run level to revert to.
struct NimboPersistenceFigures
{
    // Why none of the figures is shown, as a sentence goes on: "fit did not converge", "fit
    // pinned at a parameter bound", or "garch_t8's fit did not converge" for a card that gives
    // that fit's forecast; none when the fit behind the card converged.
    std::optional<QString> withheldReason;
    bool hasLongRunLevel = false;

    // `card` is the estimator's card when the analysis has one; `persistence` its persistence
    // where another record states it (the mean-reversion summary).
    static NimboPersistenceFigures of(const NimboLabAnalysisResponse& analysis,
                                      const EstimatorLabCard* card,
                                      std::optional<double> persistence = std::nullopt);
    // The reason, or the empty text for a fit that converged; `name` writes the method of
    // another fit the reason names (the service's text, which a brief writes as code).
    QString withheldPhrase(NameWriter name = nullptr) const;
    // "— (fit pinned at a parameter bound)", as a table cell or a chip shows a withheld figure.
    QString withheldText(NameWriter name = nullptr) const;
    // The one wording of why a card's own fit is no estimate, wherever the laboratory says it
    // (the rail, the inspector, the brief): "fit pinned at a parameter bound" when a parameter
    // lies on a bound, else "fit did not converge". Only for a card that did not converge.
    static QString fitPhrase(const EstimatorLabCard& card);

private:
    QString m_otherFitMethod; // the fit the card resolves to, when the reason is that fit's
    QString m_fitPhrase;      // "fit did not converge", "fit pinned at a parameter bound"
};
