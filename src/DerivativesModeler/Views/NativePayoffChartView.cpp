#include "DerivativesModeler/Views/NativePayoffChartView.h"

#include "DerivativesModeler/Views/NativePayoffChart.h"
#include "Design/ConsoleAppearance.h"
#include "Design/charts/ChartView.h"

#include <QEvent>
#include <QVBoxLayout>

NativePayoffChartView::NativePayoffChartView(QWidget* parent)
    : NativePayoffChartView({}, 0, {}, 1, parent)
{
}

NativePayoffChartView::NativePayoffChartView(const ModelerPayoffCurveSet& curves, double spot,
                                             const QList<double>& breakevens, double unitMultiplier,
                                             QWidget* parent)
    : QWidget(parent), m_curves(curves), m_spot(spot), m_breakevens(breakevens),
      m_unitMultiplier(unitMultiplier), m_chart(new ChartView(this))
{
    setObjectName(QStringLiteral("nativePayoffChartView"));
    m_chart->setObjectName(QStringLiteral("payoffChart"));
    m_chart->setAccessibleName(QStringLiteral("Payoff chart"));
    m_chart->setMinimumHeight(minimumChartHeight);
    m_chart->setMaximumHeight(maximumChartHeight);
    m_chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_chart);
    m_chart->installEventFilter(this);
    rebuildChart();
}

void NativePayoffChartView::setCurves(const ModelerPayoffCurveSet& curves)
{
    if (curves == m_curves)
        return;
    m_curves = curves;
    rebuildChart();
}

void NativePayoffChartView::setSpot(double spot)
{
    if (spot == m_spot)
        return;
    m_spot = spot;
    rebuildChart();
}

void NativePayoffChartView::setBreakevens(const QList<double>& breakevens)
{
    if (breakevens == m_breakevens)
        return;
    m_breakevens = breakevens;
    rebuildChart();
}

void NativePayoffChartView::setUnitMultiplier(double unitMultiplier)
{
    if (unitMultiplier == m_unitMultiplier)
        return;
    m_unitMultiplier = unitMultiplier;
    rebuildChart();
}

// Before the chart paints under another appearance, its marks are built again in its colours.
bool NativePayoffChartView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chart && event->type() == QEvent::Paint &&
        currentConsoleAppearance() != m_builtFor)
        rebuildChart();
    return QWidget::eventFilter(watched, event);
}

void NativePayoffChartView::rebuildChart()
{
    m_builtFor = currentConsoleAppearance();
    m_chart->setChart(NativePayoffChart::make(m_curves, m_spot, m_breakevens, m_unitMultiplier));
}
