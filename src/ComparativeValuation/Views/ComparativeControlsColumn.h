#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>
#include <utility>

class ComparativeNumberField;
class ConsoleFieldMessage;
class ConsolePresetRow;
class ComparativeValuationViewModel;
class ConsoleProminentButton;
class ConsoleSegmentedTabStrip;
class ConsoleTextLabel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The "Parameters & Presets" column: the service target and custom base URL, the catalogue's
// presets, the contract and spot inputs, the dividend assumptions (a yield or cash rows), the
// lattice and mesh sizes, the optional studies, and the run and exhibit buttons. Every control
// writes straight into the view model and follows it back; nothing is validated here.
class ComparativeControlsColumn : public QWidget
{
    Q_OBJECT

public:
    explicit ComparativeControlsColumn(ComparativeValuationViewModel& viewModel,
                                       QWidget* parent = nullptr);

    // The form's run ("Run Comparative Valuation", also Ctrl+Return on this column): what was
    // typed into a field and not yet entered counts, and the column stays on screen for the
    // outcome.
    void run();

    // The entry the form's refusal of a run concerns (a field, or the add-row button of an empty
    // cash schedule), and the line beside it that says why; none without a refusal.
    QWidget* refusedEntry() const;
    QWidget* refusalLine() const;

private:
    // One cash dividend row of the editor: it lives as long as its dividend does, so a refusal on
    // show in one of its fields stays while other rows come and go.
    struct CashRow
    {
        QUuid id;
        QWidget* line = nullptr;
        ComparativeNumberField* day = nullptr;
        ComparativeNumberField* amount = nullptr;
        ConsoleFieldMessage* dayMessage = nullptr;
        ConsoleFieldMessage* amountMessage = nullptr;
        QPushButton* remove = nullptr;
    };

    QWidget* buildBackendPanel(QWidget* parent);
    QWidget* buildContractPanel(QWidget* parent);
    QWidget* buildDividendPanel(QWidget* parent);
    QWidget* numberRow(const QString& label, ComparativeNumberField* field, QWidget* parent);

    void rebuildPresets();
    void showSelectedPreset();
    void showServerTarget();
    void showCustomBaseURL();
    void showInputMode();
    void showSymbol();
    void showOptionType();
    void showExerciseStyle();
    void showNumbers();
    void showDividendTreatment();
    void showCashDividends();
    CashRow buildCashRow(const QUuid& id);
    // Names the row's widgets after its place in the list and puts it there, in the layout and
    // in the order Tab follows.
    void placeCashRows();
    void showToggles();
    void showLoading();
    void showScenario();
    // Says the form's refusal of a run beside the entry it concerns.
    void showFormRefusal();
    // The entry a refusal concerns and its message line.
    std::pair<QWidget*, ConsoleFieldMessage*> refusalPlace() const;

    ComparativeValuationViewModel& m_viewModel;
    QWidget* m_presetsSlot = nullptr;
    QVBoxLayout* m_presetsLayout = nullptr;
    QWidget* m_presetsPanel = nullptr;
    QList<ConsolePresetRow*> m_presetRows;
    QList<QString> m_presetIds;

    QComboBox* m_serverTarget = nullptr;
    QLineEdit* m_customBaseURL = nullptr;
    ConsoleSegmentedTabStrip* m_inputMode = nullptr;
    QLineEdit* m_symbol = nullptr;
    ConsoleFieldMessage* m_symbolMessage = nullptr;
    ConsoleSegmentedTabStrip* m_optionType = nullptr;
    ConsoleSegmentedTabStrip* m_exerciseStyle = nullptr;
    QWidget* m_spotRow = nullptr;
    ConsoleTextLabel* m_spotSentence = nullptr;
    ComparativeNumberField* m_spot = nullptr;
    ComparativeNumberField* m_strike = nullptr;
    ComparativeNumberField* m_horizon = nullptr;
    ComparativeNumberField* m_volatility = nullptr;
    ComparativeNumberField* m_rate = nullptr;
    ConsoleSegmentedTabStrip* m_treatment = nullptr;
    QWidget* m_yieldRow = nullptr;
    ComparativeNumberField* m_yield = nullptr;
    QWidget* m_cashEditor = nullptr;
    QVBoxLayout* m_cashRows = nullptr;
    QList<CashRow> m_cashRowWidgets;
    QPushButton* m_addCashRow = nullptr;
    ConsoleFieldMessage* m_cashScheduleMessage = nullptr;
    ComparativeNumberField* m_crrSteps = nullptr;
    ComparativeNumberField* m_fdMesh = nullptr;
    QCheckBox* m_counterfactual = nullptr;
    QCheckBox* m_convergenceSurface = nullptr;
    QCheckBox* m_legacyAudit = nullptr;
    ConsoleProminentButton* m_runButton = nullptr;
    QProgressBar* m_runIndicator = nullptr;
};
