#pragma once

#include <QWidget>

class ConsoleMetricTile;
class ConsolePanelCard;
class ConsoleProminentButton;
class ModelerGreeksTable;
class ModelerParameterField;
class NativeModelerViewModel;

// The modeler's third stage: scenario B's inputs with the attribution of the change of value
// from A to B in five Greek terms (local, or from the service on request), then scenario A's
// full Greeks per share and per contract.
class ModelerComparisonStage : public QWidget
{
    Q_OBJECT

public:
    explicit ModelerComparisonStage(NativeModelerViewModel& viewModel, QWidget* parent = nullptr);

private:
    QWidget* buildAttributionCard();
    QWidget* buildScenarioBGrid(QWidget* parent);
    QWidget* buildActionRow(QWidget* parent);
    QWidget* buildAttributionTiles(QWidget* parent);
    QWidget* buildGreeksCard();

    void runServerComparison();
    void showScenarioB();
    void showAttribution();
    void showGreeks();
    void showLoading();

    NativeModelerViewModel& m_viewModel;
    ConsolePanelCard* m_attributionCard = nullptr;
    ModelerParameterField* m_spot = nullptr;
    ModelerParameterField* m_dteDays = nullptr;
    ModelerParameterField* m_ivPct = nullptr;
    ModelerParameterField* m_ratePct = nullptr;
    ConsoleProminentButton* m_runButton = nullptr;
    // The divider and the tiles, shown while there is a report.
    QWidget* m_attributionResult = nullptr;
    ConsoleMetricTile* m_totalTile = nullptr;
    ConsoleMetricTile* m_deltaTile = nullptr;
    ConsoleMetricTile* m_gammaTile = nullptr;
    ConsoleMetricTile* m_vegaTile = nullptr;
    ConsoleMetricTile* m_thetaTile = nullptr;
    ConsoleMetricTile* m_rhoTile = nullptr;
    ModelerGreeksTable* m_greeksTable = nullptr;
};
