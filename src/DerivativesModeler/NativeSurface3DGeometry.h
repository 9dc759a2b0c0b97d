#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

// Everything the profit-and-loss surface view computes without drawing: where each grid point
// lands on the canvas, which cells are painted in which order and colour, the zero plane, the
// cross-sections through the inspected point, the camera with its presets, drag and zoom, and
// the read-out texts. The view itself only strokes and fills what these functions return.
//
// Inputs are the surface's plain lists: xs (spot per column), ys (days or volatility per row)
// and z (one list per row, one value per column). A z shorter than the axes, or a non-finite
// value, leaves the cells and line points that would need it out; nothing reads past a list.

// The camera positions offered as buttons, in button order. The raw value is the title.
enum class ModelerCameraPreset
{
    isometric,
    expiration,
    horizon,
    topDown,
};

namespace ModelerCameraPresets {

constexpr std::array<ModelerCameraPreset, 4> allCases{
    ModelerCameraPreset::isometric,
    ModelerCameraPreset::expiration,
    ModelerCameraPreset::horizon,
    ModelerCameraPreset::topDown,
};

QString rawValue(ModelerCameraPreset preset);
// Exact, case-sensitive match of a title; anything else is absent.
std::optional<ModelerCameraPreset> fromRawValue(QStringView text);
double azimuth(ModelerCameraPreset preset);   // radians
double elevation(ModelerCameraPreset preset); // radians

} // namespace ModelerCameraPresets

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

// Azimuth, elevation (radians) and zoom: what the projection needs of the camera.
struct CameraPose
{
    double azimuth = -0.65;
    double elevation = 0.44;
    double zoom = 1.0;

    bool operator==(const CameraPose&) const = default;
};

// Maps grid values into the drawing box: x and y from -1 to 1 (first to last axis value),
// z from -0.7 to 0.7 over a range that always holds zero.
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

// Smallest and largest finite value of all rows; -1 and +1 when there is none.
std::pair<double, double> finiteZExtremes(const QList<QList<double>>& z);

struct ProjectedPoint
{
    QPointF canvas;
    double depth = 0; // along the viewing direction; larger is farther
};

// Orthographic camera over a canvas: no perspective division, sines and cosines taken once.
class Projection
{
public:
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

// The camera of one view: angles, zoom, highlighted preset and the angles held during a drag.
class SurfaceCamera
{
public:
    static constexpr double minimumElevation = 0.08;
    static constexpr double maximumElevation = 1.38;
    static constexpr double minimumZoom = 0.65;
    static constexpr double maximumZoom = 2.2;
    static constexpr double zoomStep = 0.15;
    static constexpr double azimuthPerPoint = 0.008;
    static constexpr double elevationPerPoint = 0.006;
    static constexpr double dragMinimumDistance = 6.0; // points before a drag is recognised

    CameraPose pose() const { return m_pose; }
    std::optional<ModelerCameraPreset> activePreset() const { return m_activePreset; }
    // Azimuth and elevation captured at the first change of the running drag.
    std::optional<std::pair<double, double>> dragStartAngles() const { return m_dragStart; }

    // The preset's angles, zoom 1 and the preset highlighted. The view animates the change.
    void selectPreset(ModelerCameraPreset preset);
    // translation: pointer offset from where the press began, in points; y grows downwards,
    // so dragging down raises the camera.
    void dragChanged(QPointF translation);
    void dragEnded();
    void zoomIn();
    void zoomOut();
    // Isometric angles, zoom 1, isometric highlighted; not animated.
    void reset();

    static bool isDragRecognised(QPointF translation);

private:
    CameraPose m_pose;
    std::optional<ModelerCameraPreset> m_activePreset = ModelerCameraPreset::isometric;
    std::optional<std::pair<double, double>> m_dragStart;
};

// The ease-in-out timing curve (cubic Bézier through (0.42, 0) and (0.58, 1)): progress 0..1
// of time to progress 0..1 of the change.
double easeInOut(double timeFraction);

// The move to a preset: 0.2 s, eased in and out, from the pose on screen to the target.
struct CameraAnimation
{
    static constexpr double durationSeconds = 0.2;

    CameraPose from;
    CameraPose to;

    CameraPose at(double elapsedSeconds) const;
    bool isFinished(double elapsedSeconds) const { return elapsedSeconds >= durationSeconds; }
};

// The inspected column or row as drawn and read out: 0 … max(count - 1, 0).
int clampedIndex(int index, qsizetype count);
// The slider of an axis runs from 0 to max(count - 1, 1) in steps of 1.
int sliderMaximum(qsizetype count);
// A slider value becomes an index rounded half away from zero; absent when not finite or
// beyond the integer range.
std::optional<int> indexFromSlider(double sliderValue);

// Read-out panel texts.
QString spotTitle();
QString spotText(double x);
bool isVolatilityAxis(QStringView yTitle);
QString secondAxisTitle(QStringView yTitle);
QString secondAxisText(QStringView yTitle, double y);
QString pnlTitle(double unitMultiplier);
double pnlValue(double z, double unitMultiplier);
QString pnlText(double z, double unitMultiplier);
// Gains (and zero) show in emerald, losses in crimson.
bool pnlIsGain(double z, double unitMultiplier);

} // namespace NativeSurface3DGeometry
