#pragma once

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPayoffCurveSet.h"

#include <QList>

// What an answer's inline exhibit shows beside the service's own surface: the modeler's local
// figures for the scenario the service returned (its breakevens and its payoff curves at three
// horizons). The exhibit only draws them.
namespace InlineExhibitFigures {

// The payoff chart's resolution.
constexpr int payoffSteps = 60;

QList<double> breakevens(const ModelerInputs& inputs);
ModelerPayoffCurveSet payoffCurves(const ModelerInputs& inputs);

} // namespace InlineExhibitFigures
