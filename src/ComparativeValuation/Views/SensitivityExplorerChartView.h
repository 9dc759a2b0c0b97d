#pragma once

#include "ComparativeValuation/ComparativeChartTabs.h"
#include "ComparativeValuation/ComparativeStudyModels.h"

#include <QWidget>

class ComparativeChartCanvas;
class ConsoleSegmentedTabStrip;
class ConsoleTextLabel;
class QComboBox;
struct Chart;

// The sensitivity sweeps of a valuation, one input axis and one metric at a time: a strip of
// the swept inputs and a metric picker over a chart of the European and American engines (with
// the intrinsic value and the finite-difference knots for the model value), a rule at the
// request's own value, and the cross-check footnote. Its axis and metric are its own view state:
// they start at the spot and the model value each time the view is built.
class SensitivityExplorerChartView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumChartHeight = 310;

    // `quantlibVersion`: the QuantLib release the artifact's finite-difference knots came from,
    // as its provenance names it (none when it does not).
    SensitivityExplorerChartView(const SensitivitySweepsDTO& sweeps,
                                 const std::optional<QString>& quantlibVersion,
                                 QWidget* parent = nullptr);

    const QString& selectedAxisId() const { return m_selectedAxisId; }
    SensitivityMetricSelection selectedMetric() const { return m_selectedMetric; }
    // The series on display: the selected axis, else the first; none without axes.
    const SensitivityAxisSeriesDTO* activeSeries() const;

    // The chart of the series on display in the current appearance.
    static Chart makeChart(const SensitivityAxisSeriesDTO& series,
                           SensitivityMetricSelection metric);

    ComparativeChartCanvas* chart() const { return m_chart; }

private:
    void onAxisActivated(const QString& id);
    void onMetricActivated(int index);
    void showSelection();

    SensitivitySweepsDTO m_sweeps;
    std::optional<QString> m_quantlibVersion;
    QString m_selectedAxisId = QStringLiteral("underlying_price");
    SensitivityMetricSelection m_selectedMetric = SensitivityMetricSelection::modelValue;
    ConsoleSegmentedTabStrip* m_axisStrip = nullptr;
    QComboBox* m_metricPicker = nullptr;
    ComparativeChartCanvas* m_chart;
    ConsoleTextLabel* m_footnote;
};
