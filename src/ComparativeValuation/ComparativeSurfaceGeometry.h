#pragma once

#include "ComparativeValuation/ComparativeChartTabs.h"
#include "ComparativeValuation/ComparativeStudyModels.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

// The value surface heat map apart from its painting: which grid a layer draws, how a value
// becomes a colour, where each cell and the boundary curve go on a canvas of a given size, which
// cell lies under the pointer and what the readout says about it. Row 0 (the first day) is at
// the bottom, column 0 (the first spot) at the left.
namespace ComparativeSurfaceGeometry {

using Grid = QList<QList<double>>;

const Grid& grid(const ComparativeSurfaceDTO& surface, SurfaceLayerMode mode);

// The largest value of the grid (1 without values), at least 0.000001.
double normaliser(const Grid& grid);

// The value's place on the layer's ramp: value / normaliser, limited to 0 … 1.
double rampPosition(double value, double normaliser);

struct Rgb
{
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The layer's colour at ramp position t (sRGB components 0 … 1, full opacity).
Rgb rampColour(SurfaceLayerMode mode, double t);

// Rows and columns of the grid (the first row's length), each at least 1, and one cell's size.
struct Cells
{
    int rows = 1;
    int columns = 1;
    double width = 0;
    double height = 0;
};

Cells cells(const Grid& grid, QSizeF canvas);

// The filled rectangle of a cell: half a point wider and taller than the cell, so neighbours
// overlap and no seam shows.
QRectF cellRect(const Cells& cells, int row, int column, QSizeF canvas);

// The boundary's critical spots on the canvas, in list order; empty when either axis is empty
// or does not rise from its first entry to its last.
QList<QPointF> boundaryPath(const ComparativeSurfaceDTO& surface, QSizeF canvas);

struct Cell
{
    int row = 0;
    int column = 0;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// The cell under a pointer at `position` (from the canvas's top-left corner), limited to the
// grid.
Cell cellAt(const Grid& grid, QSizeF canvas, QPointF position);

// "Spot $80.00 · 365.0 DTE · European 16.9824 · American 20.0000 · EEP 3.0176" for a cell within
// both axes and all three grids; none otherwise.
std::optional<QString> readout(const ComparativeSurfaceDTO& surface, Cell cell);

// Shown when no cell is read out.
QString hint();

// "Engines: bsm_european_v2 vs crr_american_v1 (CRR 150 steps)".
QString engineNote(const ComparativeSurfaceDTO& surface);

} // namespace ComparativeSurfaceGeometry
