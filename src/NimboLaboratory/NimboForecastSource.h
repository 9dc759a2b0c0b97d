#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"

#include <QString>
#include <optional>

// Which estimator's fit supplies the figures the laboratory shows as its forecast, and which
// estimator they are named after: the headline and interval tiles, the fan and its chips, the
// walk-forward chips, a snapshot's title and summary and the research brief's Active Forecast
// all read this one choice.
//
// The estimator put in front is the primary estimator's card when it is eligible, else the card
// of the analysis's own active estimator (eligible or not), else the first eligible card. A fit
// that did not converge (one pinned at a parameter bound among them) lies where the optimiser
// stopped, not at an estimate, whatever the service marks eligible or names active: it supplies
// no forecast, nor does a card that gives such a fit's forecast as its resolved method
// (NimboPersistenceFigures). In its place the forecast comes from the first card that does give
// one, taken in the same order (the primary's when it is eligible, the analysis's active one,
// the first eligible one), and the laboratory says which and why; when no card gives one, no
// figure is shown as the forecast and the laboratory says why.
//
// The figures are named after the card they come from: its own resolved method, or its id;
// never the analysis's resolved method when the card is another estimator.
struct NimboForecastSource
{
    // The card whose figures are the forecast; none when no fit gives one.
    const EstimatorLabCard* card = nullptr;
    // The card put in front when its fit (or the fit it resolves to) did not converge and so was
    // passed over.
    const EstimatorLabCard* passedOver = nullptr;
    // Why the card put in front gives no forecast: "fit did not converge", "fit pinned at a
    // parameter bound", "garch_t8's fit did not converge"; none when nothing was passed over.
    std::optional<QString> passedOverReason;
    // The estimator id the forecast is named after: the card's resolved method or its id; with
    // no card, that of the card passed over, else the analysis's resolved method.
    QString method;

    // Pointers point into the analysis and live as long as it does.
    static NimboForecastSource of(const NimboLabAnalysisResponse& analysis,
                                  const QString& primaryEstimator);

    // "Nimbo Production Forecast: fit did not converge, so the forecast shown is Gaussian
    // GARCH's." or "…, and no converged eligible estimator gives a forecast."; none when the card
    // put in front gives the forecast.
    std::optional<QString> note() const;
    // The estimator whose walk-forward record goes with the forecast shown: that of the
    // forecasts behind its interval, the estimator the card resolves to (a production card that
    // gives EWMA's forecast is calibrated on EWMA's record, not on its own id's); else the
    // primary.
    QString walkForwardMethod(const QString& primaryEstimator) const;
};
