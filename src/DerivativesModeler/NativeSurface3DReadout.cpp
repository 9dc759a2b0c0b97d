/*
 * Builds the texts, slider limits and tone for one inspected cell of a surface grid.
 * NativeSurface3DReadout::of clamps the two indices, reads the cell at the clamped position and
 * hands its x, y and z to small formatting functions that can also be called on their own. The P&L
 * text, tone and sign test share pnlValue, so they judge the same multiplied figure.
 */
#include "DerivativesModeler/NativeSurface3DReadout.h"

#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "Platform/ConsoleFormatters.h"
#include "Platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

bool isVolatilityAxis(QStringView yTitle)
{
    // The axis is recognised by its title alone: one containing "vol" in any letter case counts.
    // Rewording a title can therefore change both the heading and the unit of the value.
    return yTitle.toString().toLower().contains(u"vol");
}

double pnlValue(double z, double unitMultiplier)
{
    return z * unitMultiplier;
}

NativeSurface3DReadout::Tone toneOf(double z, double unitMultiplier)
{
    // This test has to come first, because NaN >= 0 is false and would be reported as a loss. It
    // looks at the product, which can overflow even when z is finite.
    if (!std::isfinite(pnlValue(z, unitMultiplier)))
        return NativeSurface3DReadout::Tone::undefined;
    return NativeSurface3DGeometry::pnlIsGain(z, unitMultiplier)
               ? NativeSurface3DReadout::Tone::gain
               : NativeSurface3DReadout::Tone::loss;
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

namespace NativeSurface3DGeometry {

int clampedIndex(int index, qsizetype count)
{
    // An empty axis gives 0 here, as std::clamp requires an upper bound not below the lower one.
    // With 5 entries, index 9 becomes 4 and -2 becomes 0.
    const qsizetype last = std::max<qsizetype>(count - 1, 0);
    return int(std::clamp<qsizetype>(index, 0, last));
}

int sliderMaximum(qsizetype count)
{
    // With a single entry the slider can still move to 1; clampedIndex brings that back to 0.
    return int(std::max<qsizetype>(count - 1, 1));
}

QString spotTitle()
{
    return QStringLiteral("Spot Slice");
}

QString spotText(double x)
{
    return ConsoleFormatters::currency(x, 2, false);
}

QString secondAxisTitle(QStringView yTitle)
{
    return isVolatilityAxis(yTitle) ? QStringLiteral("Implied Volatility Slice")
                                    : QStringLiteral("DTE Slice");
}

QString secondAxisText(QStringView yTitle, double y)
{
    // The value is printed as it stands, not multiplied by 100: 25 reads "25.0%".
    if (isVolatilityAxis(yTitle))
        return NumberFormat::printfFormat(u"%.1f%%", y);
    // Takes in negative values too. Without this case 0.04 would read "0.0d"; 0.06 is shown as
    // "0.1d".
    if (y <= 0.05)
        return QStringLiteral("0d (Expiration)");
    return NumberFormat::printfFormat(u"%.1fd", y);
}

QString pnlTitle(double unitMultiplier)
{
    // Only the wording depends on this test: 100 gives the contract title and 1 the share title,
    // while pnlText multiplies in both cases.
    return unitMultiplier > 1 ? QStringLiteral("Modeled P&L / Contract")
                              : QStringLiteral("Modeled P&L / Share");
}

QString pnlText(double z, double unitMultiplier)
{
    return ConsoleFormatters::currency(pnlValue(z, unitMultiplier), 2, true);
}

bool pnlIsGain(double z, double unitMultiplier)
{
    return pnlValue(z, unitMultiplier) >= 0;
}

} // namespace NativeSurface3DGeometry
