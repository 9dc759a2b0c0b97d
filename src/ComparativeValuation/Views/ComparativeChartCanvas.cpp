#include "ComparativeValuation/Views/ComparativeChartCanvas.h"

#include "Design/ConsoleFont.h"

ComparativeChartCanvas::ComparativeChartCanvas(QWidget* parent) : ChartView(parent)
{
    setFont(ConsoleFont::secondary());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ComparativeChartCanvas::setBuilder(Builder builder)
{
    m_builder = std::move(builder);
    rebuild();
}

void ComparativeChartCanvas::rebuild()
{
    m_builtFor = currentConsoleAppearance();
    setChart(m_builder ? m_builder() : Chart());
}

void ComparativeChartCanvas::paintEvent(QPaintEvent* event)
{
    if (m_builtFor != currentConsoleAppearance())
        rebuild();
    ChartView::paintEvent(event);
}
