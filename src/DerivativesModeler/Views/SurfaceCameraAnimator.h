#pragma once

#include "DerivativesModeler/NativeSurface3DCamera.h"

#include <QObject>

class QVariantAnimation;

// Plays the eased 0.2-second move of the surface camera to a preset: on every animation frame
// it reports the pose on screen, and last the target itself, after which the move has settled.
class SurfaceCameraAnimator : public QObject
{
    Q_OBJECT

public:
    explicit SurfaceCameraAnimator(QObject* parent = nullptr);

    // Starts from `from` (the pose on screen) towards `to`, replacing a move under way.
    void start(const NativeSurface3DGeometry::CameraPose& from,
               const NativeSurface3DGeometry::CameraPose& to);
    // Stops where it is, without reporting the target.
    void stop();

signals:
    void poseChanged(const NativeSurface3DGeometry::CameraPose& pose);
    // The move reached its target (not sent after stop()).
    void settled();

private:
    void onFrame();

    QVariantAnimation* m_clock;
    NativeSurface3DGeometry::CameraAnimation m_move;
};
