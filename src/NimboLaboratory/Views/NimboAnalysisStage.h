#pragma once

#include "Design/ConsoleScrollPage.h"

class ConsoleBannerBar;
class ConsoleMetricTile;
class ConsoleProminentButton;
class ConsoleSegmentedTabStrip;
class ConsoleTextLabel;
class NimboLabViewModel;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

// The laboratory's analysis section: the dataset and mode strip, the notice of where the
// analysis came from when the strip alone would mislead, the summary ribbon, and the stage tabs
// with the chart views of the chosen tab.
class NimboAnalysisStage : public ConsoleScrollPage
{
    Q_OBJECT

public:
    explicit NimboAnalysisStage(NimboLabViewModel& viewModel, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitStageTabs();
    void fitCaption();
    void onModeActivated(const QString& id);
    void onDatasetActivated(int index);
    void onTabActivated(const QString& id);
    void showControls();
    void showRibbon();
    void showLoading();
    void showNotice();
    void showChartSlot();

    NimboLabViewModel& m_viewModel;
    ConsoleSegmentedTabStrip* m_modePicker;
    QComboBox* m_datasetPicker;
    QWidget* m_symbolGroup;
    QLineEdit* m_symbolField;
    ConsoleProminentButton* m_analyzeButton;
    ConsoleTextLabel* m_caption;
    ConsoleBannerBar* m_notice;
    QList<ConsoleMetricTile*> m_tiles;
    ConsoleSegmentedTabStrip* m_tabs;
    QVBoxLayout* m_stageColumn;
    QWidget* m_chartSlot = nullptr;
    int m_fullTabsWidth = 0;
};
