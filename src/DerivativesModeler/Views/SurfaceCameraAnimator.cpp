#include "DerivativesModeler/Views/SurfaceCameraAnimator.h"

#include <QVariantAnimation>

SurfaceCameraAnimator::SurfaceCameraAnimator(QObject* parent)
    : QObject(parent), m_clock(new QVariantAnimation(this))
{
    // The animation only keeps time; the easing is the camera animation's own curve.
    m_clock->setStartValue(0.0);
    m_clock->setEndValue(1.0);
    m_clock->setDuration(int(NativeSurface3DGeometry::CameraAnimation::durationSeconds * 1000));
    connect(m_clock, &QVariantAnimation::valueChanged, this, &SurfaceCameraAnimator::onFrame);
    connect(m_clock, &QVariantAnimation::finished, this, [this] {
        emit poseChanged(m_move.to);
        emit settled();
    });
}

void SurfaceCameraAnimator::start(const NativeSurface3DGeometry::CameraPose& from,
                                  const NativeSurface3DGeometry::CameraPose& to)
{
    m_clock->stop();
    m_move = {from, to};
    m_clock->start();
}

void SurfaceCameraAnimator::stop()
{
    m_clock->stop();
}

void SurfaceCameraAnimator::onFrame()
{
    // The final frame is reported by `finished`, exactly at the target.
    if (m_clock->currentTime() >= m_clock->duration())
        return;
    emit poseChanged(m_move.at(m_clock->currentTime() / 1000.0));
}
