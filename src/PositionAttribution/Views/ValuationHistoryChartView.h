#pragma once

#include "PositionAttribution/PositionAttributionCharts.h"

#include <QWidget>

class AdaptiveChartView;
class ConsoleSegmentedTabStrip;
class ConsoleTextLabel;
struct Chart;

// The position across its checkpoints, as dollar values (modeled against the two observed
// values) or as net Greek exposures, switched by the tab strip of its header. One line with
// point symbols per series; a placeholder when the chosen kind of values is absent.
class ValuationHistoryChartView : public QWidget
{
    Q_OBJECT

public:
    enum class HistoryMode
    {
        valuation,
        greeks
    };
    static constexpr int chartHeight = 215;
    static constexpr int placeholderHeight = 200;

    explicit ValuationHistoryChartView(QWidget* parent = nullptr);

    // The mode stays as the user left it.
    void setHistory(const QList<ValuationHistoryPoint>& history);
    HistoryMode mode() const { return m_mode; }

    static Chart makeChart(const QList<PositionAttributionCharts::SeriesPoint>& points);

private:
    void onModeActivated(const QString& id);
    void showPoints();

    QList<ValuationHistoryPoint> m_history;
    HistoryMode m_mode = HistoryMode::valuation;
    ConsoleSegmentedTabStrip* m_tabs;
    AdaptiveChartView* m_chart;
    ConsoleTextLabel* m_placeholder;
};
