/*
 * Lays out the inputs of scenario A and keeps them in step with the view model. User entries
 * travel to the view model through signals and commit callbacks; the view model's change signals
 * come back to the show methods, which write its values into the widgets. The build methods set
 * the member pointers that the show methods use without null checks, so all cards must be built
 * before the first show call. The two navigation buttons prepare the next stage's state and then
 * switch the tab.
 */
#include "DerivativesModeler/Views/ModelerScenarioSetupStage.h"

#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "DerivativesModeler/Views/ModelerParameterField.h"
#include "DerivativesModeler/Views/ModelerPresetRow.h"
#include "DerivativesModeler/Views/ModelerStrategyPicker.h"
#include "Design/ConsoleAdaptiveGridLayout.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"
#include "Platform/NumberFormat.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used both between the two columns and between the cards stacked in the right one, so the gaps
// match.
constexpr int columnSpacing = 18;
constexpr int presetColumnMinimumWidth = 310;
constexpr int presetColumnMaximumWidth = 390;
constexpr int presetSpacing = 8;
constexpr int rowSpacing = 10;
constexpr int parametersSpacing = 14;
constexpr int strategyRowSpacing = 12;
constexpr int strategyPickerMaximumWidth = 320;
constexpr int parameterColumnMinimumWidth = 210;
constexpr int parameterGridSpacing = 14;
// The most strikes any strategy takes (the iron condor's four).
constexpr int strikeFieldCount = 4;

using Kind = ModelerParameterField::Kind;

} // namespace

// Keeps a reference to the view model, not a copy, so the view model must outlive the stage. The
// order is build, connect, then show.
ModelerScenarioSetupStage::ModelerScenarioSetupStage(NativeModelerViewModel& viewModel,
                                                     QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("scenarioSetupStage"));
    auto* presetColumn = buildPresetCard();
    presetColumn->setMinimumWidth(presetColumnMinimumWidth);
    presetColumn->setMaximumWidth(presetColumnMaximumWidth);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->setSpacing(columnSpacing);
    rightColumn->addWidget(buildPromptCard());
    rightColumn->addWidget(buildParametersCard());
    // Takes up the spare height, so the two cards stay together at the top of the column.
    rightColumn->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(columnSpacing);
    // Equal shares: the presets take half the row within their 310 to 390 points, so a narrow
    // window narrows them before it squeezes the inputs.
    row->addWidget(presetColumn, 1, Qt::AlignTop);
    row->addLayout(rightColumn, 1);

    connect(&m_viewModel, &NativeModelerViewModel::inputsChanged, this,
            &ModelerScenarioSetupStage::showInputs);
    connect(&m_viewModel, &NativeModelerViewModel::promptInputChanged, this,
            &ModelerScenarioSetupStage::showPrompt);
    connect(&m_viewModel, &NativeModelerViewModel::isLoadingChanged, this,
            &ModelerScenarioSetupStage::showLoading);
    connect(&m_viewModel, &NativeModelerViewModel::selectedPresetTitleChanged, this,
            &ModelerScenarioSetupStage::showSelectedPreset);
    connect(&m_viewModel, &NativeModelerViewModel::spotAwaitsEntryChanged, this,
            &ModelerScenarioSetupStage::askForSpot);
    // The signals report only later changes, so the present state is shown once by hand.
    // askForSpot is left out because the stage is not visible during construction and the call
    // would do nothing; showEvent makes it instead.
    showInputs();
    showPrompt();
    showLoading();
    showSelectedPreset();
}

// Makes one row per preset in the catalogue's order and keeps the rows in m_presetRows, where
// showSelectedPreset finds them again.
QWidget* ModelerScenarioSetupStage::buildPresetCard()
{
    const QList<ModelerPreset>& presets = ModelerPresets::all();
    auto* card = new ConsolePanelCard(
        QStringLiteral("Strategy Presets"), QStringLiteral("Curated Derivatives Structures"),
        NumberFormat::fixed(double(presets.size()), 0) + QStringLiteral(" Presets"),
        ConsoleTheme::electricBlue(), this);
    card->setObjectName(QStringLiteral("strategyPresetsCard"));
    auto* list = new QVBoxLayout(card->contentArea());
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(presetSpacing);
    for (const ModelerPreset& preset : presets) {
        auto* row = new ModelerPresetRow(preset, card->contentArea());
        // The lambda holds its own copy of the preset, so a later click does not depend on the
        // loop's reference. The click only applies the preset; the row is marked when the view
        // model reports its selected title.
        connect(row, &QAbstractButton::clicked, this,
                [this, preset] { m_viewModel.applyPreset(preset); });
        list->addWidget(row);
        m_presetRows.append(row);
    }
    return card;
}

// Builds the prompt field and its button. The text is kept in the view model as it is typed, so
// submitPrompt has nothing to pass along.
QWidget* ModelerScenarioSetupStage::buildPromptCard()
{
    auto* card =
        new ConsolePanelCard(QStringLiteral("Question-Driven Scenario Interpreter"),
                             QStringLiteral("Natural Language to Deterministic Parameters"),
                             QString(), ConsoleTheme::electricBlue(), this);
    card->setObjectName(QStringLiteral("promptInterpreterCard"));
    QWidget* content = card->contentArea();

    m_prompt = new QLineEdit(content);
    m_prompt->setObjectName(QStringLiteral("modelerPromptField"));
    m_prompt->setAccessibleName(QStringLiteral("Scenario prompt"));
    m_prompt->setPlaceholderText(QStringLiteral(
        "Describe an option strategy (e.g. '45-day NVDA 140/150 bull call spread at 38% IV')"));
    m_prompt->setFont(ConsoleFont::body());
    m_parseButton = new ConsoleProminentButton(QStringLiteral("Parse Scenario"),
                                               ConsoleTheme::electricBlue(), content);
    m_parseButton->setObjectName(QStringLiteral("parseScenarioButton"));
    ConsoleFocus::setRole(*m_parseButton, ConsoleFocus::ControlRole::sends);
    m_parseButton->setFont(ConsoleFont::control());
    m_parseButton->setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    row->addWidget(m_prompt, 1, Qt::AlignVCenter);
    row->addWidget(m_parseButton, 0, Qt::AlignVCenter);

    // textEdited reports the user's edits but not setText, so a prompt written by showPrompt is
    // not sent back to the view model as if it had been typed.
    connect(m_prompt, &QLineEdit::textEdited, &m_viewModel,
            [this](const QString& text) { m_viewModel.setPromptInput(text); });
    connect(m_prompt, &QLineEdit::returnPressed, this, &ModelerScenarioSetupStage::submitPrompt);
    // A question longer than the field reads from its start once the user is done with it.
    connect(m_prompt, &QLineEdit::editingFinished, m_prompt, [this] {
        // Return also finishes editing, but leaves the focus in the field; the cursor then stays
        // where the user is working. Only a field that has lost the focus is turned back to its
        // start.
        if (!m_prompt->hasFocus())
            m_prompt->setCursorPosition(0);
    });
    connect(m_parseButton, &QAbstractButton::clicked, this,
            &ModelerScenarioSetupStage::submitPrompt);
    return card;
}

// Stacks the strategy picker, the parameter grid and the navigation buttons in one card. The
// picker and the fields are created here but filled by showInputs.
QWidget* ModelerScenarioSetupStage::buildParametersCard()
{
    auto* card =
        new ConsolePanelCard(QStringLiteral("Contract & Black-Scholes-Merton Parameters"),
                             QStringLiteral("European BSM \u00b7 signed carry"),
                             QStringLiteral("Live Local Math"), ConsoleTheme::signalCyan(), this);
    card->setObjectName(QStringLiteral("parametersCard"));
    QWidget* content = card->contentArea();

    auto* strategyLabel =
        new ConsoleTextLabel(QStringLiteral("Strategy Structure"), ConsoleFont::control(),
                             ConsoleTheme::secondaryInk(), content);
    strategyLabel->setMaximumLineCount(1);
    strategyLabel->setAllowsTruncation(false);
    m_strategyPicker = new ModelerStrategyPicker(content);
    m_strategyPicker->setObjectName(QStringLiteral("strategyPicker"));
    m_strategyPicker->setAccessibleName(QStringLiteral("Strategy"));
    m_strategyPicker->setMaximumWidth(strategyPickerMaximumWidth);
    m_strategyPicker->setFont(ConsoleFont::control());
    // strategyPicked comes only from a user's choice of another strategy, so showInputs can set
    // the picker without causing a second setStrategyKind call.
    connect(m_strategyPicker, &ModelerStrategyPicker::strategyPicked, &m_viewModel,
            &NativeModelerViewModel::setStrategyKind);

    auto* strategyRow = new QHBoxLayout;
    strategyRow->setSpacing(strategyRowSpacing);
    strategyRow->addWidget(strategyLabel, 0, Qt::AlignVCenter);
    strategyRow->addWidget(m_strategyPicker, 0, Qt::AlignVCenter);
    strategyRow->addStretch();

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(parametersSpacing);
    column->addLayout(strategyRow);
    column->addWidget(buildParameterGrid(content));
    column->addWidget(buildNavigationRow(content));
    return card;
}

// Creates the parameter fields and adds them to the grid one after the other. Each field gets a
// commit callback that hands the entered number to the matching edit operation of the view model
// and passes that operation's result back to the field.
QWidget* ModelerScenarioSetupStage::buildParameterGrid(QWidget* parent)
{
    auto* gridArea = new QWidget(parent);
    gridArea->setObjectName(QStringLiteral("scenarioParameterGrid"));
    auto* grid = new ConsoleAdaptiveGridLayout(parameterColumnMinimumWidth, parameterGridSpacing,
                                               parameterGridSpacing, gridArea);
    // The callbacks below outlive this method. Capturing this reference leads them to the view
    // model itself, not to a local object, while identifier and index are copied into the lambdas
    // that need them.
    NativeModelerViewModel& model = m_viewModel;
    // Handles what the fields have in common: creation, the place in the grid and the report of
    // text typed but not entered. The caller must still set a commit callback of the type that
    // fits the kind. The identifier also tells the view model which field has pending text, so two
    // fields must not share one.
    const auto addField = [&](const QString& label, Kind kind, const QString& identifier) {
        auto* field = new ModelerParameterField(label, kind, identifier, gridArea);
        grid->addWidget(field);
        // A figure typed and not yet entered is what the user sees of scenario A.
        connect(field, &ModelerParameterField::typedChangeChanged, &model,
                [&model, identifier](bool typed) {
                    model.setTypedTextPending(NativeModelerViewModel::Scenario::a, identifier,
                                              typed);
                });
        return field;
    };

    m_underlying = addField(QStringLiteral("Underlying Spot ($)"), Kind::decimal,
                            QStringLiteral("underlyingSpotField"));
    m_underlying->setDecimalCommit([&model](double entry) { return model.editUnderlying(entry); });
    // The four strike fields are made once, with empty labels, and then reused for every strategy;
    // showInputs labels and shows those in use. The index ties a field to its place in the strike
    // list: the third field has index 2 and commits through editStrike(2, entry).
    for (int index = 0; index < strikeFieldCount; ++index) {
        auto* strike = addField(QString(), Kind::decimal,
                                QStringLiteral("strikeField") + NumberFormat::fixed(index, 0));
        strike->setDecimalCommit(
            [&model, index](double entry) { return model.editStrike(index, entry); });
        m_strikes.append(strike);
    }
    m_dteDays = addField(QStringLiteral("Days to Expiration (DTE)"), Kind::integer,
                         QStringLiteral("daysToExpirationField"));
    m_dteDays->setIntegerCommit([&model](int entry) { return model.editDteDays(entry); });
    m_ivPct = addField(QStringLiteral("Implied Volatility (%)"), Kind::decimal,
                       QStringLiteral("impliedVolatilityField"));
    m_ivPct->setDecimalCommit([&model](double entry) { return model.editIvPct(entry); });
    m_ratePct = addField(QStringLiteral("Risk-Free Rate (%)"), Kind::decimal,
                         QStringLiteral("riskFreeRateField"));
    m_ratePct->setDecimalCommit([&model](double entry) { return model.editRatePct(entry); });
    m_dividendPct = addField(QStringLiteral("Dividend Yield (%)"), Kind::decimal,
                             QStringLiteral("dividendYieldField"));
    m_dividendPct->setDecimalCommit(
        [&model](double entry) { return model.editDividendPct(entry); });
    return gridArea;
}

// Builds the two buttons that lead to the other stages. Both handlers go through the view model's
// selected tab, so this stage needs no knowledge of the other stages' widgets.
QWidget* ModelerScenarioSetupStage::buildNavigationRow(QWidget* parent)
{
    auto* rowArea = new QWidget(parent);
    auto* inspect = new ConsoleProminentButton(QStringLiteral("Inspect 3D Surface & Payoff"),
                                               ConsoleTheme::electricBlue(), rowArea);
    inspect->setObjectName(QStringLiteral("inspectSurfaceButton"));
    inspect->setText(QStringLiteral("Inspect 3D Surface && Payoff")); // "&&" shows one ampersand
    inspect->setFont(ConsoleFont::control());
    inspect->setCursor(Qt::PointingHandCursor);
    auto* compare = new QPushButton(QStringLiteral("Compare Scenario A vs B"), rowArea);
    compare->setObjectName(QStringLiteral("compareScenariosButton"));
    compare->setFont(ConsoleFont::control());
    compare->setCursor(Qt::PointingHandCursor);
    // As tall as the prominent button beside it.
    compare->setMinimumHeight(inspect->sizeHint().height());

    // A narrow window puts the second button below the first rather than cutting the card.
    auto* row = new ConsoleWrappingRowLayout(rowSpacing, rowSpacing, rowArea);
    row->addWidget(inspect);
    row->addWidget(compare);

    connect(inspect, &QAbstractButton::clicked, this, &ModelerScenarioSetupStage::inspectSurface);
    connect(compare, &QAbstractButton::clicked, this, &ModelerScenarioSetupStage::compareScenarios);
    return rowArea;
}

// askForSpot drops a request that arrives while the stage is hidden, so the question is put again
// on each show. A widget already counts as visible when its show event arrives, so the visibility
// test lets this call through.
void ModelerScenarioSetupStage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    askForSpot();
}

// Runs on each change of the waiting state and on each show. A change to not waiting ends at the
// first test, and a hidden stage ends at the second, so the focus is not moved to a field the user
// cannot see.
void ModelerScenarioSetupStage::askForSpot()
{
    if (!m_viewModel.spotAwaitsEntry() || !isVisible())
        return;
    // The price that stands in for the spot is selected, so what the user types replaces it.
    m_underlying->input()->setFocus(Qt::OtherFocusReason);
    m_underlying->input()->selectAll();
}

// Return in the prompt field and a click on the button both arrive here.
void ModelerScenarioSetupStage::submitPrompt()
{
    // The view model trims the prompt, ignores a blank one and reports through the banners.
    m_viewModel.interpretPromptWithServer();
}

// The slice is reset before the tab changes, so the surface stage does not come up on the slice
// left from an earlier visit.
void ModelerScenarioSetupStage::inspectSurface()
{
    m_viewModel.resetSliceToSpot();
    m_viewModel.setSelectedTab(ModelerWorkspaceTab::surface);
}

// The comparison default is synced from scenario A before the tab changes, so the comparison stage
// comes up after the sync and not ahead of it.
void ModelerScenarioSetupStage::compareScenarios()
{
    m_viewModel.syncComparisonDefaultFromA();
    m_viewModel.setSelectedTab(ModelerWorkspaceTab::compare);
}

// Writes scenario A into the picker and the fields, once at the start and again on each
// inputsChanged. That signal does not say which input changed, so all of them are written.
void ModelerScenarioSetupStage::showInputs()
{
    const ModelerInputs& a = m_viewModel.inputs();
    m_strategyPicker->showStrategy(a.kind);
    m_underlying->setValue(a.underlying);
    const QStringList strikeLabels = ModelerStrategies::strikeLabels(a.kind);
    // The loop runs over the fields, not the labels. With two labels, fields 0 and 1 are labelled
    // and shown while 2 and 3 are hidden. A strategy with more labels than strikeFieldCount would
    // have no field for the rest, so that constant has to grow with the catalogue. If only one
    // strike is held for two labels, field 1 shows the spot.
    for (int index = 0; index < m_strikes.size(); ++index) {
        ModelerParameterField* field = m_strikes.at(index);
        const bool used = index < strikeLabels.size();
        field->setVisible(used);
        if (!used)
            continue;
        field->setLabel(strikeLabels.at(index));
        // A strike the list does not hold yet reads as the spot, which an edit appends.
        field->setValue(index < a.strikes.size() ? a.strikes.at(index) : a.underlying);
    }
    m_dteDays->setValue(a.dteDays);
    m_ivPct->setValue(a.ivPct);
    m_ratePct->setValue(a.ratePct);
    m_dividendPct->setValue(a.dividendPct);
}

// Copies the view model's prompt into the field when the two differ.
void ModelerScenarioSetupStage::showPrompt()
{
    // Text the user has just typed is already in the field when the view model reports it. Setting
    // it again would send the cursor to the end in the middle of an edit and clear the undo
    // history.
    if (m_prompt->text() == m_viewModel.promptInput())
        return;
    // Keeps the field's signals quiet until the method returns, so neither the new text nor the
    // cursor move below is announced as a change.
    const QSignalBlocker blocker(m_prompt);
    m_prompt->setText(m_viewModel.promptInput());
    // A question handed over (from a preset, the assistant or a snapshot) shows its start: the
    // field would otherwise show its end, which at a narrow window reads as a fragment.
    if (!m_prompt->hasFocus())
        m_prompt->setCursorPosition(0);
}

// The flag passed on means enabled, hence the negation: loading true gives false and the parse
// button is off until loading ends.
void ModelerScenarioSetupStage::showLoading()
{
    ConsoleFocus::setEnabledWhileBusy(*m_parseButton, !m_viewModel.isLoading());
}

// Marks the row of the loaded preset and clears the others. With no preset loaded the optional is
// empty and every row is cleared. Rows are matched by title, so two presets with the same title
// would both be marked.
void ModelerScenarioSetupStage::showSelectedPreset()
{
    const std::optional<QString>& selected = m_viewModel.selectedPresetTitle();
    // The const view keeps the loop from detaching, and so copying, the shared Qt list.
    for (ModelerPresetRow* row : std::as_const(m_presetRows))
        row->setSelected(selected && *selected == row->objectName());
}
