/*
 * Turns a grid of values over two axes into canvas positions, fill colours and a painting order,
 * and draws nothing itself. buildScene derives one Normalisation and one Projection and passes
 * both to the functions for the plane, the cells, the lines and the marker, which therefore line
 * up with each other. Grid points go through projectCell, which answers with an empty optional
 * when an index is out of range or a number is not finite, and its callers leave such points out.
 * No state is kept between calls.
 */
#include "DerivativesModeler/NativeSurface3DGeometry.h"

#include <algorithm>
#include <cmath>

namespace NativeSurface3DGeometry {

namespace {

// The value at (row, column) when the lists hold it and it is finite.
std::optional<double> cellValue(const QList<QList<double>>& z, qsizetype row, qsizetype column)
{
    // The column is checked against the length of this very row, so rows may differ in length. The
    // row index has to be tested first, because z[row] is evaluated in the later conditions.
    if (row < 0 || row >= z.size() || column < 0 || column >= z[row].size())
        return std::nullopt;
    const double value = z[row][column];
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isFinite(const ProjectedPoint& point)
{
    // A finite value can still land on a non-finite position, for instance when its axis entry is
    // infinite, so the result is tested as well as the input.
    return std::isfinite(point.canvas.x()) && std::isfinite(point.canvas.y()) &&
           std::isfinite(point.depth);
}

// The grid point (column, row) on the canvas, when its value exists and projects finitely.
std::optional<ProjectedPoint> projectCell(const QList<double>& xs, const QList<double>& ys,
                                          const QList<QList<double>>& z, qsizetype column,
                                          qsizetype row, const Normalisation& norm,
                                          const Projection& projection)
{
    // The axes are checked here and z in cellValue, because z may hold more or fewer rows than ys
    // has entries.
    if (column < 0 || column >= xs.size() || row < 0 || row >= ys.size())
        return std::nullopt;
    const std::optional<double> value = cellValue(z, row, column);
    if (!value)
        return std::nullopt;
    const ProjectedPoint point =
        projection.project(norm.nx(xs[column]), norm.ny(ys[row]), norm.nz(*value));
    if (!isFinite(point))
        return std::nullopt;
    return point;
}

// Smallest and largest finite value of all rows; -1 and +1 when there is none.
std::pair<double, double> finiteZExtremes(const QList<QList<double>>& z)
{
    bool any = false;
    double low = 0;
    double high = 0;
    for (const QList<double>& row : z) {
        for (double value : row) {
            if (!std::isfinite(value))
                continue;
            // The first finite value seeds both extremes. Starting from the zeros above instead
            // would report a low of 0 for a grid holding only 5 and 8.
            low = any ? std::fmin(low, value) : value;
            high = any ? std::fmax(high, value) : value;
            any = true;
        }
    }
    if (!any)
        return {-1.0, 1.0};
    return {low, high};
}

// From the first to the last value, at least 0.000001 either way. An axis may run downwards
// (days to expiration falling, as a service may send them): its first value still maps to -1 and
// its last to +1, where a span floored at +0.000001 would throw every other row far off the
// canvas.
double axisSpan(const QList<double>& axis)
{
    constexpr double minimumSpan = 0.000001;
    // Needs a non-empty axis; Normalisation::of checks that before calling. For an axis from 30
    // down to 0 the span is -30, so ny gives -1 for 30 and 2 * (-30) / (-30) - 1 = 1 for 0.
    const double span = axis.last() - axis.first();
    // The comparison is also false for a NaN span, which then becomes the minimum. nx and ny
    // divide by the result, so it must not be zero.
    if (std::fabs(span) >= minimumSpan)
        return span;
    return minimumSpan;
}

} // namespace

Normalisation Normalisation::of(const QList<double>& xs, const QList<double>& ys,
                                const QList<QList<double>>& z)
{
    Normalisation norm;
    // An empty axis keeps the defaults, start 0 and span 1, since first() and last() need at least
    // one entry.
    if (!xs.isEmpty()) {
        norm.x0 = xs.first();
        norm.xSpan = axisSpan(xs);
    }
    if (!ys.isEmpty()) {
        norm.y0 = ys.first();
        norm.ySpan = axisSpan(ys);
    }
    const auto [minZ, maxZ] = finiteZExtremes(z);
    // Zero is pulled into the range so that the zero plane and the colour split have a place in
    // the box. Values from 2 to 10 give the range 0 to 10, with zero on the floor at -0.7 and 10
    // at 0.7.
    norm.zLow = std::fmin(minZ, 0.0);
    norm.zHigh = std::fmax(maxZ, 0.0);
    // A grid of zeros has no height; the floor keeps the division in nz defined and puts the flat
    // surface at -0.7.
    norm.zSpan = std::fmax(norm.zHigh - norm.zLow, 0.001);
    return norm;
}

Projection::Projection(QSizeF canvas, const CameraPose& pose)
    : m_sinA(std::sin(pose.azimuth)), m_cosA(std::cos(pose.azimuth)),
      m_sinE(std::sin(pose.elevation)), m_cosE(std::cos(pose.elevation))
{
    const double width = canvas.width();
    const double height = canvas.height();
    // Where the eight corners of the drawing box land for a scale of 1 about the centre. The
    // projection is linear, so every point of the surface, the zero plane and the cross-sections
    // lies within their extent.
    double left = 0, right = 0, top = 0, bottom = 0;
    // With azimuth and elevation 0 the extents come out as -1 to 1 across and -0.595 to 0.595 down
    // (0.85 * 0.7). The formulas must stay the same as those in project, or the fit would be
    // worked out for a different drawing.
    for (const double nx : {-1.0, 1.0})
        for (const double ny : {-1.0, 1.0})
            for (const double nz : {-0.7, 0.7}) {
                const double x = nx * m_cosA - ny * m_sinA;
                const double y = -0.85 * ((nx * m_sinA + ny * m_cosA) * m_sinE + nz * m_cosE);
                left = std::fmin(left, x);
                right = std::fmax(right, x);
                top = std::fmin(top, y);
                bottom = std::fmax(bottom, y);
            }
    // A canvas narrower or lower than both margins together has no room, which makes the scale 0
    // and collapses the drawing onto its centre.
    const double roomX = std::fmax(width - 2 * fitMargin, 0.0);
    const double roomY = std::fmax(height - 2 * fitMargin, 0.0);
    // On a 400 by 300 canvas with both angles 0 this is 132. The room would allow 388 / 2 = 194
    // across and 288 / 1.19 = 242 down, so 132 stands; a tilted box is taller and can lower it.
    double scale = std::min(width, height) * 0.44;
    if (right > left)
        scale = std::fmin(scale, roomX / (right - left));
    if (bottom > top)
        scale = std::fmin(scale, roomY / (bottom - top));
    // The centre nearest its usual place that keeps the box inside the margins.
    const auto centred = [](double preferred, double low, double high, double scaledLow,
                            double scaledHigh) {
        // The scaled extents are offsets from the centre. In the 400 by 300 example the vertical
        // centre may lie between about 84.5 and 215.5, so the preferred 0.55 * 300 = 165 is kept.
        const double lowest = low - scaledLow;    // the box's low edge on the margin
        const double highest = high - scaledHigh; // the box's high edge on the margin
        if (lowest > highest)                     // a canvas smaller than twice the margin
            return 0.5 * (lowest + highest);
        return std::fmin(std::fmax(preferred, lowest), highest);
    };
    m_centreX = centred(0.5 * width, fitMargin, width - fitMargin, scale * left, scale * right);
    m_centreY = centred(0.55 * height, fitMargin, height - fitMargin, scale * top, scale * bottom);
    // Zoom comes in only after the scale and centre are settled. Applied earlier, it would be cut
    // back by the fit and would shift the centre.
    m_scale = scale * pose.zoom;
}

ProjectedPoint Projection::project(double nx, double ny, double nz) const
{
    // Takes coordinates already mapped by Normalisation. The point is turned by the azimuth in the
    // ground plane first; lateral is the part of the result that the elevation then splits between
    // canvas height and depth.
    const double lateral = nx * m_sinA + ny * m_cosA;
    const double canvasX = m_centreX + m_scale * (nx * m_cosA - ny * m_sinA);
    // 0.85 flattens the vertical; canvas y grows downwards.
    const double canvasY = m_centreY - 0.85 * m_scale * (lateral * m_sinE + nz * m_cosE);
    // Depth is left without scale, centre or the 0.85, because it serves only to compare cells
    // with each other. At elevation 0 it equals lateral.
    return {QPointF(canvasX, canvasY), lateral * m_cosE - nz * m_sinE};
}

SurfaceRgba cellColour(double meanZ, double zLow, double zHigh)
{
    // Zero falls on the gain side with t = 0. A mean of 50 against a high of 100 gives t = 0.5 and
    // a green of 0.34 + 0.17 = 0.51. The floor of 0.001 avoids dividing by zero when the surface
    // has no gains.
    if (meanZ >= 0) {
        const double t = std::fmin(meanZ / std::fmax(zHigh, 0.001), 1.0);
        return {0.14 + 0.08 * (1 - t), 0.34 + 0.34 * t, 0.31 + 0.14 * (1 - t), Style::cellOpacity};
    }
    // Losses are measured against the low alone, so a small loss on a surface with large gains
    // still shows strongly: -25 against a low of -100 gives t = 0.25 and a red of 0.45.
    const double t = std::fmin(std::fabs(meanZ) / std::fmax(std::fabs(zLow), 0.001), 1.0);
    return {0.34 + 0.44 * t, 0.18 + 0.06 * (1 - t), 0.20 + 0.06 * (1 - t), Style::cellOpacity};
}

std::vector<Quad> depthSortedQuads(const QList<double>& xs, const QList<double>& ys,
                                   const QList<QList<double>>& z, const Normalisation& norm,
                                   const Projection& projection)
{
    std::vector<Quad> quads;
    if (xs.size() < 2 || ys.size() < 2)
        return quads;
    // An upper bound, as incomplete cells are skipped below. The size check above must come first:
    // an empty axis would turn -1 into a huge unsigned count.
    quads.reserve(size_t(ys.size() - 1) * size_t(xs.size() - 1));
    for (qsizetype j = 0; j + 1 < ys.size(); ++j) {
        for (qsizetype i = 0; i + 1 < xs.size(); ++i) {
            // Pairs are (column, row), the reverse of the z[row][column] indexing. The order runs
            // round the edge of the cell; swapping two neighbours would make the outline cross
            // itself.
            const std::array<std::pair<qsizetype, qsizetype>, 4> corners{
                {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
            Quad quad;
            quad.column = int(i);
            quad.row = int(j);
            double zSum = 0;
            double depthSum = 0;
            bool complete = true;
            for (size_t k = 0; k < corners.size() && complete; ++k) {
                const auto [column, row] = corners[k];
                const std::optional<ProjectedPoint> point =
                    projectCell(xs, ys, z, column, row, norm, projection);
                // One missing value drops each cell that touches it, up to four for an inner grid
                // point.
                if (!point) {
                    complete = false;
                    break;
                }
                quad.corners[k] = point->canvas;
                depthSum += point->depth;
                // Direct indexing is in range here because projectCell has just returned a point
                // for the same indices.
                zSum += z[row][column];
            }
            if (!complete)
                continue;
            // The mean stays in the units of z, since cellColour compares it with zLow and zHigh
            // and not with box heights.
            quad.meanZ = zSum / 4.0;
            quad.depth = depthSum / 4.0;
            quad.fill = cellColour(quad.meanZ, norm.zLow, norm.zHigh);
            quads.push_back(quad);
        }
    }
    // Nearer cells are painted later and cover those behind them. The comparison needs depths that
    // are not NaN, which holds because projectCell rejects points without a finite depth.
    std::stable_sort(quads.begin(), quads.end(),
                     [](const Quad& a, const Quad& b) { return a.depth > b.depth; });
    return quads;
}

std::optional<std::array<QPointF, 4>> zeroPlane(const Normalisation& norm,
                                                const Projection& projection)
{
    // Both comparisons are strict: a surface that only touches zero gets no plane.
    if (!(norm.zHigh > 0 && norm.zLow < 0))
        return std::nullopt;
    // For a range of -50 to 150 the plane lies at 50 / 200 * 1.4 - 0.7 = -0.35.
    const double height = norm.nz(0);
    return std::array<QPointF, 4>{
        projection.project(-1, -1, height).canvas,
        projection.project(1, -1, height).canvas,
        projection.project(1, 1, height).canvas,
        projection.project(-1, 1, height).canvas,
    };
}

QList<QPointF> rowCrossSection(const QList<double>& xs, const QList<double>& ys,
                               const QList<QList<double>>& z, int row, const Normalisation& norm,
                               const Projection& projection)
{
    QList<QPointF> line;
    // A point left out does not split the line: its neighbours become adjacent entries. A row
    // outside the grid gives an empty line.
    for (qsizetype i = 0; i < xs.size(); ++i)
        if (const auto point = projectCell(xs, ys, z, i, row, norm, projection))
            line.append(point->canvas);
    return line;
}

QList<QPointF> columnCrossSection(const QList<double>& xs, const QList<double>& ys,
                                  const QList<QList<double>>& z, int column,
                                  const Normalisation& norm, const Projection& projection)
{
    QList<QPointF> line;
    // Follows the order of ys; rows too short to reach this column are passed over.
    for (qsizetype j = 0; j < ys.size(); ++j)
        if (const auto point = projectCell(xs, ys, z, column, j, norm, projection))
            line.append(point->canvas);
    return line;
}

std::optional<QRectF> inspectedMarker(const QList<double>& xs, const QList<double>& ys,
                                      const QList<QList<double>>& z, int column, int row,
                                      const Normalisation& norm, const Projection& projection)
{
    const auto point = projectCell(xs, ys, z, column, row, norm, projection);
    if (!point)
        return std::nullopt;
    // The square is centred on the point: one at (100, 80) gives a rectangle from (95, 75) to
    // (105, 85).
    const double half = Style::markerSide / 2;
    return QRectF(point->canvas.x() - half, point->canvas.y() - half, Style::markerSide,
                  Style::markerSide);
}

Scene buildScene(const QList<double>& xs, const QList<double>& ys, const QList<QList<double>>& z,
                 QSizeF canvas, const CameraPose& pose, const SceneOptions& options)
{
    Scene scene;
    if (xs.size() < 2 || ys.size() < 2)
        return scene;
    const Normalisation norm = Normalisation::of(xs, ys, z);
    const Projection projection(canvas, pose);
    if (options.showZeroPlane)
        scene.zeroPlane = zeroPlane(norm, projection);
    scene.quads = depthSortedQuads(xs, ys, z, norm, projection);
    // The indices are used as they come, without clamping here. One outside the grid leaves its
    // line empty and the marker unset.
    if (options.showCrossSection) {
        scene.rowLine = rowCrossSection(xs, ys, z, options.clampedRow, norm, projection);
        scene.columnLine = columnCrossSection(xs, ys, z, options.clampedColumn, norm, projection);
        scene.marker =
            inspectedMarker(xs, ys, z, options.clampedColumn, options.clampedRow, norm, projection);
    }
    return scene;
}

} // namespace NativeSurface3DGeometry
