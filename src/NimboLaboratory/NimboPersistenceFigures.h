#pragma once

#include "NimboLaboratory/NimboLabForecastRecords.h"

#include <QString>
#include <optional>

// Which figures that rest on a fit's persistence can be shown: the half-life of a shock, the
// share of it still remaining, and the long-run level the forecast reverts to. A fit that did not
// converge (one pinned at a parameter bound among them) lies where the likelihood is flat or would
// rise past the bound, so its persistence is no estimate and none of these is shown, whatever the
// analysis carries; nor are its forecasts, which rest on the same parameters. An estimator that
// holds its level flat (EWMA: persistence 1) converged but has no long-run level to revert to.
struct NimboPersistenceFigures
{
    // Why none of the figures is shown ("Fit pinned at a parameter bound"); none for a fit that
    // converged.
    std::optional<QString> withheldReason;
    bool hasLongRunLevel = false;

    // `card` is the estimator's card when the analysis has one; `persistence` its persistence
    // where another record states it (the mean-reversion summary).
    static NimboPersistenceFigures of(const EstimatorLabCard* card,
                                      std::optional<double> persistence);
    // The reason as a sentence goes on ("fit pinned at a parameter bound"); empty for a fit that
    // converged.
    QString withheldPhrase() const;
    // "— (fit pinned at a parameter bound)", as a table cell or a chip shows a withheld figure.
    QString withheldText() const;
};
