/*
 * Samples a scenario's profit and loss over a grid of spot prices and either days or volatilities,
 * and answers questions about the finished grid. preview builds both axes first, then prices one
 * row per y value with a single ScenarioPricer, so all cells are measured against the same entry
 * cost. The queries read only the stored lists and tolerate empty or uneven ones.
 */
#include "DerivativesModeler/ModelerSurfaceGrid.h"

#include "DerivativesModeler/NativeModelerMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Evenly spaced values from first to last; one value is first alone, two are both ends.
QList<double> evenlySpaced(double first, double last, int count)
{
    QList<double> values;
    values.reserve(std::max(count, 0));
    // A divisor of 1 avoids dividing by zero for a single value and still puts the second of two
    // on last. Three values divide by 2 and land on first, middle and last.
    const double divisor = count < 3 ? 1.0 : double(count - 1);
    for (int i = 0; i < count; ++i)
        values.append(first + (double(i) / divisor) * (last - first));
    return values;
}

// Volatility rows: from 45 % of the scenario's volatility (at least 5 points) to 175 % of it,
// at least 20 points wide, at most 180 %.
QList<double> volatilityRows(double ivPct, int count)
{
    const double low = std::fmax(0.45 * ivPct, 5.0);
    // A volatility of 30 gives rows from 13.5 to 52.5; at 5 the minimum width applies, giving 5 to
    // 25; at 120 the cap turns 210 into 180.
    const double high = std::fmin(std::fmax(1.75 * ivPct, low + 20.0), 180.0);
    return evenlySpaced(low, high, count);
}

int clampIndex(int index, qsizetype count)
{
    if (count <= 0)
        return 0;
    return std::clamp(index, 0, int(count - 1));
}

template <typename Better>
double extreme(const QList<QList<double>>& rows, double empty, Better better)
{
    bool found = false;
    double result = empty;
    for (const QList<double>& row : rows)
        for (double value : row) {
            if (std::isnan(value))
                continue;
            // The first number is taken without comparison, so `empty` does not compete with real
            // cells: a grid holding only 5 has a minimum of 5, not -1.
            if (!found || better(value, result))
                result = value;
            found = true;
        }
    return result;
}

} // namespace

ModelerSurfaceGrid ModelerSurfaceGrid::preview(const ModelerInputs& inputs, bool volatilityAxis,
                                               int xSteps, int ySteps)
{
    using namespace NativeModelerMath;
    const SpotRange range = spotRangeBounds(inputs);
    ModelerSurfaceGrid grid;
    grid.xs = evenlySpaced(range.low, range.high, xSteps);
    // The time axis spans at least one day, so a scenario expiring today still gets distinct rows.
    grid.ys = volatilityAxis ? volatilityRows(inputs.ivPct, ySteps)
                             : evenlySpaced(0.0, std::max(inputs.dteDays, 1), ySteps);

    const ScenarioPricer pricer(inputs);
    const double scenarioYears = yearsFromDays(inputs.dteDays);
    const double scenarioSigma = sigmaFromPercent(inputs.ivPct);
    grid.z.reserve(grid.ys.size());
    for (double y : grid.ys) {
        // The quantity that is not on the axis stays at the scenario's own value.
        const double years = volatilityAxis ? scenarioYears : yearsFromDays(y);
        const double sigma = volatilityAxis ? sigmaFromPercent(y) : scenarioSigma;
        QList<double> row;
        row.reserve(grid.xs.size());
        for (double x : grid.xs)
            row.append(pricer.pnl(x, years, sigma));
        grid.z.append(std::move(row));
    }
    grid.xTitle = QStringLiteral("Underlying price ($)");
    grid.yTitle = volatilityAxis ? QStringLiteral("Implied volatility (%)")
                                 : QStringLiteral("Days to expiration");
    grid.zTitle = QStringLiteral("Theoretical P&L ($/share)");
    return grid;
}

double ModelerSurfaceGrid::minZ() const
{
    return extreme(z, -1.0, [](double candidate, double best) { return candidate < best; });
}

double ModelerSurfaceGrid::maxZ() const
{
    return extreme(z, 1.0, [](double candidate, double best) { return candidate > best; });
}

int ModelerSurfaceGrid::nearestCol(double spot) const
{
    if (xs.size() < 2)
        return 0;
    int nearest = 0;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < xs.size(); ++i) {
        const double distance = std::fabs(xs[i] - spot);
        // The strict comparison keeps the lower column on a tie. A spot that is NaN fails each
        // comparison and leaves column 0.
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

ModelerSliceInspection ModelerSurfaceGrid::inspect(int col, int row) const
{
    ModelerSliceInspection cell;
    cell.col = clampIndex(col, xs.size());
    cell.row = clampIndex(row, ys.size());
    cell.x = xs.isEmpty() ? 0.0 : xs[cell.col];
    cell.y = ys.isEmpty() ? 0.0 : ys[cell.row];
    // The axes alone do not prove that the cell exists: z may have fewer rows, or a shorter row,
    // and then cell.z stays 0.
    if (cell.row < z.size() && cell.col < z[cell.row].size())
        cell.z = z[cell.row][cell.col];
    return cell;
}
