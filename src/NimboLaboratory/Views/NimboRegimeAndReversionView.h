#pragma once

#include "NimboLaboratory/Views/NimboChartKit.h"

class ConsoleTextLabel;
class NimboLabViewModel;
class QVBoxLayout;

// The training-only regime: chips, the trailing 20-session volatility against the 252-session
// baseline with the elevated stretches shaded (named after its security when it is one of a
// panel's), the reference estimator's mean-reversion state and the 21-session QLIKE split by
// regime.
class NimboRegimeAndReversionView : public NimboChartCard
{
    Q_OBJECT

public:
    explicit NimboRegimeAndReversionView(NimboLabViewModel& viewModel, QWidget* parent = nullptr);

    static Chart makeChart(const NimboLabViewModel& viewModel);
    NimboChartView* plot() const { return m_plot; }
    QStringList meanReversionTexts() const;
    QStringList regimeSplitTexts() const;

private:
    void refresh();
    static void fillLines(QVBoxLayout* column, const QStringList& lines,
                          const QList<std::pair<QFont, ConsoleColor>>& looks);

    NimboLabViewModel& m_viewModel;
    // Whose timeline the chart plots, when it is one security of a panel.
    ConsoleTextLabel* m_subject;
    NimboChartView* m_plot;
    QVBoxLayout* m_reversion;
    QVBoxLayout* m_split;
};
