#pragma once

#include "NimboLaboratory/Views/NimboChartKit.h"

class NimboLabViewModel;

// The active estimator's expected volatility path inside its 50/80/90 % fan, the daily path, the
// long-run anchor, the comparison overlays and the session marker; the header chips read the
// marked session, and the pointer over the plot moves the marker. When the estimator put in front
// did not converge, a note above the plot says whose fan is drawn instead, or why none is.
class NimboTrajectoryFanChart : public NimboChartCard
{
    Q_OBJECT

public:
    explicit NimboTrajectoryFanChart(NimboLabViewModel& viewModel, QWidget* parent = nullptr);

    static Chart makeChart(const NimboLabViewModel& viewModel);
    NimboChartView* plot() const { return m_plot; }
    NimboLegendRow* legend() const { return m_legend; }

private:
    void refresh();
    void onPointerMoved(QPointF position);

    NimboLabViewModel& m_viewModel;
    ConsoleTextLabel* m_forecastNote;
    NimboChartView* m_plot;
    NimboLegendRow* m_legend;
};
