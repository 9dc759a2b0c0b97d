#include "DerivativesModeler/Views/NativeSurface3DCanvas.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/ChartStroke.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace {

using namespace NativeSurface3DGeometry;
using CellOutlines = NativeSurface3DCanvas::CellOutlines;

constexpr qreal cornerRadius = 8.0;
constexpr int preferredWidth = 480;

// The box that holds the given points and squares, widened by `margin`; empty when there are
// none.
class BoundsBuilder
{
public:
    void include(QPointF point)
    {
        m_left = m_any ? std::fmin(m_left, point.x()) : point.x();
        m_right = m_any ? std::fmax(m_right, point.x()) : point.x();
        m_top = m_any ? std::fmin(m_top, point.y()) : point.y();
        m_bottom = m_any ? std::fmax(m_bottom, point.y()) : point.y();
        m_any = true;
    }
    template <typename Points> void includeAll(const Points& points)
    {
        for (const QPointF& point : points)
            include(point);
    }
    QRectF bounds(double margin) const
    {
        if (!m_any)
            return {};
        return QRectF(QPointF(m_left - margin, m_top - margin),
                      QPointF(m_right + margin, m_bottom + margin));
    }

private:
    bool m_any = false;
    double m_left = 0;
    double m_top = 0;
    double m_right = 0;
    double m_bottom = 0;
};

// A point for antialiasing around every stroke.
constexpr double antialiasingMargin = 1.0;

// Everything the plane and the cells paint, their strokes included.
QRectF meshBoundsOf(const Scene& scene)
{
    BoundsBuilder builder;
    if (scene.zeroPlane)
        builder.includeAll(*scene.zeroPlane);
    for (const Quad& quad : scene.quads)
        builder.includeAll(quad.corners);
    return builder.bounds(Style::zeroPlaneStrokeWidth / 2 + antialiasingMargin);
}

// Everything the cross-sections and the marker paint, their strokes included.
QRectF sliceBoundsOf(const Scene& scene)
{
    BoundsBuilder builder;
    builder.includeAll(scene.rowLine);
    builder.includeAll(scene.columnLine);
    if (scene.marker) {
        builder.include(scene.marker->topLeft());
        builder.include(scene.marker->bottomRight());
    }
    return builder.bounds(Style::crossSectionWidth / 2 + antialiasingMargin);
}

// Whether a box reaches into one of the rounded corners of `plate`.
bool reachesACorner(const QRectF& box, const QRectF& plate, qreal radius)
{
    const QSizeF corner(radius, radius);
    for (const QPointF& origin : {plate.topLeft(), QPointF(plate.right() - radius, plate.top()),
                                  QPointF(plate.left(), plate.bottom() - radius),
                                  QPointF(plate.right() - radius, plate.bottom() - radius)})
        if (box.intersects(QRectF(origin, corner)))
            return true;
    return false;
}

void paintZeroPlane(QPainter& painter, const std::array<QPointF, 4>& corners)
{
    ChartStroke stroke = ChartStroke::dashed(
        ConsoleTheme::secondaryInk().withOpacity(Style::zeroPlaneStrokeOpacity).resolved(),
        Style::zeroPlaneStrokeWidth, Style::zeroPlaneDashOn, Style::zeroPlaneDashOff);
    stroke.miterLimit = Style::zeroPlaneMiterLimit;
    painter.setPen(stroke.pen());
    painter.setBrush(
        ConsoleTheme::signalCyan().withOpacity(Style::zeroPlaneFillOpacity).resolved());
    painter.drawPolygon(corners.data(), int(corners.size()), Qt::WindingFill);
}

// Cells are filled without antialiasing and outlined with it. The raster engine fills a
// translucent antialiased polygon several times slower than an aliased one, which made a
// frame of a large canvas miss the pointer's pace during a drag; aliased fills also meet
// their neighbours without the faint seams antialiased edges leave between cells, and the
// antialiased outline softens the edges. The raster engine draws the outlines a pixel at a
// time; they are about a third of a full frame, so frames of a moving camera leave them out.
void paintQuads(QPainter& painter, const std::vector<Quad>& quads, CellOutlines outlines)
{
    const bool outlined = outlines == CellOutlines::drawn;
    QPen outline(QColor::fromRgbF(1, 1, 1, float(Style::cellOutlineOpacity)),
                 Style::cellOutlineWidth);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Quad& quad : quads) {
        if (outlined)
            painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(float(quad.fill.red), float(quad.fill.green),
                                          float(quad.fill.blue), float(quad.fill.alpha)));
        painter.drawPolygon(quad.corners.data(), int(quad.corners.size()), Qt::WindingFill);
        if (!outlined)
            continue;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(quad.corners.data(), int(quad.corners.size()), Qt::WindingFill);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void paintCrossSection(QPainter& painter, const QList<QPointF>& line, const QColor& colour)
{
    if (line.size() < 2)
        return;
    painter.setPen(ChartStroke::solid(colour, Style::crossSectionWidth).pen());
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF(line));
}

void paintMarker(QPainter& painter, const QRectF& square)
{
    painter.setPen(
        ChartStroke::solid(ConsoleTheme::electricBlue().resolved(), Style::markerStrokeWidth)
            .pen());
    painter.setBrush(Qt::white);
    painter.drawEllipse(square);
}

// The plate, the zero plane and the cells: everything that moves only with the mesh.
void paintMesh(QPainter& painter, const QPainterPath& plate, const Scene& scene,
               CellOutlines outlines)
{
    painter.fillPath(plate, ConsoleTheme::surfaceRecessed().resolved());
    // The plane lies under every cell, outside the depth order.
    if (scene.zeroPlane)
        paintZeroPlane(painter, *scene.zeroPlane);
    paintQuads(painter, scene.quads, outlines);
}

// The cross-sections and the marker, over the cells.
void paintSlices(QPainter& painter, const Scene& scene)
{
    paintCrossSection(painter, scene.rowLine, ConsoleTheme::violetSoft().resolved());
    paintCrossSection(painter, scene.columnLine, ConsoleTheme::electricBlue().resolved());
    if (scene.marker)
        paintMarker(painter, *scene.marker);
}

} // namespace

NativeSurface3DCanvas::NativeSurface3DCanvas(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Profit and loss surface"));
}

void NativeSurface3DCanvas::setSurface(const QList<double>& xs, const QList<double>& ys,
                                       const QList<QList<double>>& z)
{
    if (xs == m_xs && ys == m_ys && z == m_z)
        return;
    m_xs = xs;
    m_ys = ys;
    m_z = z;
    invalidateMesh();
}

void NativeSurface3DCanvas::setPose(const CameraPose& pose)
{
    if (pose == m_pose)
        return;
    m_pose = pose;
    invalidateMesh();
}

void NativeSurface3DCanvas::setShowZeroPlane(bool show)
{
    if (show == m_options.showZeroPlane)
        return;
    m_options.showZeroPlane = show;
    invalidateMesh();
}

void NativeSurface3DCanvas::setShowCrossSection(bool show)
{
    if (show == m_options.showCrossSection)
        return;
    m_options.showCrossSection = show;
    invalidateSlices();
}

void NativeSurface3DCanvas::setInspectedCell(int column, int row)
{
    if (column == m_options.clampedColumn && row == m_options.clampedRow)
        return;
    m_options.clampedColumn = column;
    m_options.clampedRow = row;
    invalidateSlices();
}

const Scene& NativeSurface3DCanvas::scene()
{
    const QSizeF size(this->size());
    if (size != m_sceneSize)
        m_meshValid = false;
    if (!m_meshValid) {
        m_scene = buildScene(m_xs, m_ys, m_z, size, m_pose, m_options);
        m_sceneSize = size;
        m_meshValid = true;
        m_settledMeshLayerValid = false;
        m_slicesValid = true;
        m_boundsValid = false;
    } else if (!m_slicesValid) {
        // The mesh stands; only the lines through the inspected cell move.
        m_scene.rowLine.clear();
        m_scene.columnLine.clear();
        m_scene.marker.reset();
        if (m_options.showCrossSection && m_xs.size() >= 2 && m_ys.size() >= 2) {
            const Normalisation norm = Normalisation::of(m_xs, m_ys, m_z);
            const Projection projection(size, m_pose);
            m_scene.rowLine =
                rowCrossSection(m_xs, m_ys, m_z, m_options.clampedRow, norm, projection);
            m_scene.columnLine =
                columnCrossSection(m_xs, m_ys, m_z, m_options.clampedColumn, norm, projection);
            m_scene.marker = inspectedMarker(m_xs, m_ys, m_z, m_options.clampedColumn,
                                             m_options.clampedRow, norm, projection);
        }
        m_slicesValid = true;
        m_boundsValid = false;
    }
    if (!m_boundsValid) {
        m_meshBounds = meshBoundsOf(m_scene);
        m_sliceBounds = sliceBoundsOf(m_scene);
        m_boundsValid = true;
    }
    return m_scene;
}

void NativeSurface3DCanvas::render(QPainter& painter)
{
    const QRectF bounds = rect();
    const QPainterPath plate = ConsoleCardPainter::cardShape(bounds, cornerRadius);
    const Scene& current = scene();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    if (isCameraMoving()) {
        m_settledMeshLayerValid = false; // the layer, if used, now holds a moving frame
        paintMeshDirectlyOrThroughLayer(painter, plate, current, ratio);
    } else {
        // The settled mesh is kept: a new inspected cell or a repaint only draws the slices
        // over it again.
        // It was painted in the colours of one appearance, light or dark.
        const ConsoleAppearance appearance = currentConsoleAppearance();
        if (!m_settledMeshLayerValid || m_layer.devicePixelRatio() != ratio ||
            m_layer.size() != layerPixels(ratio) || m_settledMeshAppearance != appearance) {
            paintMeshLayer(plate, current, CellOutlines::drawn, ratio);
            m_settledMeshLayerValid = true;
            m_settledMeshAppearance = appearance;
        }
        painter.drawImage(QPointF(0, 0), m_layer);
    }

    // The slices stay out of the rounded corners as the mesh does, by a rectangle while they
    // keep away from them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (reachesACorner(m_sliceBounds, bounds, cornerRadius))
        painter.setClipPath(plate, Qt::IntersectClip);
    else
        painter.setClipRect(bounds, Qt::IntersectClip);
    paintSlices(painter, current);
    painter.restore();

    ConsoleCardPainter::strokeCardBorder(painter, bounds, cornerRadius,
                                         ConsoleTheme::hairline().resolved());
}

void NativeSurface3DCanvas::paintMeshDirectlyOrThroughLayer(QPainter& painter,
                                                            const QPainterPath& plate,
                                                            const Scene& current, qreal ratio)
{
    // Clipping to the rounded plate costs the raster engine several times the drawing itself.
    // While the mesh stays out of the corners (unless zoomed in closely), a rectangle clips the
    // same pixels; otherwise the mesh is drawn on a layer whose corners are cut away.
    const QRectF bounds = rect();
    if (reachesACorner(m_meshBounds, bounds, cornerRadius)) {
        paintMeshLayer(plate, current, CellOutlines::none, ratio);
        painter.drawImage(QPointF(0, 0), m_layer);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(bounds, Qt::IntersectClip);
    paintMesh(painter, plate, current, CellOutlines::none);
    painter.restore();
}

QSize NativeSurface3DCanvas::layerPixels(qreal ratio) const
{
    return {int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))};
}

void NativeSurface3DCanvas::paintMeshLayer(const QPainterPath& plate, const Scene& current,
                                           CellOutlines outlines, qreal ratio)
{
    const QSize pixels = layerPixels(ratio);
    if (m_layer.size() != pixels)
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    QPainter layer(&m_layer);
    layer.setRenderHint(QPainter::Antialiasing);
    // The raster engine strokes the hairline outlines several times faster (measured) when it
    // has a rectangle to clip to; the layer's own rectangle changes no pixel.
    layer.setClipRect(rect());
    paintMesh(layer, plate, current, outlines);
    QPainterPath corners;
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(rect());
    corners.addPath(plate);
    layer.setCompositionMode(QPainter::CompositionMode_Clear);
    layer.fillPath(corners, Qt::black);
}

void NativeSurface3DCanvas::setCameraAnimating(bool animating)
{
    if (animating == m_cameraAnimating)
        return;
    m_cameraAnimating = animating;
    update();
}

QSize NativeSurface3DCanvas::sizeHint() const
{
    return {preferredWidth, minimumHeight()};
}

void NativeSurface3DCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter);
}

void NativeSurface3DCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPoint = event->position();
        m_dragging = false;
    }
    QWidget::mousePressEvent(event);
}

void NativeSurface3DCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressPoint || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPointF translation = event->position() - *m_pressPoint;
    if (!m_dragging && !SurfaceCamera::isDragRecognised(translation))
        return;
    if (!m_dragging) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    emit dragChanged(translation);
}

void NativeSurface3DCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPoint.reset();
        if (m_dragging) {
            m_dragging = false;
            unsetCursor();
            update(); // the settled frame, in full
            emit dragEnded();
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void NativeSurface3DCanvas::invalidateMesh()
{
    m_meshValid = false;
    update();
}

void NativeSurface3DCanvas::invalidateSlices()
{
    m_slicesValid = false;
    update();
}
