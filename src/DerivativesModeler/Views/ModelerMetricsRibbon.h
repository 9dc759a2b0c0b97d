#pragma once

#include <QWidget>

class ConsoleMetricTile;
class NativeModelerViewModel;

// The row of five metric tiles over every stage of the modeler: entry, maximum profit and loss,
// breakevens and net Greeks of scenario A, in the unit the toolbar's picker shows.
class ModelerMetricsRibbon : public QWidget
{
    Q_OBJECT

public:
    explicit ModelerMetricsRibbon(NativeModelerViewModel& viewModel, QWidget* parent = nullptr);

private:
    void showMetrics();

    NativeModelerViewModel& m_viewModel;
    ConsoleMetricTile* m_entry;
    ConsoleMetricTile* m_maxProfit;
    ConsoleMetricTile* m_maxLoss;
    ConsoleMetricTile* m_breakeven;
    ConsoleMetricTile* m_netGreeks;
};
