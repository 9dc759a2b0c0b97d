/*
 * Paints one surface layer from a cached image and tracks the cell under the pointer. A paint asks
 * `picture` for the image, which is composed anew only if its key no longer matches: cells from
 * `cellImage` first, then the boundary curve, the cleared corners and the border. Hovering runs
 * apart from this, as it changes no pixels and only emits a signal. Both paths take the grid of
 * the current layer and the widget's logical size, so the hovered cell corresponds to the painted
 * one.
 */
#include "ComparativeValuation/Views/ComparativeSurfaceHeatMap.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal cornerRadius = 7;
constexpr qreal boundaryWidth = 2;

} // namespace

ComparativeSurfaceHeatMap::ComparativeSurfaceHeatMap(const ComparativeSurfaceDTO& surface,
                                                     QWidget* parent)
    : QWidget(parent), m_surface(surface)
{
    // Without tracking, Qt delivers move events only while a button is held, and plain hovering
    // would report nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(minimumCanvasHeight);
}

void ComparativeSurfaceHeatMap::setLayerMode(SurfaceLayerMode mode)
{
    if (mode == m_layerMode)
        return;
    m_layerMode = mode;
    // The layer is not among the things `picture` compares, so the old image has to be dropped
    // here or it would be shown again.
    m_picture = QImage();
    update();
}

QSize ComparativeSurfaceHeatMap::sizeHint() const
{
    return {630, minimumCanvasHeight};
}

QSize ComparativeSurfaceHeatMap::minimumSizeHint() const
{
    return {120, minimumCanvasHeight};
}

void ComparativeSurfaceHeatMap::setHoverCell(
    const std::optional<ComparativeSurfaceGeometry::Cell>& cell)
{
    // Many moves fall inside one cell; listeners hear only of a real change.
    if (cell == m_hoverCell)
        return;
    m_hoverCell = cell;
    emit hoverCellChanged();
}

void ComparativeSurfaceHeatMap::mouseMoveEvent(QMouseEvent* event)
{
    const auto& grid = ComparativeSurfaceGeometry::grid(m_surface, m_layerMode);
    setHoverCell(ComparativeSurfaceGeometry::cellAt(grid, QSizeF(size()), event->position()));
    QWidget::mouseMoveEvent(event);
}

void ComparativeSurfaceHeatMap::leaveEvent(QEvent* event)
{
    // Clears the cell when the pointer leaves, which lets listeners drop their reading.
    setHoverCell(std::nullopt);
    QWidget::leaveEvent(event);
}

QImage ComparativeSurfaceHeatMap::cellImage(QSizeF canvas, qreal devicePixelRatio) const
{
    using namespace ComparativeSurfaceGeometry;
    // One pixel per cell (row 0 at the bottom), then enlarged without smoothing: every cell
    // becomes a block of its own colour, its edges on whole device pixels so neighbours meet
    // without a seam. Cells past a short row's end stay clear.
    const Grid& values = grid(m_surface, m_layerMode);
    const Cells layout = cells(values, canvas);
    const double scale = normaliser(values);
    QImage small(layout.columns, layout.rows, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    for (int row = 0; row < values.size(); ++row) {
        const QList<double>& line = values[row];
        // Rows may differ in length. A row of 3 values in a 5-column layout leaves columns 3 and 4
        // transparent.
        for (int column = 0; column < std::min(int(line.size()), layout.columns); ++column) {
            const Rgb rgb = rampColour(m_layerMode, rampPosition(line[column], scale));
            // Image rows count from the top, hence the flip: with 5 rows, row 0 goes to y = 4 and
            // row 4 to y = 0.
            small.setPixelColor(
                column, layout.rows - 1 - row,
                QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue)));
        }
    }
    QImage enlarged = small.scaled((canvas * devicePixelRatio).toSize(), Qt::IgnoreAspectRatio,
                                   Qt::FastTransformation);
    // The ratio makes later painting work in logical units. A 630 by 260 canvas at ratio 2 holds
    // 1260 by 520 pixels yet is still drawn on as 630 by 260.
    enlarged.setDevicePixelRatio(devicePixelRatio);
    return enlarged;
}

const QImage& ComparativeSurfaceHeatMap::picture(QSizeF canvas, qreal devicePixelRatio)
{
    const QSize pixels = (canvas * devicePixelRatio).toSize();
    const ConsoleAppearance appearance = currentConsoleAppearance();
    // Pixel size alone is not enough: 630 by 260 at ratio 2 and 1260 by 520 at ratio 1 have equal
    // pixels but need different pictures. The appearance counts because the border colour is
    // resolved into the image.
    if (!m_picture.isNull() && m_picture.size() == pixels &&
        m_picture.devicePixelRatio() == devicePixelRatio && m_pictureAppearance == appearance)
        return m_picture;
    // Emptied first, so that a canvas without pixels returns a null image, which `paintEvent`
    // skips.
    m_picture = QImage();
    m_pictureAppearance = appearance;
    if (pixels.isEmpty())
        return m_picture;

    m_picture = cellImage(canvas, devicePixelRatio);
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), canvas);

    const QList<QPointF> curve = ComparativeSurfaceGeometry::boundaryPath(m_surface, canvas);
    if (!curve.isEmpty()) {
        QPainterPath path(curve.first());
        for (qsizetype i = 1; i < curve.size(); ++i)
            path.lineTo(curve[i]);
        QPen pen(Qt::white, boundaryWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
    // The rounded corners: whatever lies outside the card's shape is cleared, which clips the
    // cells and the curve alike without filling the whole canvas through a clip path.
    QPainterPath outside;
    outside.addRect(bounds);
    outside = outside.subtracted(ConsoleCardPainter::cardShape(bounds, cornerRadius));
    // Clear mode erases whatever the path covers, so the black has no effect. This must follow the
    // cells and the curve to trim both.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(outside, Qt::black);
    // Back to normal blending, or the border would erase its own outline instead of drawing it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    ConsoleCardPainter::strokeCardBorder(painter, bounds, cornerRadius,
                                         ConsoleTheme::hairline().resolved());
    return m_picture;
}

void ComparativeSurfaceHeatMap::paintEvent(QPaintEvent*)
{
    const QImage& image = picture(QSizeF(size()), devicePixelRatioF());
    if (!image.isNull())
        QPainter(this).drawImage(QPointF(0, 0), image);
}
