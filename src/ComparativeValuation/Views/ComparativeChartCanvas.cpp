/*
 * Gives the adaptive chart view the secondary console font and lets it expand both ways.
 */
#include "ComparativeValuation/Views/ComparativeChartCanvas.h"

#include "Design/ConsoleFont.h"

ComparativeChartCanvas::ComparativeChartCanvas(QWidget* parent) : AdaptiveChartView(parent)
{
    setFont(ConsoleFont::secondary());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
