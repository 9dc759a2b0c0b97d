#pragma once

#include "NimboLaboratory/Views/NimboChartKit.h"

class ConsoleTextLabel;
class NimboLabViewModel;

// The eligible estimators' point forecasts and 90 % whiskers at the selected horizon over the
// band the estimators span, the spread and gap-ratio chips, and the interpretation note.
class NimboCompetingEstimatorsView : public NimboChartCard
{
    Q_OBJECT

public:
    explicit NimboCompetingEstimatorsView(NimboLabViewModel& viewModel, QWidget* parent = nullptr);

    static Chart makeChart(const NimboLabViewModel& viewModel);
    NimboChartView* plot() const { return m_plot; }

private:
    void refresh();

    NimboLabViewModel& m_viewModel;
    NimboChartView* m_plot;
    QWidget* m_strip;
    ConsoleTextLabel* m_note;
};
