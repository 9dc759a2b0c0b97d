#pragma once

#include <QList>
#include <QWidget>
#include <memory>

class FilePanelPresenter;
class ConsolePresetRow;
class PositionShockSlider;
class PositionWorkspaceViewModel;
class QComboBox;
class QVBoxLayout;

// The "Presets & Shocks" stage: the exhibits to apply, the pricing engine, the four scenario
// shocks with their reset, the import of a research record and the recompute button. Pickers
// and sliders act on the user's signals only; what the view model publishes moves them under a
// signal blocker.
class PositionControlsStage : public QWidget
{
    Q_OBJECT

public:
    PositionControlsStage(PositionWorkspaceViewModel& viewModel,
                          std::shared_ptr<FilePanelPresenter> filePanels,
                          QWidget* parent = nullptr);

private:
    QWidget* buildPresetsPanel();
    QWidget* buildEnginePanel();
    QWidget* buildShocksPanel();
    void showPresets();
    void showSelectedPreset();
    void showEngine();
    void showShocks();
    void importWithOpenPanel();

    PositionWorkspaceViewModel& m_viewModel;
    std::shared_ptr<FilePanelPresenter> m_filePanels;
    QVBoxLayout* m_presetList = nullptr;
    QList<ConsolePresetRow*> m_presetRows;
    QComboBox* m_engine = nullptr;
    PositionShockSlider* m_spot = nullptr;
    PositionShockSlider* m_volatility = nullptr;
    PositionShockSlider* m_elapsed = nullptr;
    PositionShockSlider* m_rate = nullptr;
};
