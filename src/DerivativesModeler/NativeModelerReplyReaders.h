#pragma once

#include "DerivativesModeler/ModelerAuthoritativeOutput.h"
#include "DerivativesModeler/ModelerComparisonReport.h"
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeModelerServicing.h"

#include <QJsonObject>
#include <QList>
#include <optional>
#include <utility>

// The modeler service's request parameters and the reading of its loosely typed replies, with a
// local fallback for everything a reply leaves out. A member of another JSON kind counts as
// missing, and so does a number that is not finite or lies outside the range the modeler can
// use (ModelerValueRanges). Pure functions; the assistant reads its chat replies with them too.
namespace NativeModelerReplyReaders {

// "assumption_profile", "strategy", "underlying_price", "dte_days", "implied_volatility_pct",
// "risk_free_rate_pct", "dividend_yield_pct" and one "strike_k<n>" per strike (n from 1).
QJsonObject parametersDict(const ModelerInputs& inputs);

// A scenario from service parameters: the strategy must be a known raw value; other numbers
// default to 100 dollars, 30 days, 30 %, 4.5 % and 0 %; strikes are read up to the strategy's
// count and replaced by its default strikes when any is missing. None without a strategy.
std::optional<ModelerInputs> parseInputs(const std::optional<QJsonObject>& parameters);

struct PlotSurfaces
{
    std::optional<ModelerSurfaceGrid> mainSurface;
    QList<std::pair<QString, ModelerSurfaceGrid>> namedSurfaces;
    // The main surface is one of the plot's own, not the local grid that stands in for it.
    bool mainSurfaceFromPlot = false;
};

// The surface traces of a plot: the first becomes the main surface, the others keep their
// names. Without a usable trace the local 28 x 20 grid stands in; the payoff perspective has
// no surface at all.
PlotSurfaces parsePlotlySurfaces(const std::optional<QJsonObject>& plot,
                                 const ModelerInputs& inputs, ModelerPerspective perspective);

// A rendered result of "/api/modeler/generate"; never fails, the fallbacks fill every gap. The
// assistant reads the modeled exhibits of its answers with it.
ModelerAuthoritativeOutput parseVisualizationResult(const QJsonObject& result,
                                                    const ModelerInputs& fallbackInputs,
                                                    ModelerPerspective fallbackPerspective);

// The reply of "/api/modeler/generate" as the service's authoritative surface: read as
// parseVisualizationResult reads it, but only when the service gave what that verdict rests on,
// a surface of its own or a scenario the console reads. A reply with neither (an empty object,
// {"error": "model overloaded"}) would otherwise show the request and the console's own grid as
// the service's; it throws NativeModelerClientError with the reply's "error" text, or a sentence
// that says what was missing.
ModelerAuthoritativeOutput readAuthoritativeSurface(const QJsonObject& reply,
                                                    const ModelerInputs& requested,
                                                    ModelerPerspective fallbackPerspective);

// A reply of "/api/modeler/scenario"; throws NativeModelerClientError::decodingError when it
// holds no usable strategy.
ModelerScenarioInterpretation readInterpretation(const QJsonObject& reply,
                                                 ModelerPerspective requested);

// A reply of "/api/modeler/compare": missing values fall back to the local entry costs, their
// difference, zero Greek terms and a residual that closes the total, each marked missing unless
// it follows from what the reply gave (a total from both values, a residual from the total and
// the five terms); a report with a figure missing is not server verified. A reply without a single
// figure of the attribution is no comparison of the service: it throws NativeModelerClientError
// with the reply's "error" text, or a sentence that says what was missing.
ModelerComparisonReport readComparison(const QJsonObject& reply, const ModelerInputs& scenarioA,
                                       const ModelerInputs& scenarioB);

} // namespace NativeModelerReplyReaders
