/*
 * Supplies the angles and titles of the camera presets, applies presets, drags and zoom steps to
 * one camera's pose, and eases between two poses. Changes to the pose take effect at once; the
 * animation is a separate value that computes in-between poses from the elapsed time and never
 * touches the camera. A drag is a run of dragChanged calls closed by dragEnded, which must come
 * before the next drag starts.
 */
#include "DerivativesModeler/NativeSurface3DCamera.h"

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
    // Comparing against rawValue keeps the titles in one place. A new preset must also be added to
    // allCases, or its title is not recognised here.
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
    // Repeats the isometric angle, which is also the default in CameraPose. Keep the three equal,
    // since reset() takes its angles from those defaults.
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

void SurfaceCamera::selectPreset(ModelerCameraPreset preset)
{
    // Nothing is clamped here, so preset elevations must themselves lie between minimumElevation
    // and maximumElevation.
    m_pose = {ModelerCameraPresets::azimuth(preset), ModelerCameraPresets::elevation(preset), 1.0};
    m_activePreset = preset;
}

void SurfaceCamera::dragChanged(QPointF translation)
{
    // Translations are measured from the press, not from the previous move, so they are added to
    // angles frozen at the first change. Adding them to the current pose would count earlier
    // movement again. From azimuth -0.65, 50 points to the right gives -0.25, however many events
    // it took.
    if (!m_dragStart)
        m_dragStart = std::make_pair(m_pose.azimuth, m_pose.elevation);
    m_pose.azimuth = m_dragStart->first + azimuthPerPoint * translation.x();
    const double raised = m_dragStart->second + elevationPerPoint * translation.y();
    // From 0.44, 200 points down would give 1.64 and is held at 1.38. Azimuth has no limit.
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
    // The limit can shift the steps: from 1.0 the zoom goes 0.85, 0.7, 0.65, and zooming in again
    // gives 0.8.
    m_pose.zoom = std::fmax(m_pose.zoom - zoomStep, minimumZoom);
}

void SurfaceCamera::reset()
{
    m_pose = CameraPose{};
    m_activePreset = ModelerCameraPreset::isometric;
}

bool SurfaceCamera::isDragRecognised(QPointF translation)
{
    // Straight-line distance: (3, 4) is 5 and too short, (4, 5) is about 6.4 and counts.
    return std::hypot(translation.x(), translation.y()) >= dragMinimumDistance;
}

double easeInOut(double timeFraction)
{
    // Written as a negation so that NaN also returns 0.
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
    // Sixty halvings shrink the interval to 2^-60, finer than a double resolves near 1. An input
    // of 0.5 ends at u = 0.5, where the progress is 0.5 too.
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

} // namespace NativeSurface3DGeometry
