#pragma once

#include <QList>
#include <QString>

struct ModelerInputs;

// One inspected cell of a surface: the indices actually used after clamping and its values.
struct ModelerSliceInspection
{
    int col = 0;
    int row = 0;
    double x = 0;
    double y = 0;
    double z = 0;

    friend bool operator==(const ModelerSliceInspection&, const ModelerSliceInspection&) = default;
};

// A profit-and-loss surface per share: columns are spot prices, rows are days to expiration or
// implied volatility in percent; z[j][i] belongs to ys[j] and xs[i].
struct ModelerSurfaceGrid
{
    QList<double> xs;
    QList<double> ys;
    QList<QList<double>> z;
    QString xTitle;
    QString yTitle;
    QString zTitle;

    // The local surface of a scenario over its spot range: rows from expiration to the scenario's
    // days, or (volatilityAxis) over a band of implied volatilities around its own.
    static ModelerSurfaceGrid preview(const ModelerInputs& inputs, bool volatilityAxis, int xSteps,
                                      int ySteps);

    // The extremes of all cells; -1 and +1 when there is no cell.
    double minZ() const;
    double maxZ() const;
    // The column whose spot is nearest, the lower one on a tie; 0 with fewer than two columns.
    int nearestCol(double spot) const;
    // Indices are clamped to the grid; missing values read as 0.
    ModelerSliceInspection inspect(int col, int row) const;

    friend bool operator==(const ModelerSurfaceGrid&, const ModelerSurfaceGrid&) = default;
};
