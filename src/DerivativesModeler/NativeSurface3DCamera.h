#pragma once

#include <QPointF>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <utility>

// The camera of the profit-and-loss surface view: the presets offered as buttons, the pose the
// projection needs, the camera state of one view (presets, drag and zoom) and the eased move
// to a preset. Nothing here draws.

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

// Azimuth, elevation (radians) and zoom: what the projection needs of the camera.
struct CameraPose
{
    double azimuth = -0.65;
    double elevation = 0.44;
    double zoom = 1.0;

    bool operator==(const CameraPose&) const = default;
};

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

} // namespace NativeSurface3DGeometry
