#include "Design/charts/AdaptiveChartView.h"

#include "Design/charts/ChartPainter.h"

#include <QPainter>

AdaptiveChartView::AdaptiveChartView(QWidget* parent) : ChartView(parent) {}

void AdaptiveChartView::setChartBuilder(Builder builder)
{
    m_builder = std::move(builder);
    setChart(m_builder ? m_builder() : Chart());
}

void AdaptiveChartView::paintEvent(QPaintEvent* event)
{
    if (!m_builder) {
        ChartView::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const Chart chart = m_builder();
    ChartPainter::paint(painter, chart, chartGeometry(), chartStyle(),
                        overlay() ? &*overlay() : nullptr);
}
