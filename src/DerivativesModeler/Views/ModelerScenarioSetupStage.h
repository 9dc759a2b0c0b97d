#pragma once

#include <QList>
#include <QWidget>

class ConsoleProminentButton;
class ModelerParameterField;
class ModelerPresetRow;
class ModelerStrategyPicker;
class NativeModelerViewModel;
class QLineEdit;

// The modeler's first stage, where scenario A is set up: the curated presets at the left; at the
// right the prompt interpreter and the contract and Black-Scholes-Merton parameters, with the
// two buttons that lead on to the surface and the comparison stages. Every entry goes through
// the view model's edit operations, which hold the clamps and recompute the local attribution.
class ModelerScenarioSetupStage : public QWidget
{
    Q_OBJECT

public:
    explicit ModelerScenarioSetupStage(NativeModelerViewModel& viewModel,
                                       QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildPresetCard();
    QWidget* buildPromptCard();
    QWidget* buildParametersCard();
    QWidget* buildParameterGrid(QWidget* parent);
    QWidget* buildNavigationRow(QWidget* parent);

    void submitPrompt();
    void inspectSurface();
    void compareScenarios();
    // While the view model waits for a spot, the keyboard goes to the spot field.
    void askForSpot();

    void showInputs();
    void showPrompt();
    void showLoading();
    void showSelectedPreset();

    NativeModelerViewModel& m_viewModel;
    QList<ModelerPresetRow*> m_presetRows;
    QLineEdit* m_prompt = nullptr;
    ConsoleProminentButton* m_parseButton = nullptr;
    ModelerStrategyPicker* m_strategyPicker = nullptr;
    ModelerParameterField* m_underlying = nullptr;
    // One field per strike a strategy can have; those beyond the strategy's count are hidden.
    QList<ModelerParameterField*> m_strikes;
    ModelerParameterField* m_dteDays = nullptr;
    ModelerParameterField* m_ivPct = nullptr;
    ModelerParameterField* m_ratePct = nullptr;
    ModelerParameterField* m_dividendPct = nullptr;
};
