/*
 * Forwards a scenario to the modeler's math, and picks a spot price for structures the modeler
 * cannot price.
 */
#include "Intelligence/IntelligenceExhibitFigures.h"

#include "DerivativesModeler/NativeModelerMath.h"

namespace IntelligenceExhibitFigures {

QList<double> breakevens(const ModelerInputs& inputs)
{
    return NativeModelerMath::computeMetrics(inputs).breakevens;
}

ModelerPayoffCurveSet payoffCurves(const ModelerInputs& inputs)
{
    return ModelerPayoffCurveSet::preview(inputs, payoffSteps);
}

double unpricedSurfaceSpot(const IntelligenceUnknownStructure& structure,
                           const ModelerSurfaceGrid& surface)
{
    if (structure.spot)
        return *structure.spot;
    // Five columns give index 2, and so do four, the upper middle one; an empty grid gives 0.0.
    return surface.xs.isEmpty() ? 0.0 : surface.xs[surface.xs.size() / 2];
}

} // namespace IntelligenceExhibitFigures
