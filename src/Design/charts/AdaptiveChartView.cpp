#include "Design/charts/AdaptiveChartView.h"

AdaptiveChartView::AdaptiveChartView(QWidget* parent) : ChartView(parent) {}

void AdaptiveChartView::setChartBuilder(Builder builder)
{
    m_builder = std::move(builder);
    rebuild();
}

void AdaptiveChartView::rebuild()
{
    m_builtFor = currentConsoleAppearance();
    setChart(m_builder ? m_builder() : Chart());
}

void AdaptiveChartView::paintEvent(QPaintEvent* event)
{
    // The one place the appearance is checked: every palette change repaints every widget (the
    // console's look sees to it, and Qt for a widget whose palette follows the application's),
    // also one with a palette of its own, which hears of no change.
    if (m_builder && m_builtFor != currentConsoleAppearance())
        rebuild();
    ChartView::paintEvent(event);
}
