#pragma once

#include "DerivativesModeler/ModelerPayoffCurveSet.h"

#include <QList>
#include <QWidget>

class AdaptiveChartView;
class ChartView;

// The modeler's two-dimensional payoff chart: P&L against the underlying at today's horizon,
// the mid horizon and expiration, with rules at zero, at the spot and at each breakeven. It
// only shows what it is given; the unit multiplier (1 per share, 100 per contract) scales the
// plotted P&L and names the y axis.
class NativePayoffChartView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumChartHeight = 300;
    static constexpr int maximumChartHeight = 380;

    explicit NativePayoffChartView(QWidget* parent = nullptr);
    NativePayoffChartView(const ModelerPayoffCurveSet& curves, double spot,
                          const QList<double>& breakevens, double unitMultiplier,
                          QWidget* parent = nullptr);

    const ModelerPayoffCurveSet& curves() const { return m_curves; }
    double spot() const { return m_spot; }
    const QList<double>& breakevens() const { return m_breakevens; }
    double unitMultiplier() const { return m_unitMultiplier; }

    // Each setter redraws only when the value differs.
    void setCurves(const ModelerPayoffCurveSet& curves);
    void setSpot(double spot);
    void setBreakevens(const QList<double>& breakevens);
    void setUnitMultiplier(double unitMultiplier);

    ChartView* chartView() const;

private:
    ModelerPayoffCurveSet m_curves;
    double m_spot = 0;
    QList<double> m_breakevens;
    double m_unitMultiplier = 1;
    // Makes its marks again in the new palette's colours whenever the appearance changes.
    AdaptiveChartView* m_chart;
};
