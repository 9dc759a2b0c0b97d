#pragma once

#include "DerivativesModeler/NativeSurface3DGeometry.h"
#include "Design/ConsoleAppearance.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <optional>

class QPainterPath;

// The drawing area of the surface view: the depth-sorted cells, the zero plane and the two
// cross-sections with their marker, on a recessed rounded plate, and nothing else (no text).
// It keeps the last scene and builds it again only when what it depends on changed: the mesh
// and zero plane with the grid, the camera or the size; the cross-sections also with the
// inspected cell. A press-and-move of at least 6 points is reported as a drag.
//
// While the camera moves (a drag, a preset move), frames leave out the faint cell outlines so
// that each keeps the pointer's pace; the frame once the camera settles is drawn in full, and
// its mesh is kept, so that moving the inspected cell or a repaint draws only the slices again.
class NativeSurface3DCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit NativeSurface3DCanvas(QWidget* parent = nullptr);

    // Each setter schedules a repaint only when the value differs.
    void setSurface(const QList<double>& xs, const QList<double>& ys,
                    const QList<QList<double>>& z);
    NativeSurface3DGeometry::CameraPose pose() const { return m_pose; }
    void setPose(const NativeSurface3DGeometry::CameraPose& pose);
    bool showsZeroPlane() const { return m_options.showZeroPlane; }
    void setShowZeroPlane(bool show);
    bool showsCrossSection() const { return m_options.showCrossSection; }
    void setShowCrossSection(bool show);
    // Indices already clamped to the grid.
    void setInspectedCell(int column, int row);
    // Set by the view while a preset move plays: its frames are moving frames, as a drag's.
    void setCameraAnimating(bool animating);
    // Whether frames are drawn at moving detail now: during a drag or a preset move.
    bool isCameraMoving() const { return m_dragging || m_cameraAnimating; }

    enum class CellOutlines
    {
        drawn, // the settled frame
        none,  // frames of a moving camera
    };

    // The scene of the current inputs at the current size, built when it is out of date.
    const NativeSurface3DGeometry::Scene& scene();
    // Paints the plate and the scene into `painter`, whose origin is the canvas's top left.
    void render(QPainter& painter);

    QSize sizeHint() const override;

signals:
    // Offset of the pointer from where the press began, in points (y grows downwards).
    void dragChanged(QPointF translation);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintMeshDirectlyOrThroughLayer(QPainter& painter, const QPainterPath& plate,
                                         const NativeSurface3DGeometry::Scene& current,
                                         qreal ratio);
    // Paints the plate, the zero plane and the cells on the layer, its corners cut away.
    void paintMeshLayer(const QPainterPath& plate, const NativeSurface3DGeometry::Scene& current,
                        CellOutlines outlines, qreal ratio);
    QSize layerPixels(qreal ratio) const;
    void invalidateMesh();
    void invalidateSlices();

    QList<double> m_xs;
    QList<double> m_ys;
    QList<QList<double>> m_z;
    NativeSurface3DGeometry::CameraPose m_pose;
    NativeSurface3DGeometry::SceneOptions m_options;

    NativeSurface3DGeometry::Scene m_scene;
    QSizeF m_sceneSize;
    bool m_meshValid = false;
    bool m_slicesValid = false;
    // Everything the mesh (zero plane, cells) and the slices paint, strokes included.
    QRectF m_meshBounds;
    QRectF m_sliceBounds;
    bool m_boundsValid = false;
    // Kept between frames: the settled mesh, or the last moving frame's mesh drawn through it.
    QImage m_layer;
    bool m_settledMeshLayerValid = false;
    ConsoleAppearance m_settledMeshAppearance = ConsoleAppearance::light;
    bool m_cameraAnimating = false;

    std::optional<QPointF> m_pressPoint;
    bool m_dragging = false;
};
