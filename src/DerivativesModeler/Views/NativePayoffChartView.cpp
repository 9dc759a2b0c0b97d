/*
 * Holds its own copy of the chart's inputs and supplies them to a builder callback installed on
 * the inner chart. A setter stores the new value first and then asks for a rebuild, so the
 * callback finds it in the members.
 */
#include "DerivativesModeler/Views/NativePayoffChartView.h"

#include "DerivativesModeler/Views/NativePayoffChart.h"
#include "Design/charts/AdaptiveChartView.h"

#include <QVBoxLayout>

// Delegates with empty curves, a spot of 0, no breakevens and a multiplier of 1, so the chart is
// set up in one place.
NativePayoffChartView::NativePayoffChartView(QWidget* parent)
    : NativePayoffChartView({}, 0, {}, 1, parent)
{
}

NativePayoffChartView::NativePayoffChartView(const ModelerPayoffCurveSet& curves, double spot,
                                             const QList<double>& breakevens, double unitMultiplier,
                                             QWidget* parent)
    : QWidget(parent), m_curves(curves), m_spot(spot), m_breakevens(breakevens),
      m_unitMultiplier(unitMultiplier), m_chart(new AdaptiveChartView(this))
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
    // The callback captures this rather than the values, so a later run uses whatever the members
    // hold then.
    m_chart->setChartBuilder([this] {
        return NativePayoffChart::make(m_curves, m_spot, m_breakevens, m_unitMultiplier);
    });
}

ChartView* NativePayoffChartView::chartView() const
{
    return m_chart;
}

void NativePayoffChartView::setCurves(const ModelerPayoffCurveSet& curves)
{
    if (curves == m_curves)
        return;
    m_curves = curves;
    m_chart->rebuild();
}

void NativePayoffChartView::setSpot(double spot)
{
    // The comparison is exact: going from 100 to 100.01 triggers a rebuild.
    if (spot == m_spot)
        return;
    m_spot = spot;
    m_chart->rebuild();
}

void NativePayoffChartView::setBreakevens(const QList<double>& breakevens)
{
    // Lists are compared element by element, so the same breakevens in another order count as a
    // change.
    if (breakevens == m_breakevens)
        return;
    m_breakevens = breakevens;
    m_chart->rebuild();
}

void NativePayoffChartView::setUnitMultiplier(double unitMultiplier)
{
    if (unitMultiplier == m_unitMultiplier)
        return;
    m_unitMultiplier = unitMultiplier;
    m_chart->rebuild();
}
