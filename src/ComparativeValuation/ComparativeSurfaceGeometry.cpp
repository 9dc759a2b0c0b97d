/*
 * Maps the value surface to a heat map and back: it picks a layer's grid, scales its values to
 * colours, lays out the cells and the boundary curve, and turns a pointer position into a cell and
 * its readout. Drawing goes from grid() through normaliser(), rampPosition() and rampColour(),
 * with cells() supplying the layout for cellRect(). Hovering goes through cellAt() to readout().
 * Days grow upward while canvas y grows downward, so cellRect(), boundaryPath() and cellAt() all
 * flip y and must stay in step.
 */
#include "ComparativeValuation/ComparativeSurfaceGeometry.h"

#include "Platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace ComparativeSurfaceGeometry {

namespace {

// Keeps the divisor above zero when a grid holds nothing positive.
constexpr double smallestNormaliser = 0.000001;

std::optional<double> at(const Grid& grid, int row, int column)
{
    // The row is checked first because grid[row] is read to get the column limit; each row's own
    // length counts, so uneven rows are handled.
    if (row < 0 || row >= grid.size() || column < 0 || column >= grid[row].size())
        return std::nullopt;
    return grid[row][column];
}

// Truncated toward zero, then limited to 0 … count - 1; a position that is not a number gives 0.
int indexIn(double position, int count)
{
    // Positive infinity gives the last index; NaN fails the comparison and gives 0.
    if (!std::isfinite(position))
        return position > 0 ? count - 1 : 0;
    const double truncated = std::trunc(position);
    if (truncated <= 0)
        return 0;
    // Limits are applied while the value is still a double, since converting one beyond int's
    // range is undefined. With a count of 5, 2.9 gives 2 and 7.2 gives 4.
    if (truncated >= count - 1)
        return count - 1;
    return int(truncated);
}

} // namespace

// Returns a reference into the surface, which must outlive its use.
const Grid& grid(const ComparativeSurfaceDTO& surface, SurfaceLayerMode mode)
{
    switch (mode) {
    case SurfaceLayerMode::earlyExercisePremium:
        return surface.earlyExercisePremiumGrid;
    case SurfaceLayerMode::american:
        return surface.americanCrrValueGrid;
    case SurfaceLayerMode::european:
        break;
    }
    return surface.europeanValueGrid;
}

double normaliser(const Grid& grid)
{
    std::optional<double> largest;
    for (const QList<double>& row : grid)
        for (double value : row)
            if (!largest || value > *largest)
                largest = value;
    // An empty grid gives 1, and a grid of zeros gives the small floor.
    return std::fmax(largest.value_or(1.0), smallestNormaliser);
}

double rampPosition(double value, double normaliser)
{
    const double t = value / normaliser;
    if (!(t > 0)) // at or below zero, or not a number
        return 0;
    // A value of 3 against a normaliser of 4 gives 0.75; values above the normaliser stop at 1.
    return std::fmin(t, 1.0);
}

Rgb rampColour(SurfaceLayerMode mode, double t)
{
    switch (mode) {
    case SurfaceLayerMode::earlyExercisePremium:
        // Blue falls while red and green rise, from (0.14, 0.18, 0.34) at t = 0 to (0.86, 0.60,
        // 0.24) at t = 1. With t from rampPosition, the channels stay within 0 to 1.
        return {0.72 * t + 0.14, 0.42 * t + 0.18, 0.10 * (1 - t) + 0.24};
    case SurfaceLayerMode::american:
        return {0.12 * t + 0.10, 0.50 * t + 0.22, 0.20 * t + 0.26};
    case SurfaceLayerMode::european:
        break;
    }
    return {0.16 * t + 0.12, 0.36 * t + 0.20, 0.50 * t + 0.34};
}

Cells cells(const Grid& grid, QSizeF canvas)
{
    Cells result;
    // At least one row and column, so the divisions below are defined for an empty grid. The first
    // row sets the column count for all.
    result.rows = std::max(int(grid.size()), 1);
    result.columns = grid.isEmpty() ? 1 : std::max(int(grid.first().size()), 1);
    result.width = canvas.width() / result.columns;
    result.height = canvas.height() / result.rows;
    return result;
}

QRectF cellRect(const Cells& cells, int row, int column, QSizeF canvas)
{
    // Row 0 lies at the bottom: with 3 rows on a canvas 300 high its top is y = 200. The extra
    // half unit overlaps neighbouring cells to hide seams.
    return {column * cells.width, canvas.height() - (row + 1) * cells.height, cells.width + 0.5,
            cells.height + 0.5};
}

QList<QPointF> boundaryPath(const ComparativeSurfaceDTO& surface, QSizeF canvas)
{
    const QList<double>& prices = surface.underlyingPrices;
    const QList<double>& days = surface.daysToExpiration;
    // Strictly rising ends keep both divisors below positive; a single-entry axis yields no path.
    if (prices.isEmpty() || days.isEmpty() || !(prices.first() < prices.last()) ||
        !(days.first() < days.last()))
        return {};
    const double p0 = prices.first();
    const double pN = prices.last();
    const double d0 = days.first();
    const double dN = days.last();
    QList<QPointF> path;
    for (const BoundaryPointDTO& point : surface.exerciseBoundaryCurve) {
        if (!point.criticalSpot)
            continue;
        // Linear between the axis ends: on prices from 80 to 120 and a width of 400, a critical
        // spot of 90 lands at x = 100. Nothing is clamped, so a spot beyond the axis lands outside
        // the canvas.
        path.append(
            {(*point.criticalSpot - p0) / (pN - p0) * canvas.width(),
             canvas.height() - (point.daysToExpiration - d0) / (dN - d0) * canvas.height()});
    }
    return path;
}

Cell cellAt(const Grid& grid, QSizeF canvas, QPointF position)
{
    const Cells layout = cells(grid, canvas);
    // The divisor is at least 1, so a canvas of zero size does not divide by zero. With cells 100
    // high on a canvas of 300, y = 250 gives 0.5 and so row 0.
    return {indexIn((canvas.height() - position.y()) / std::fmax(layout.height, 1.0), layout.rows),
            indexIn(position.x() / std::fmax(layout.width, 1.0), layout.columns)};
}

std::optional<QString> readout(const ComparativeSurfaceDTO& surface, Cell cell)
{
    // cellAt() answers row 0, column 0 even for an empty grid, so the cell is checked against the
    // axes here.
    if (cell.row < 0 || cell.row >= surface.daysToExpiration.size() || cell.column < 0 ||
        cell.column >= surface.underlyingPrices.size())
        return std::nullopt;
    const auto european = at(surface.europeanValueGrid, cell.row, cell.column);
    const auto american = at(surface.americanCrrValueGrid, cell.row, cell.column);
    const auto premium = at(surface.earlyExercisePremiumGrid, cell.row, cell.column);
    // All three values are needed whichever layer is drawn, since the line reports them together.
    if (!european || !american || !premium)
        return std::nullopt;
    return NumberFormat::printfFormat(u"Spot $%.2f", surface.underlyingPrices[cell.column]) +
           NumberFormat::printfFormat(u" \u00b7 %.1f DTE", surface.daysToExpiration[cell.row]) +
           NumberFormat::printfFormat(u" \u00b7 European %.4f", *european) +
           NumberFormat::printfFormat(u" \u00b7 American %.4f", *american) +
           NumberFormat::printfFormat(u" \u00b7 EEP %.4f", *premium);
}

QString hint()
{
    return QStringLiteral("Hover surface to inspect (Spot \u00d7 DTE) values; white curve overlays "
                          "S*(\u03c4) critical boundary.");
}

QString engineNote(const ComparativeSurfaceDTO& surface)
{
    // A single engine is shown without "vs".
    return QStringLiteral("Engines: ") +
           QStringList(surface.surfaceEngines).join(QStringLiteral(" vs ")) +
           QStringLiteral(" (CRR ") + QString::number(surface.crrSurfaceSteps) +
           QStringLiteral(" steps)");
}

} // namespace ComparativeSurfaceGeometry
