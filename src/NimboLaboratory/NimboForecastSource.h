#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"

#include <QString>
#include <optional>

// Which estimator's fit supplies the figures the laboratory shows as its forecast: the headline
// and interval tiles, the fan and its chips, a snapshot's summary and the research brief's Active
// Forecast all read this one choice.
//
// The estimator put in front is the primary estimator's card when it is eligible, else the card
// of the analysis's own active estimator (eligible or not), else the first eligible card. A fit
// that did not converge (one pinned at a parameter bound among them) lies where the optimiser
// stopped, not at an estimate, whatever the service marks eligible or names active: it supplies
// no forecast. In its place the forecast comes from the first card that does converge, taken in
// the same order (the primary's when it is eligible, the analysis's active one, the first
// eligible one), and the laboratory says which and why; when no card converges, no figure is
// shown as the forecast and the laboratory says why.
struct NimboForecastSource
{
    // The card whose figures are the forecast; none when no fit gives one.
    const EstimatorLabCard* card = nullptr;
    // The card put in front when its fit did not converge and so was passed over.
    const EstimatorLabCard* passedOver = nullptr;

    // Pointers point into the analysis and live as long as it does.
    static NimboForecastSource of(const NimboLabAnalysisResponse& analysis,
                                  const QString& primaryEstimator);

    // Why the card put in front gives no forecast: "fit did not converge" or "fit pinned at a
    // parameter bound"; none when nothing was passed over.
    std::optional<QString> passedOverReason() const;
    // "Nimbo Production Forecast: fit did not converge, so the forecast shown is Gaussian
    // GARCH's." or "…, and no converged eligible estimator gives a forecast."; none when the card
    // put in front gives the forecast.
    std::optional<QString> note() const;
    // The estimator id a saved forecast is labelled with: the analysis's resolved method, unless
    // another estimator's forecast stands in for the one put in front.
    QString labelMethod(const NimboLabAnalysisResponse& analysis) const;
    // The estimator whose walk-forward record goes with the forecast shown: the primary, unless
    // another estimator's forecast stands in for it.
    QString walkForwardMethod(const QString& primaryEstimator) const;
};
