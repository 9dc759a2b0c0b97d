/*
 * Answers both figures by passing the scenario inputs straight to the modeler's own math, with
 * nothing cached between calls.
 */
#include "Intelligence/InlineExhibitFigures.h"

#include "DerivativesModeler/NativeModelerMath.h"

namespace InlineExhibitFigures {

QList<double> breakevens(const ModelerInputs& inputs)
{
    return NativeModelerMath::computeMetrics(inputs).breakevens;
}

ModelerPayoffCurveSet payoffCurves(const ModelerInputs& inputs)
{
    return ModelerPayoffCurveSet::preview(inputs, payoffSteps);
}

} // namespace InlineExhibitFigures
