#pragma once

#include "PositionAttribution/PositionAttributionCharts.h"

#include <QWidget>

class AdaptiveChartView;
class ConsoleSegmentedTabStrip;
class ScenarioMatrixGrid;
struct Chart;

// One scenario analysis in two panels: the sensitivity curves of the chosen factor (full
// repricing against the second- and first-order Taylor estimates) and the spot x volatility
// matrix of modeled P/L or Taylor residual. Its two selections survive new reports.
class ScenarioCurvesAndMatrixView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int chartHeight = 210;

    explicit ScenarioCurvesAndMatrixView(const ScenarioAnalysisReport& report,
                                         QWidget* parent = nullptr);

    void setReport(const ScenarioAnalysisReport& report);
    PositionAttributionCharts::CurveAxis axis() const { return m_axis; }
    PositionAttributionCharts::MatrixMetric matrixMetric() const;

    static Chart makeChart(const QList<PositionAttributionCharts::CurvePoint>& points);

private:
    void showCurves();

    ScenarioAnalysisReport m_report;
    PositionAttributionCharts::CurveAxis m_axis = PositionAttributionCharts::CurveAxis::spot;
    ConsoleSegmentedTabStrip* m_axisTabs;
    ConsoleSegmentedTabStrip* m_metricTabs;
    AdaptiveChartView* m_chart;
    ScenarioMatrixGrid* m_matrix;
};
