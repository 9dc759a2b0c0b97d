#pragma once

#include "NimboLaboratory/Views/NimboChartKit.h"

class ConsoleTextLabel;
class NimboLabViewModel;

// The walk-forward evaluation at the selected horizon: coverage chips of the reference
// estimator (the one whose forecasts are behind the interval shown, named under the header),
// nominal against raw and calibrated coverage bars, the latest 80 origins of the 21-session
// Student-t GARCH trace against their 90 % band (named whenever the chips are another's), and the
// ranking table.
class NimboCalibrationReliabilityView : public NimboChartCard
{
    Q_OBJECT

public:
    explicit NimboCalibrationReliabilityView(NimboLabViewModel& viewModel,
                                             QWidget* parent = nullptr);

    static Chart makeCoverageChart(const NimboLabViewModel& viewModel);
    static Chart makeOriginTimeline(const NimboLabViewModel& viewModel);
    NimboChartView* originTimeline() const { return m_timeline; }
    QString originTimelineTitle() const;
    // Whose record the origin timeline plots; empty while the chips are that record.
    QString originTimelineSource() const;
    // The rows the ranking table shows.
    QList<NimboLabChartData::RankingRow> rankingRows() const;

private:
    // The header, the coverage chart and the table: the selected horizon's evaluation.
    void refreshEvaluation();
    // The 21-session origin timeline and its title.
    void refreshTimeline();

    NimboLabViewModel& m_viewModel;
    // Whose walk-forward record the chips and the bars show.
    ConsoleTextLabel* m_reference;
    NimboChartView* m_coverage;
    NimboChartView* m_timeline;
    ConsoleTextLabel* m_timelineTitle;
    ConsoleTextLabel* m_timelineSource;
    QWidget* m_table;
};
