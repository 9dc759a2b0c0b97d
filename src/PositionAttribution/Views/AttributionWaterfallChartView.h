#pragma once

#include "PositionAttribution/PositionAttributionCharts.h"

#include <QWidget>
#include <optional>

class AdaptiveChartView;
class ConsoleTextLabel;
class ConsoleBorderedPlate;
struct Chart;

// The profit-and-loss waterfall of one step, one leg or the whole path: a floating bar per
// factor in the service's order, the modeled total and, when given, the observed net result. The
// header names the bar under the pointer (or the one clicked), else the modeled total, with its
// signed amount and share of the initial absolute value. It only shows what it is given.
class AttributionWaterfallChartView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int chartHeight = 265;

    explicit AttributionWaterfallChartView(QWidget* parent = nullptr);

    // New inputs keep the selection; a label that no longer names a bar simply matches nothing.
    void setInputs(const QList<WaterfallComponent>& components, double modeledPnlDollars,
                   std::optional<double> observedMidpointPnlDollars);

    const QList<PositionAttributionCharts::WaterfallBar>& bars() const { return m_bars; }
    const std::optional<QString>& selectedFactor() const { return m_selectedFactor; }
    AdaptiveChartView* chartView() const { return m_chart; }

    // The chart of these bars with the theme's colours of the appearance in use.
    static Chart makeChart(const QList<PositionAttributionCharts::WaterfallBar>& bars,
                           const std::optional<QString>& selectedFactor);

private:
    void setSelectedFactor(const std::optional<QString>& factor);
    void onPointerMoved(QPointF position);
    void onClicked(QPointF position);
    void showFocus();
    void rebuildChart();

    QList<PositionAttributionCharts::WaterfallBar> m_bars;
    std::optional<QString> m_selectedFactor;
    ConsoleBorderedPlate* m_pill;
    ConsoleTextLabel* m_pillLabel;
    ConsoleTextLabel* m_pillAmount;
    ConsoleTextLabel* m_pillShare;
    AdaptiveChartView* m_chart;
};
