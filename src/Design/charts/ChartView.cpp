#include "Design/charts/ChartView.h"

#include "Design/charts/ChartLayout.h"
#include "Design/charts/ChartPainter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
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
    QPainter painter(this);
    const ChartStyle style = chartStyle();
    ChartPainter::paint(painter, m_chart, chartGeometry(), style,
                        m_overlay ? &*m_overlay : nullptr);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerMoved(event->position());
    QWidget::mouseMoveEvent(event);
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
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
    update();
}
