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

constexpr qreal cornerRadius = 8.0;
constexpr int preferredWidth = 480;

// The box that holds everything the scene paints, strokes included; empty when it paints
// nothing.
QRectF boundsOf(const Scene& scene)
{
    bool any = false;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    const auto include = [&](QPointF point) {
        left = any ? std::fmin(left, point.x()) : point.x();
        right = any ? std::fmax(right, point.x()) : point.x();
        top = any ? std::fmin(top, point.y()) : point.y();
        bottom = any ? std::fmax(bottom, point.y()) : point.y();
        any = true;
    };
    if (scene.zeroPlane)
        for (const QPointF& corner : *scene.zeroPlane)
            include(corner);
    for (const Quad& quad : scene.quads)
        for (const QPointF& corner : quad.corners)
            include(corner);
    for (const QPointF& point : scene.rowLine)
        include(point);
    for (const QPointF& point : scene.columnLine)
        include(point);
    if (scene.marker) {
        include(scene.marker->topLeft());
        include(scene.marker->bottomRight());
    }
    if (!any)
        return {};
    // Half of the widest stroke (the cross-sections), and a point for antialiasing.
    const double margin = Style::crossSectionWidth / 2 + 1;
    return QRectF(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin));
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
// antialiased outline softens the edges.
void paintQuads(QPainter& painter, const std::vector<Quad>& quads)
{
    QPen outline(QColor::fromRgbF(1, 1, 1, float(Style::cellOutlineOpacity)),
                 Style::cellOutlineWidth);
    outline.setJoinStyle(Qt::MiterJoin);
    for (const Quad& quad : quads) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(float(quad.fill.red), float(quad.fill.green),
                                          float(quad.fill.blue), float(quad.fill.alpha)));
        painter.drawPolygon(quad.corners.data(), int(quad.corners.size()), Qt::WindingFill);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(quad.corners.data(), int(quad.corners.size()), Qt::WindingFill);
    }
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

void paintPlateAndScene(QPainter& painter, const QPainterPath& plate, const Scene& scene)
{
    painter.fillPath(plate, ConsoleTheme::surfaceRecessed().resolved());
    // The plane lies under every cell, outside the depth order.
    if (scene.zeroPlane)
        paintZeroPlane(painter, *scene.zeroPlane);
    paintQuads(painter, scene.quads);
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
        m_sceneBounds = boundsOf(m_scene);
        m_boundsValid = true;
    }
    return m_scene;
}

void NativeSurface3DCanvas::render(QPainter& painter)
{
    const QRectF bounds = rect();
    const QPainterPath plate = ConsoleCardPainter::cardShape(bounds, cornerRadius);
    const Scene& current = scene();

    // Clipping to the rounded plate costs the raster engine several times the drawing itself.
    // While the drawing stays out of the corners (unless zoomed in closely), a rectangle clips
    // the same pixels; otherwise the frame is drawn on a layer whose corners are cut away.
    if (reachesACorner(m_sceneBounds, bounds, cornerRadius)) {
        renderThroughLayer(painter, plate, current);
    } else {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(bounds, Qt::IntersectClip);
        paintPlateAndScene(painter, plate, current);
        painter.restore();
    }
    ConsoleCardPainter::strokeCardBorder(painter, bounds, cornerRadius,
                                         ConsoleTheme::hairline().resolved());
}

void NativeSurface3DCanvas::renderThroughLayer(QPainter& painter, const QPainterPath& plate,
                                               const Scene& current)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (m_layer.size() != pixels)
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    {
        QPainter layer(&m_layer);
        layer.setRenderHint(QPainter::Antialiasing);
        paintPlateAndScene(layer, plate, current);
        QPainterPath corners;
        corners.setFillRule(Qt::OddEvenFill);
        corners.addRect(rect());
        corners.addPath(plate);
        layer.setCompositionMode(QPainter::CompositionMode_Clear);
        layer.fillPath(corners, Qt::black);
    }
    painter.drawImage(QPointF(0, 0), m_layer);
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
