#include "DerivativesModeler/NativeSurface3DReadout.h"

#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeSurface3DGeometry.h"

#include <cmath>

namespace {

NativeSurface3DReadout::Tone toneOf(double z, double unitMultiplier)
{
    const double value = NativeSurface3DGeometry::pnlValue(z, unitMultiplier);
    if (!std::isfinite(value))
        return NativeSurface3DReadout::Tone::undefined;
    return value >= 0 ? NativeSurface3DReadout::Tone::gain : NativeSurface3DReadout::Tone::loss;
}

} // namespace

NativeSurface3DReadout NativeSurface3DReadout::of(const ModelerSurfaceGrid& grid, int inspectCol,
                                                  int inspectRow, double unitMultiplier)
{
    namespace Geometry = NativeSurface3DGeometry;
    NativeSurface3DReadout readout;
    readout.clampedCol = Geometry::clampedIndex(inspectCol, grid.xs.size());
    readout.clampedRow = Geometry::clampedIndex(inspectRow, grid.ys.size());
    readout.spotSliderMaximum = Geometry::sliderMaximum(grid.xs.size());
    readout.secondSliderMaximum = Geometry::sliderMaximum(grid.ys.size());

    // The grid's own inspection reads a missing value (a short or absent row) as 0.
    const ModelerSliceInspection cell = grid.inspect(readout.clampedCol, readout.clampedRow);
    readout.spotTitle = Geometry::spotTitle();
    readout.spotText = Geometry::spotText(cell.x);
    readout.secondAxisTitle = Geometry::secondAxisTitle(grid.yTitle);
    // printf would write "nan" for a row value that is not a number; show the em dash that
    // every other unshowable figure of the console shows.
    readout.secondAxisText = std::isfinite(cell.y) ? Geometry::secondAxisText(grid.yTitle, cell.y)
                                                   : QStringLiteral("\u2014");
    readout.pnlTitle = Geometry::pnlTitle(unitMultiplier);
    readout.pnlText = Geometry::pnlText(cell.z, unitMultiplier);
    readout.pnlTone = toneOf(cell.z, unitMultiplier);
    return readout;
}
