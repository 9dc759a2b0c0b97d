#include "DerivativesModeler/NativeSurface3DGeometry.h"

#include "Design/ConsoleFormatters.h"
#include "Platform/NumberFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ModelerCameraPresets {

QString rawValue(ModelerCameraPreset preset)
{
    switch (preset) {
    case ModelerCameraPreset::isometric:
        return QStringLiteral("Isometric 3D");
    case ModelerCameraPreset::expiration:
        return QStringLiteral("Expiration Edge");
    case ModelerCameraPreset::horizon:
        return QStringLiteral("Horizon Profile");
    case ModelerCameraPreset::topDown:
        return QStringLiteral("Top-Down Map");
    }
    return {};
}

std::optional<ModelerCameraPreset> fromRawValue(QStringView text)
{
    for (ModelerCameraPreset preset : allCases)
        if (text == rawValue(preset))
            return preset;
    return std::nullopt;
}

double azimuth(ModelerCameraPreset preset)
{
    switch (preset) {
    case ModelerCameraPreset::isometric:
        return -0.65;
    case ModelerCameraPreset::expiration:
        return -1.52;
    case ModelerCameraPreset::horizon:
        return -0.08;
    case ModelerCameraPreset::topDown:
        return -1.57;
    }
    return -0.65;
}

double elevation(ModelerCameraPreset preset)
{
    switch (preset) {
    case ModelerCameraPreset::isometric:
        return 0.44;
    case ModelerCameraPreset::expiration:
        return 0.14;
    case ModelerCameraPreset::horizon:
        return 0.22;
    case ModelerCameraPreset::topDown:
        return 1.28;
    }
    return 0.44;
}

} // namespace ModelerCameraPresets

namespace NativeSurface3DGeometry {

namespace {

// The value at (row, column) when the lists hold it and it is finite.
std::optional<double> cellValue(const QList<QList<double>>& z, qsizetype row, qsizetype column)
{
    if (row < 0 || row >= z.size() || column < 0 || column >= z[row].size())
        return std::nullopt;
    const double value = z[row][column];
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isFinite(const ProjectedPoint& point)
{
    return std::isfinite(point.canvas.x()) && std::isfinite(point.canvas.y()) &&
           std::isfinite(point.depth);
}

// The grid point (column, row) on the canvas, when its value exists and projects finitely.
std::optional<ProjectedPoint> projectCell(const QList<double>& xs, const QList<double>& ys,
                                          const QList<QList<double>>& z, qsizetype column,
                                          qsizetype row, const Normalisation& norm,
                                          const Projection& projection)
{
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

} // namespace

std::pair<double, double> finiteZExtremes(const QList<QList<double>>& z)
{
    bool any = false;
    double low = 0;
    double high = 0;
    for (const QList<double>& row : z) {
        for (double value : row) {
            if (!std::isfinite(value))
                continue;
            low = any ? std::fmin(low, value) : value;
            high = any ? std::fmax(high, value) : value;
            any = true;
        }
    }
    if (!any)
        return {-1.0, 1.0};
    return {low, high};
}

Normalisation Normalisation::of(const QList<double>& xs, const QList<double>& ys,
                                const QList<QList<double>>& z)
{
    Normalisation norm;
    if (!xs.isEmpty()) {
        norm.x0 = xs.first();
        norm.xSpan = std::fmax(xs.last(), norm.x0 + 0.000001) - norm.x0;
    }
    if (!ys.isEmpty()) {
        norm.y0 = ys.first();
        norm.ySpan = std::fmax(ys.last(), norm.y0 + 0.000001) - norm.y0;
    }
    const auto [minZ, maxZ] = finiteZExtremes(z);
    norm.zLow = std::fmin(minZ, 0.0);
    norm.zHigh = std::fmax(maxZ, 0.0);
    norm.zSpan = std::fmax(norm.zHigh - norm.zLow, 0.001);
    return norm;
}

Projection::Projection(QSizeF canvas, const CameraPose& pose)
    : m_sinA(std::sin(pose.azimuth)), m_cosA(std::cos(pose.azimuth)),
      m_sinE(std::sin(pose.elevation)), m_cosE(std::cos(pose.elevation)),
      m_scale(std::min(canvas.width(), canvas.height()) * 0.44 * pose.zoom),
      m_centreX(0.5 * canvas.width()), m_centreY(0.55 * canvas.height())
{
}

ProjectedPoint Projection::project(double nx, double ny, double nz) const
{
    const double lateral = nx * m_sinA + ny * m_cosA;
    const double canvasX = m_centreX + m_scale * (nx * m_cosA - ny * m_sinA);
    // 0.85 flattens the vertical; canvas y grows downwards.
    const double canvasY = m_centreY - 0.85 * m_scale * (lateral * m_sinE + nz * m_cosE);
    return {QPointF(canvasX, canvasY), lateral * m_cosE - nz * m_sinE};
}

SurfaceRgba cellColour(double meanZ, double zLow, double zHigh)
{
    if (meanZ >= 0) {
        const double t = std::fmin(meanZ / std::fmax(zHigh, 0.001), 1.0);
        return {0.14 + 0.08 * (1 - t), 0.34 + 0.34 * t, 0.31 + 0.14 * (1 - t), Style::cellOpacity};
    }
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
    quads.reserve(size_t(ys.size() - 1) * size_t(xs.size() - 1));
    for (qsizetype j = 0; j + 1 < ys.size(); ++j) {
        for (qsizetype i = 0; i + 1 < xs.size(); ++i) {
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
                if (!point) {
                    complete = false;
                    break;
                }
                quad.corners[k] = point->canvas;
                depthSum += point->depth;
                zSum += z[row][column];
            }
            if (!complete)
                continue;
            quad.meanZ = zSum / 4.0;
            quad.depth = depthSum / 4.0;
            quad.fill = cellColour(quad.meanZ, norm.zLow, norm.zHigh);
            quads.push_back(quad);
        }
    }
    std::stable_sort(quads.begin(), quads.end(),
                     [](const Quad& a, const Quad& b) { return a.depth > b.depth; });
    return quads;
}

std::optional<std::array<QPointF, 4>> zeroPlane(const Normalisation& norm,
                                                const Projection& projection)
{
    if (!(norm.zHigh > 0 && norm.zLow < 0))
        return std::nullopt;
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
    if (options.showCrossSection) {
        scene.rowLine = rowCrossSection(xs, ys, z, options.clampedRow, norm, projection);
        scene.columnLine = columnCrossSection(xs, ys, z, options.clampedColumn, norm, projection);
        scene.marker =
            inspectedMarker(xs, ys, z, options.clampedColumn, options.clampedRow, norm, projection);
    }
    return scene;
}

void SurfaceCamera::selectPreset(ModelerCameraPreset preset)
{
    m_pose = {ModelerCameraPresets::azimuth(preset), ModelerCameraPresets::elevation(preset), 1.0};
    m_activePreset = preset;
}

void SurfaceCamera::dragChanged(QPointF translation)
{
    if (!m_dragStart)
        m_dragStart = std::make_pair(m_pose.azimuth, m_pose.elevation);
    m_pose.azimuth = m_dragStart->first + azimuthPerPoint * translation.x();
    const double raised = m_dragStart->second + elevationPerPoint * translation.y();
    m_pose.elevation = std::fmax(std::fmin(raised, maximumElevation), minimumElevation);
    m_activePreset.reset();
}

void SurfaceCamera::dragEnded()
{
    m_dragStart.reset();
}

void SurfaceCamera::zoomIn()
{
    m_pose.zoom = std::fmin(m_pose.zoom + zoomStep, maximumZoom);
}

void SurfaceCamera::zoomOut()
{
    m_pose.zoom = std::fmax(m_pose.zoom - zoomStep, minimumZoom);
}

void SurfaceCamera::reset()
{
    m_pose = CameraPose{};
    m_activePreset = ModelerCameraPreset::isometric;
}

bool SurfaceCamera::isDragRecognised(QPointF translation)
{
    return std::hypot(translation.x(), translation.y()) >= dragMinimumDistance;
}

double easeInOut(double timeFraction)
{
    if (!(timeFraction > 0))
        return 0;
    if (timeFraction >= 1)
        return 1;
    // Bézier with P0 = (0,0), P1 = (0.42,0), P2 = (0.58,1), P3 = (1,1). x(u) is increasing, so
    // bisection finds the parameter u whose x is the time fraction; y(u) is the progress.
    const auto bezier = [](double p1, double p2, double u) {
        const double v = 1 - u;
        return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
    };
    double low = 0;
    double high = 1;
    for (int step = 0; step < 60; ++step) {
        const double middle = 0.5 * (low + high);
        if (bezier(0.42, 0.58, middle) < timeFraction)
            low = middle;
        else
            high = middle;
    }
    return bezier(0.0, 1.0, 0.5 * (low + high));
}

CameraPose CameraAnimation::at(double elapsedSeconds) const
{
    // Blending at progress 1 can miss the target in the last bit; the end is the target itself.
    if (isFinished(elapsedSeconds))
        return to;
    const double progress = easeInOut(elapsedSeconds / durationSeconds);
    const auto blend = [progress](double a, double b) { return a + (b - a) * progress; };
    return {blend(from.azimuth, to.azimuth), blend(from.elevation, to.elevation),
            blend(from.zoom, to.zoom)};
}

int clampedIndex(int index, qsizetype count)
{
    const qsizetype last = std::max<qsizetype>(count - 1, 0);
    return int(std::clamp<qsizetype>(index, 0, last));
}

int sliderMaximum(qsizetype count)
{
    return int(std::max<qsizetype>(count - 1, 1));
}

std::optional<int> indexFromSlider(double sliderValue)
{
    // std::round rounds halves away from zero.
    const auto index = NumberFormat::toIntegerInRange(std::round(sliderValue), INT_MIN, INT_MAX);
    if (!index)
        return std::nullopt;
    return int(*index);
}

QString spotTitle()
{
    return QStringLiteral("Spot Slice");
}

QString spotText(double x)
{
    return ConsoleFormatters::currency(x, 2, false);
}

bool isVolatilityAxis(QStringView yTitle)
{
    return yTitle.toString().toLower().contains(u"vol");
}

QString secondAxisTitle(QStringView yTitle)
{
    return isVolatilityAxis(yTitle) ? QStringLiteral("Implied Volatility Slice")
                                    : QStringLiteral("DTE Slice");
}

QString secondAxisText(QStringView yTitle, double y)
{
    if (isVolatilityAxis(yTitle))
        return NumberFormat::printfFormat(u"%.1f%%", y);
    if (y <= 0.05)
        return QStringLiteral("0d (Expiration)");
    return NumberFormat::printfFormat(u"%.1fd", y);
}

QString pnlTitle(double unitMultiplier)
{
    return unitMultiplier > 1 ? QStringLiteral("Modeled P&L / Contract")
                              : QStringLiteral("Modeled P&L / Share");
}

double pnlValue(double z, double unitMultiplier)
{
    return z * unitMultiplier;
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
