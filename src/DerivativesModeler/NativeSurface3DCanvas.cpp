/*
 * Paints the profit-and-loss surface on a rounded plate and reports left-button drags as signals.
 * The setters store their input, mark the cached scene stale and schedule a repaint; the scene is
 * rebuilt when it is next asked for. Two flags track staleness, one for the whole mesh and one for
 * the lines and marker of the inspected cell, so moving that cell does not rebuild the mesh. A
 * drag does not turn the surface here: the widget emits the pointer offset, and a new pose arrives
 * through setPose.
 */
#include "DerivativesModeler/NativeSurface3DCanvas.h"

#include "Design/ConsoleAppearance.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/ChartStroke.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

using namespace NativeSurface3DGeometry;

constexpr qreal cornerRadius = 8.0;
constexpr int preferredWidth = 480;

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

// Quads are painted in list order, later ones covering earlier ones, so the list must already run
// from back to front.
void paintQuads(QPainter& painter, const std::vector<Quad>& quads)
{
    QPen outline(QColor::fromRgbF(1, 1, 1, float(Style::cellOutlineOpacity)),
                 Style::cellOutlineWidth);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    // Filling and outlining in one call paints the fill first, then the outline over it.
    for (const Quad& quad : quads) {
        painter.setBrush(QColor::fromRgbF(float(quad.fill.red), float(quad.fill.green),
                                          float(quad.fill.blue), float(quad.fill.alpha)));
        painter.drawPolygon(quad.corners.data(), int(quad.corners.size()), Qt::WindingFill);
    }
}

void paintCrossSection(QPainter& painter, const QList<QPointF>& line, const QColor& colour)
{
    // An empty list is also how scene() expresses a hidden cross-section.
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
    // The ellipse is inscribed in the rectangle, so a square gives a round marker.
    painter.drawEllipse(square);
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
    // Compares contents, so passing equal data again costs no rebuild or repaint.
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
    // The zero plane is produced by buildScene, and the slice-only path in scene() leaves it
    // alone, so the whole mesh has to be marked stale.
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
    // Going from column 5 to column 6 recomputes two lines and the marker, while the quads stay as
    // they are.
    invalidateSlices();
}

// Brings the cached scene up to date and returns a reference to it. A later call may rewrite the
// same object, so callers should not hold the reference across changes.
const Scene& NativeSurface3DCanvas::scene()
{
    const QSizeF size(this->size());
    // The projection depends on the widget size, and no setter reports a resize, so the size is
    // compared on every call.
    if (size != m_sceneSize)
        m_meshValid = false;
    if (!m_meshValid) {
        m_scene = buildScene(m_xs, m_ys, m_z, size, m_pose, m_options);
        m_sceneSize = size;
        m_meshValid = true;
        // A full build covers the slices as well; leaving this flag unset would make the next call
        // compute them again.
        m_slicesValid = true;
    } else if (!m_slicesValid) {
        // The mesh stands; only the lines through the inspected cell move.
        m_scene.rowLine.clear();
        m_scene.columnLine.clear();
        m_scene.marker.reset();
        // The old lines and marker are already cleared at this point, so switching the
        // cross-section off, or having fewer than two samples on an axis, leaves none behind.
        if (m_options.showCrossSection && m_xs.size() >= 2 && m_ys.size() >= 2) {
            // Scale and projection must match those of the mesh, or the lines would drift off the
            // surface. They do, because a change of data, pose or size forces the full build
            // instead.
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
    }
    return m_scene;
}

// Works on the painter it is given, and paintEvent is just one caller. Later steps cover earlier
// ones: plate, zero plane, cells, cross-sections, marker, border.
void NativeSurface3DCanvas::render(QPainter& painter)
{
    const QRectF bounds = rect();
    const QPainterPath plate = ConsoleCardPainter::cardShape(bounds, cornerRadius);
    const Scene& current = scene();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip already set on the painter instead of replacing it.
    painter.setClipPath(plate, Qt::IntersectClip);
    painter.fillPath(plate, ConsoleTheme::surfaceRecessed().resolved());
    // The plane lies under every cell, outside the depth order.
    if (current.zeroPlane)
        paintZeroPlane(painter, *current.zeroPlane);
    paintQuads(painter, current.quads);
    paintCrossSection(painter, current.rowLine, ConsoleTheme::violetSoft().resolved());
    paintCrossSection(painter, current.columnLine, ConsoleTheme::electricBlue().resolved());
    if (current.marker)
        paintMarker(painter, *current.marker);
    // Ends the plate clip before the border is stroked, so the clip cannot cut into the border.
    painter.restore();

    ConsoleCardPainter::strokeCardBorder(painter, bounds, cornerRadius,
                                         ConsoleTheme::hairline().resolved());
}

QSize NativeSurface3DCanvas::sizeHint() const
{
    return {preferredWidth, minimumHeight()};
}

bool NativeSurface3DCanvas::event(QEvent* event)
{
    // Theme colours are resolved during painting, so a palette change needs a repaint but no new
    // mesh.
    if (isPaletteChangeEvent(event))
        update();
    return QWidget::event(event);
}

void NativeSurface3DCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter);
}

void NativeSurface3DCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A press merely records where it began; it becomes a drag once the pointer has moved far
        // enough.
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
    // The threshold applies once per press. After that, moves back near the press point are still
    // reported. The first report carries the full offset, so a 6-point sideways drag starts with a
    // turn of 0.048 radians.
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
        // A click that never became a drag emits nothing, so dragEnded always follows at least one
        // dragChanged.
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
    // The slice flag can stay as it is, because scene() checks the mesh first and a full build
    // renews both.
    m_meshValid = false;
    update();
}

void NativeSurface3DCanvas::invalidateSlices()
{
    m_slicesValid = false;
    update();
}
