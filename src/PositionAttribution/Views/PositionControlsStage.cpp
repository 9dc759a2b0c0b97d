/*
 * Lays out presets on the left and the engine and shock panels on the right, then keeps them in
 * step with the view model. The panels are built once and must exist before the show methods run,
 * since those write through the pointers the builders set. User input goes to the view model,
 * whose change signals bring the current values back through the show methods. Preset rows are the
 * exception to building once: they are made anew when the presets change. A file import runs as a
 * coroutine that does not depend on the stage.
 */
#include "PositionAttribution/Views/PositionControlsStage.h"

#include "Design/ConsoleBorderlessButton.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePresetRow.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Platform/FileImport.h"
#include "PositionAttribution/PositionSheetInput.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionShockSlider.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int columnSpacing = 18;
// The right column stays between these two widths; the presets column has the stretch and takes
// what is left.
constexpr int rightColumnMinimumWidth = 320;
constexpr int rightColumnMaximumWidth = 440;
constexpr int presetRowInset = 12;

ConsolePanelCard* panel(const QString& title, const QString& eyebrow, QWidget* parent)
{
    return new ConsolePanelCard(title, eyebrow, QString(), ConsoleTheme::signalCyan(), parent);
}

// The import runs to its end even when the stage is rebuilt meanwhile; it touches only what it
// holds.
QCoro::Task<> importChosenFile(QPointer<PositionWorkspaceViewModel> viewModel,
                               std::shared_ptr<FilePanelPresenter> filePanels)
{
    // The coroutine takes its arguments by value because they must outlive the caller: the wait
    // for the user's choice can last longer than the click handler, and even the stage, that
    // started it.
    const std::optional<FileImport::Result> file = co_await FileImport::readWithOpenPanel(
        std::move(filePanels), QStringLiteral("JSON (*.json)"));
    // Has to follow the wait, since the QPointer turns null if the view model is destroyed in the
    // meantime. No file and no view model both end the import without a message.
    if (!file || !viewModel)
        co_return;
    if (file->failure) {
        // The file's name and what was wrong with it follow the laboratory's own sentence.
        viewModel->setErrorMessage(QStringLiteral("Could not read selected file. ") +
                                   *file->failure);
        co_return;
    }
    // The pointer was checked before this second wait and is not used after it, so no further
    // check is needed here.
    co_await viewModel->importJSONData(file->bytes, file->fileName);
}

} // namespace

PositionControlsStage::PositionControlsStage(PositionWorkspaceViewModel& viewModel,
                                             std::shared_ptr<FilePanelPresenter> filePanels,
                                             QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_filePanels(std::move(filePanels))
{
    setObjectName(QStringLiteral("controlsStage"));
    auto* right = new QWidget(this);
    right->setMinimumWidth(rightColumnMinimumWidth);
    right->setMaximumWidth(rightColumnMaximumWidth);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(columnSpacing);
    rightColumn->addWidget(buildEnginePanel());
    rightColumn->addWidget(buildShocksPanel());
    // Takes up spare height below the two panels so that they keep to the top instead of spreading
    // apart.
    rightColumn->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(columnSpacing);
    row->addWidget(buildPresetsPanel(), 1, Qt::AlignTop);
    row->addWidget(right, 0, Qt::AlignTop);

    connect(&m_viewModel, &PositionWorkspaceViewModel::presetsChanged, this,
            &PositionControlsStage::showPresets);
    connect(&m_viewModel, &PositionWorkspaceViewModel::selectedPresetIdChanged, this,
            &PositionControlsStage::showSelectedPreset);
    connect(&m_viewModel, &PositionWorkspaceViewModel::requestChanged, this,
            &PositionControlsStage::showEngine);
    // One slot serves the four signals, so a change to any one value writes all four sliders again
    // from the view model.
    for (auto signal : {&PositionWorkspaceViewModel::spotShockPctChanged,
                        &PositionWorkspaceViewModel::volShiftPtsChanged,
                        &PositionWorkspaceViewModel::elapsedDaysChanged,
                        &PositionWorkspaceViewModel::rateShiftBpsChanged})
        connect(&m_viewModel, signal, this, &PositionControlsStage::showShocks);
    // The signals tell of later changes only, so the state the view model already holds is shown
    // here once. Without these calls a stage made after the presets were loaded would have an
    // empty list.
    showPresets();
    showEngine();
    showShocks();
}

QWidget* PositionControlsStage::buildPresetsPanel()
{
    auto* card = panel(QStringLiteral("Research Presets"),
                       QStringLiteral("Canonical Multi-Checkpoint Positions"), this);
    card->setObjectName(QStringLiteral("researchPresetsPanel"));
    // The left column is read first, though its rows are made after the column beside it.
    ConsoleFocus::setReadFirst(*card);
    // Left empty here: showPresets adds the rows and finds their parent through this layout, so it
    // must stay installed on the content area.
    m_presetList = new QVBoxLayout(card->contentArea());
    m_presetList->setContentsMargins(0, 0, 0, 0);
    m_presetList->setSpacing(8);
    return card;
}

QWidget* PositionControlsStage::buildEnginePanel()
{
    auto* card = panel(QStringLiteral("Pricing Engine"), QStringLiteral("Valuation Kernel"), this);
    card->setObjectName(QStringLiteral("pricingEnginePanel"));
    m_engine = new QComboBox(card->contentArea());
    m_engine->setObjectName(QStringLiteral("pricingEnginePicker"));
    ConsoleFocus::setRole(*m_engine, ConsoleFocus::ControlRole::sends);
    m_engine->setAccessibleName(QStringLiteral("Engine"));
    // The engine's number travels with the item as data, so both directions look it up by value
    // and the order of the list carries no meaning.
    for (AttributionPricingEngine engine : AttributionPricingEngines::allCases())
        m_engine->addItem(AttributionPricingEngines::title(engine), int(engine));
    auto* column = new QVBoxLayout(card->contentArea());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_engine);
    // QComboBox sends activated for a user's choice and not for setCurrentIndex, so showing the
    // view model's engine does not set it again. Choosing the entry already shown does send it.
    connect(m_engine, &QComboBox::activated, this, [this](int index) {
        m_viewModel.setPricingEngine(AttributionPricingEngine(m_engine->itemData(index).toInt()));
    });
    return card;
}

QWidget* PositionControlsStage::buildShocksPanel()
{
    auto* card = panel(QStringLiteral("Sensitivity Shock Controls"),
                       QStringLiteral("Interactive Counterfactual Shocks"), this);
    card->setObjectName(QStringLiteral("shockControlsPanel"));
    QWidget* content = card->contentArea();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* reset = new ConsoleBorderlessButton(QStringLiteral("Reset Shocks"),
                                              ConsoleFont::control(), content);
    reset->setObjectName(QStringLiteral("resetShocksButton"));
    // Shocks back at rest are analysed anew.
    ConsoleFocus::setRole(*reset, ConsoleFocus::ControlRole::sends);
    // The sliders are not moved here; they return to rest when the view model announces its
    // changed values and showShocks reads them.
    connect(reset, &QAbstractButton::clicked, &m_viewModel,
            &PositionWorkspaceViewModel::resetShocks);
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    resetRow->addWidget(reset);
    column->addLayout(resetRow);

    // The numbers are lowest value, highest value and step: -25 to 25 by 0.5 gives 101 positions,
    // and the rate's -200 to 200 by 25 gives 17. Elapsed time starts at 0, so it cannot run
    // backwards. The function passed after them words the value for display.
    m_spot = new PositionShockSlider(QStringLiteral("Spot Shock"), -25, 25, 0.5,
                                     PositionSheetInput::spotShockText, content);
    m_spot->setObjectName(QStringLiteral("spotShockSlider"));
    m_volatility = new PositionShockSlider(QStringLiteral("Volatility Shift"), -25, 25, 0.5,
                                           PositionSheetInput::volShiftText, content);
    m_volatility->setObjectName(QStringLiteral("volShiftSlider"));
    m_elapsed = new PositionShockSlider(QStringLiteral("Elapsed Time"), 0, 45, 1,
                                        PositionSheetInput::elapsedDaysText, content);
    m_elapsed->setObjectName(QStringLiteral("elapsedDaysSlider"));
    m_rate = new PositionShockSlider(QStringLiteral("Interest Rate"), -200, 200, 25,
                                     PositionSheetInput::rateShiftText, content);
    m_rate->setObjectName(QStringLiteral("rateShiftSlider"));
    // Pairs each slider with the setter for its value. All four setters have the same type, so the
    // compiler would not notice two of them swapped.
    const std::pair<PositionShockSlider*, void (PositionWorkspaceViewModel::*)(double)> sliders[] =
        {{m_spot, &PositionWorkspaceViewModel::setSpotShockPct},
         {m_volatility, &PositionWorkspaceViewModel::setVolShiftPts},
         {m_elapsed, &PositionWorkspaceViewModel::setElapsedDays},
         {m_rate, &PositionWorkspaceViewModel::setRateShiftBps}};
    for (const auto& [slider, setter] : sliders) {
        column->addWidget(slider);
        // Its value is sent: the keys walk it and the value rested on goes.
        ConsoleFocus::setRole(*slider->slider(), ConsoleFocus::ControlRole::sends);
        // The stage is the context: its sliders stop reaching the view model once it is gone.
        connect(slider, &PositionShockSlider::edited, this,
                [viewModel = &m_viewModel, setter = setter](double value) {
                    (viewModel->*setter)(value);
                });
        // The refresh is tied to the end of an edit and not to its steps: values passed on the way
        // reach the setter above, but ask for no refresh from here.
        connect(slider, &PositionShockSlider::editingFinished, &m_viewModel,
                &PositionWorkspaceViewModel::scheduleScenarioRefresh);
    }
    column->addWidget(new ConsoleRule(content));

    auto* import =
        new QPushButton(ConsoleSymbol::tintedIcon(QStringLiteral("square.and.arrow.down"),
                                                  ConsoleTheme::primaryInk()),
                        QStringLiteral("Import JSON\u2026"), content);
    import->setObjectName(QStringLiteral("importJSONButton"));
    import->setFont(ConsoleFont::control());
    auto* recompute = new ConsoleProminentButton(QStringLiteral("Recompute"),
                                                 ConsoleTheme::electricBlue(), content);
    recompute->setObjectName(QStringLiteral("recomputeButton"));
    ConsoleFocus::setRole(*recompute, ConsoleFocus::ControlRole::sends);
    recompute->setSymbolName(QStringLiteral("arrow.triangle.2.circlepath"));
    recompute->setFont(ConsoleFont::control());
    // The two buttons have different types, and a braced list in a loop needs one common type,
    // hence the cast. Both are given the same sizing, and with the equal stretches below they
    // share the row's width evenly.
    for (QPushButton* button : {import, static_cast<QPushButton*>(recompute)}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(import, 1);
    buttons->addWidget(recompute, 1);
    column->addLayout(buttons);
    connect(import, &QAbstractButton::clicked, this, &PositionControlsStage::importWithOpenPanel);
    connect(recompute, &QAbstractButton::clicked, &m_viewModel,
            [this] { m_viewModel.evaluatePosition(); });
    return card;
}

void PositionControlsStage::showPresets()
{
    // Deleting a row also takes it out of the layout. The list of pointers must be cleared
    // straight after, because showSelectedPreset walks it and would otherwise reach deleted rows.
    for (ConsolePresetRow* row : std::as_const(m_presetRows))
        delete row;
    m_presetRows.clear();
    for (const PresetExhibit& preset : m_viewModel.presets()) {
        auto* row = new ConsolePresetRow(preset.title, preset.subtitle, presetRowInset, 1,
                                         m_presetList->parentWidget());
        row->setObjectName(QStringLiteral("preset_") + preset.presetId);
        ConsoleFocus::setRole(*row, ConsoleFocus::ControlRole::sends);
        // Copied for the handler, which runs long after the loop's reference to the preset has
        // ended.
        const QString id = preset.presetId;
        connect(row, &QAbstractButton::clicked, &m_viewModel,
                [this, id] { m_viewModel.selectPreset(id); });
        m_presetList->addWidget(row);
        m_presetRows.append(row);
    }
    // The mark went with the old rows, so it is set again on the new ones even though the selected
    // preset itself has not changed.
    showSelectedPreset();
}

// Finds the row by its object name, so the prefix must stay the same as in showPresets: a selected
// id of "abc" marks the row named "preset_abc". With no selection, or an id that has no row, every
// row ends up unmarked.
void PositionControlsStage::showSelectedPreset()
{
    const std::optional<QString>& selected = m_viewModel.selectedPresetId();
    for (ConsolePresetRow* row : std::as_const(m_presetRows))
        row->setSelected(selected && row->objectName() == QStringLiteral("preset_") + *selected);
}

void PositionControlsStage::showEngine()
{
    // Keeps the picker quiet while code moves it, so that listeners to its index do not take this
    // for a choice by the user.
    const QSignalBlocker blocker(m_engine);
    // findData gives -1 for an engine that is not in the list, and the picker then shows no entry
    // rather than a wrong one.
    m_engine->setCurrentIndex(m_engine->findData(int(m_viewModel.request().pricingEngine)));
}

// Runs after a slider's own edit as well as after a reset or any other change, so the sliders come
// to rest on what the view model holds, even where that differs from what was dragged to.
void PositionControlsStage::showShocks()
{
    m_spot->setValue(m_viewModel.spotShockPct());
    m_volatility->setValue(m_viewModel.volShiftPts());
    m_elapsed->setValue(m_viewModel.elapsedDays());
    m_rate->setValue(m_viewModel.rateShiftBps());
}

void PositionControlsStage::importWithOpenPanel()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its handle. The weak pointer and the shared panel presenter are what let it outlast
    // this stage.
    importChosenFile(QPointer<PositionWorkspaceViewModel>(&m_viewModel), m_filePanels);
}
