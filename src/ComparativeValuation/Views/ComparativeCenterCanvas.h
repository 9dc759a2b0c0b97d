#pragma once

#include "ComparativeValuation/ComparativeChartTabs.h"

#include <QWidget>

class ComparativeValuationViewModel;
class ConsolePanelCard;
class ConsoleSegmentedTabStrip;
class QVBoxLayout;
struct ComparativeValuationArtifactDTO;
struct ComparativeValuationResultDTO;

// The "Valuation & Charts" column: the provenance banner (what kind of number is shown), one
// card per engine of the valuation on display, and the chart panel with its four tabs. Without
// a valuation it shows the banner and an empty-state message. It is rebuilt from the view model
// whenever the valuation on display or its offline flag changes; the chart tab is the screen's.
class ComparativeCenterCanvas : public QWidget
{
    Q_OBJECT

public:
    ComparativeCenterCanvas(ComparativeValuationViewModel& viewModel, ComparativeChartTab chartTab,
                            QWidget* parent = nullptr);

    ComparativeChartTab chartTab() const { return m_chartTab; }

signals:
    // The user chose a chart tab.
    void chartTabChosen(ComparativeChartTab tab);

private:
    void rebuild();
    QWidget* buildProvenanceBanner();
    QWidget* buildEmptyState();
    QWidget* buildEngineCards(const ComparativeValuationResultDTO& result);
    QWidget* buildChartPanel(const ComparativeValuationArtifactDTO& artifact);
    QWidget* buildChart(const ComparativeValuationArtifactDTO& artifact, QWidget* parent);
    void onChartTabActivated(const QString& id);

    ComparativeValuationViewModel& m_viewModel;
    ComparativeChartTab m_chartTab;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    ConsolePanelCard* m_chartPanel = nullptr;
    QVBoxLayout* m_chartArea = nullptr;
    QWidget* m_chart = nullptr;
};
