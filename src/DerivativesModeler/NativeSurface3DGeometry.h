#pragma once

#include "DerivativesModeler/NativeSurface3DCamera.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>
#include <vector>

// What the profit-and-loss surface view computes of its scene without drawing: where each grid
// point lands on the canvas, which cells are painted in which order and colour, the zero plane
// and the cross-sections through the inspected point. The view itself only strokes and fills
// what these functions return. The camera is in NativeSurface3DCamera, the texts beneath the
// canvas in NativeSurface3DReadout.
//
// Inputs are the surface's plain lists: xs (spot per column), ys (days or volatility per row)
// and z (one list per row, one value per column). A z shorter than the axes, or a non-finite
// value, leaves the cells and line points that would need it out; nothing reads past a list.

namespace NativeSurface3DGeometry {

// Numbers of the drawing that are not geometry: strokes, opacities and sizes in points.
namespace Style {
constexpr double cellOpacity = 0.88;
constexpr double cellOutlineOpacity = 0.07; // white
constexpr double cellOutlineWidth = 0.55;
constexpr double zeroPlaneFillOpacity = 0.05;   // signal cyan
constexpr double zeroPlaneStrokeOpacity = 0.32; // secondary ink
constexpr double zeroPlaneStrokeWidth = 1.0;
constexpr double zeroPlaneDashOn = 4.0; // points, flat caps, miter joins
constexpr double zeroPlaneDashOff = 4.0;
constexpr double zeroPlaneMiterLimit = 10.0;
constexpr double crossSectionWidth = 2.2; // row: violet soft, column: electric blue
constexpr double markerSide = 10.0;       // white fill, electric blue stroke
constexpr double markerStrokeWidth = 2.0;
} // namespace Style

// Maps grid values into the drawing box: x and y from -1 to 1 (first to last axis value, also
// for an axis that runs downwards), z from -0.7 to 0.7 over a range that always holds zero.
struct Normalisation
{
    double x0 = 0;
    double xSpan = 1;
    double y0 = 0;
    double ySpan = 1;
    double zLow = 0;
    double zHigh = 0;
    double zSpan = 0.001;

    // First and last entry of each axis are its ends; z's extremes are taken over the finite
    // values (-1 and +1 when there is none), then widened to include zero.
    static Normalisation of(const QList<double>& xs, const QList<double>& ys,
                            const QList<QList<double>>& z);

    double nx(double x) const { return 2.0 * (x - x0) / xSpan - 1.0; }
    double ny(double y) const { return 2.0 * (y - y0) / ySpan - 1.0; }
    double nz(double value) const { return (value - zLow) / zSpan * 1.4 - 0.7; }
};

struct ProjectedPoint
{
    QPointF canvas;
    double depth = 0; // along the viewing direction; larger is farther
};

// Orthographic camera over a canvas: no perspective division, sines and cosines taken once.
// The scale is min(w, h) x 0.44 x zoom and the centre (0.5 w, 0.55 h), except where the drawing
// box (x and y from -1 to 1, z from -0.7 to 0.7) would then leave the canvas at zoom 1: the
// scale shrinks and the centre moves just enough for the whole box to stay `fitMargin` inside
// the canvas, whatever the camera angles and the strategy. Zooming in scales about that centre.
class Projection
{
public:
    static constexpr double fitMargin = 6.0;

    Projection(QSizeF canvas, const CameraPose& pose);

    ProjectedPoint project(double nx, double ny, double nz) const;

private:
    double m_sinA;
    double m_cosA;
    double m_sinE;
    double m_cosE;
    double m_scale;
    double m_centreX;
    double m_centreY;
};

// sRGB components and opacity, 0 to 1.
struct SurfaceRgba
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

// The colour of a cell whose mean profit is meanZ: gains from slate blue to green, losses from
// muted rose to red, each side scaled to its own extreme, at the cell opacity.
SurfaceRgba cellColour(double meanZ, double zLow, double zHigh);

// One grid cell ready to paint.
struct Quad
{
    std::array<QPointF, 4> corners; // (i, j), (i+1, j), (i+1, j+1), (i, j+1)
    double depth = 0;
    double meanZ = 0;
    SurfaceRgba fill;
    int column = 0; // i
    int row = 0;    // j
};

// Every drawable cell, farthest first; cells of equal depth keep row-major build order.
std::vector<Quad> depthSortedQuads(const QList<double>& xs, const QList<double>& ys,
                                   const QList<QList<double>>& z, const Normalisation& norm,
                                   const Projection& projection);

// The square at profit zero, corners (-1,-1), (1,-1), (1,1), (-1,1); only when the surface
// takes both signs.
std::optional<std::array<QPointF, 4>> zeroPlane(const Normalisation& norm,
                                                const Projection& projection);

// The price slice at the inspected row and the row-axis slice at the inspected column, as
// polylines in canvas coordinates; points without a finite value are left out.
QList<QPointF> rowCrossSection(const QList<double>& xs, const QList<double>& ys,
                               const QList<QList<double>>& z, int row, const Normalisation& norm,
                               const Projection& projection);
QList<QPointF> columnCrossSection(const QList<double>& xs, const QList<double>& ys,
                                  const QList<QList<double>>& z, int column,
                                  const Normalisation& norm, const Projection& projection);
// The square (side 10) around the inspected point whose inscribed circle is the marker.
std::optional<QRectF> inspectedMarker(const QList<double>& xs, const QList<double>& ys,
                                      const QList<QList<double>>& z, int column, int row,
                                      const Normalisation& norm, const Projection& projection);

// What one canvas pass paints, in painting order.
struct Scene
{
    std::optional<std::array<QPointF, 4>> zeroPlane;
    std::vector<Quad> quads;
    QList<QPointF> rowLine;
    QList<QPointF> columnLine;
    std::optional<QRectF> marker;
};

struct SceneOptions
{
    bool showZeroPlane = true;
    bool showCrossSection = true;
    int clampedColumn = 0;
    int clampedRow = 0;
};

// Empty when either axis has fewer than two values.
Scene buildScene(const QList<double>& xs, const QList<double>& ys, const QList<QList<double>>& z,
                 QSizeF canvas, const CameraPose& pose, const SceneOptions& options);

} // namespace NativeSurface3DGeometry
