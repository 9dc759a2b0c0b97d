#pragma once

#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "Intelligence/IntelligenceResponse.h"

#include <QList>

// What an answer's inline exhibit draws, as data: the modeler's local figures for the scenario
// the service returned, or for a structure the modeler cannot price, where the service's own
// surface is inspected.
namespace IntelligenceExhibitFigures {

// The payoff chart's sample count: a preview, lighter than the modeler's own chart.
constexpr int payoffSteps = 60;

// The breakevens of the scenario at expiration (the modeler's metrics).
QList<double> breakevens(const ModelerInputs& inputs);
// The payoff curves of the inline chart.
ModelerPayoffCurveSet payoffCurves(const ModelerInputs& inputs);
// The service's spot, else the middle column of its surface.
double unpricedSurfaceSpot(const IntelligenceUnknownStructure& structure,
                           const ModelerSurfaceGrid& surface);

} // namespace IntelligenceExhibitFigures
