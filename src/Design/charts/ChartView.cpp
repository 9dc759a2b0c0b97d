/*
 * Paints a chart in two steps: the plot comes from an image kept between paints, and the chrome
 * and hover overlay are painted over it each time. A new chart or style, or a change of palette or
 * font, drops the cached geometry and the image together through invalidateGeometry(), and the
 * next paint rebuilds both. A change of size is noticed when the caches are read, by comparing
 * sizes. Pointer events go out as signals; the overlay changes only through setOverlay().
 */
#include "Design/charts/ChartView.h"

#include "Design/charts/ChartLayout.h"
#include "Design/charts/ChartPainter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and pointerMoved would
    // stay silent on hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

void ChartView::setChart(const Chart& chart)
{
    m_chart = chart;
    invalidateGeometry();
}

void ChartView::setOverlay(const std::optional<ChartHoverOverlay>& overlay)
{
    // The overlay is not part of the plot's image, so a repaint is enough and both caches stay
    // valid.
    m_overlay = overlay;
    update();
}

ChartStyle ChartView::chartStyle() const
{
    return m_style.value_or(ChartStyle::fromPalette(palette(), font()));
}

void ChartView::setChartStyle(const ChartStyle& style)
{
    m_style = style;
    invalidateGeometry();
}

void ChartView::clearChartStyle()
{
    m_style.reset();
    invalidateGeometry();
}

ChartGeometry ChartView::chartGeometry() const
{
    // Keyed by size: a hidden widget is resized without a resize event until it is shown.
    if (!m_geometry || m_geometry->bounds.size() != QSizeF(size()))
        m_geometry = ChartLayout::resolve(m_chart, QSizeF(size()), chartStyle());
    return *m_geometry;
}

QSize ChartView::sizeHint() const
{
    return {480, 280};
}

void ChartView::paintEvent(QPaintEvent*)
{
    const ChartStyle style = chartStyle();
    const ChartGeometry geometry = chartGeometry();
    const QImage& layer = plotLayer(geometry, style);
    QPainter painter(this);
    painter.drawImage(m_plotLayerOrigin, layer);
    ChartPainter::paintChrome(painter, m_chart, geometry, style, m_overlay ? &*m_overlay : nullptr);
}

const QImage& ChartView::plotLayer(const ChartGeometry& geometry, const ChartStyle& style)
{
    const qreal ratio = devicePixelRatioF();
    // The layer spans the plot and the few points its marks may reach beyond it.
    const QRect area = geometry.plot
                           .adjusted(-ChartPainter::plotLayerMargin, -ChartPainter::plotLayerMargin,
                                     ChartPainter::plotLayerMargin, ChartPainter::plotLayerMargin)
                           .toAlignedRect()
                           .intersected(rect());
    // The image is sized in device pixels: an area of 300 by 200 at a ratio of 1.5 needs 450 by
    // 300.
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    if (pixels.isEmpty()) {
        // Drawing a null image does nothing, so a widget too small for a plot still paints its
        // chrome.
        m_plotLayer = QImage();
        return m_plotLayer;
    }
    // A style read from a palette that changed without an event also repaints the layer.
    if (!m_plotLayer.isNull() && m_plotLayer.size() == pixels &&
        m_plotLayerOrigin == area.topLeft() && m_plotLayer.devicePixelRatio() == ratio &&
        m_plotLayerStyle == style)
        return m_plotLayer;
    m_plotLayer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_plotLayer.setDevicePixelRatio(ratio);
    m_plotLayer.fill(Qt::transparent);
    m_plotLayerOrigin = area.topLeft();
    QPainter painter(&m_plotLayer);
    // Marks are placed in widget coordinates; the shift puts the area's top left corner, say (40,
    // 10), at the image's (0, 0).
    painter.translate(-area.topLeft());
    ChartPainter::paintPlot(painter, m_chart, geometry, style, &m_lineLayers);
    m_lineLayers.dropUnused();
    m_plotLayerStyle = style;
    return m_plotLayer;
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerMoved(event->position());
    QWidget::mouseMoveEvent(event);
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button while the left one is held clears the flag, so the left release that
    // follows is no click.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and release of the left button inside the chart.
    if (m_pressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        emit clicked(event->position());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void ChartView::leaveEvent(QEvent* event)
{
    emit pointerLeft();
    QWidget::leaveEvent(event);
}

void ChartView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        invalidateGeometry();
    QWidget::changeEvent(event);
}

void ChartView::invalidateGeometry()
{
    m_geometry.reset();
    // A null image fails the reuse test in plotLayer(), which compares size, origin, ratio and
    // style but not the chart itself.
    m_plotLayer = QImage();
    update();
}
