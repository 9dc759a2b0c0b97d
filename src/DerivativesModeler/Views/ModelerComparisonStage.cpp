/*
 * Builds the two cards of the comparison and keeps them in step with the view model: four input
 * fields, two buttons and six result tiles on the first, a table of Greeks on the second. An entry
 * travels from a field's commit callback into the view model, and the view model's change signals
 * call the show methods, which read its state afresh. The constructor builds the widgets first,
 * because the show methods dereference the pointers that the build methods fill in. A report may
 * be absent, and then the tiles are hidden and left as they were.
 */
#include "DerivativesModeler/Views/ModelerComparisonStage.h"

#include "DerivativesModeler/ModelerAttributionFigures.h"
#include "DerivativesModeler/ModelerGreekRowTexts.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "DerivativesModeler/Views/ModelerGreeksTable.h"
#include "DerivativesModeler/Views/ModelerMetricTiles.h"
#include "DerivativesModeler/Views/ModelerParameterField.h"
#include "Design/ConsoleAdaptiveGridLayout.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int cardSpacing = 18;
constexpr int contentSpacing = 14;
constexpr int gridSpacing = 12;
constexpr int scenarioBColumnMinimumWidth = 200;
constexpr int tileColumnMinimumWidth = 180;
constexpr int buttonSpacing = 10;

using Kind = ModelerParameterField::Kind;

// The texts start empty because showAttribution() writes them once there is a report. The primary
// ink given here stays on five of the tiles; only the total's tint is changed later, by gain or
// loss.
ConsoleMetricTile* addTile(ConsoleAdaptiveGridLayout& grid, const QString& identifier,
                           QWidget* parent)
{
    auto* tile =
        new ConsoleMetricTile(QString(), QString(), QString(), ConsoleTheme::primaryInk(), parent);
    tile->setObjectName(identifier);
    grid.addWidget(tile);
    return tile;
}

} // namespace

ModelerComparisonStage::ModelerComparisonStage(NativeModelerViewModel& viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("comparisonStage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardSpacing);
    column->addWidget(buildAttributionCard());
    column->addWidget(buildGreeksCard());
    column->addStretch(1);

    // Each signal is tied to the one show method that reads the state it announces, so a change of
    // the metrics does not touch the fields of scenario B.
    connect(&m_viewModel, &NativeModelerViewModel::comparisonInputsChanged, this,
            &ModelerComparisonStage::showScenarioB);
    connect(&m_viewModel, &NativeModelerViewModel::comparisonReportChanged, this,
            &ModelerComparisonStage::showAttribution);
    // The attribution figures are computed with the unit multiplier, so a switch of unit must redo
    // them even though the report itself is the same.
    connect(&m_viewModel, &NativeModelerViewModel::perContractChanged, this,
            &ModelerComparisonStage::showAttribution);
    // The table shows both units side by side, so it follows the metrics alone and needs no
    // connection to the unit switch.
    connect(&m_viewModel, &NativeModelerViewModel::metricsChanged, this,
            &ModelerComparisonStage::showGreeks);
    connect(&m_viewModel, &NativeModelerViewModel::isLoadingChanged, this,
            &ModelerComparisonStage::showLoading);
    // The signals tell only of later changes. These calls bring in what the view model holds
    // already, such as a report or a running request from before this stage was built.
    showScenarioB();
    showAttribution();
    showGreeks();
    showLoading();
}

// The card is kept in a member because showAttribution() changes its badge and the badge's tint
// with each report. The parts are stacked in the order of use: inputs, buttons, result.
QWidget* ModelerComparisonStage::buildAttributionCard()
{
    m_attributionCard = new ConsolePanelCard(
        QStringLiteral("Scenario A vs Scenario B (5-Greek Attribution)"),
        QStringLiteral("What-If Shock Decomposition"), QString(), ConsoleTheme::signalCyan(), this);
    m_attributionCard->setObjectName(QStringLiteral("attributionCard"));
    QWidget* content = m_attributionCard->contentArea();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(contentSpacing);
    column->addWidget(buildScenarioBGrid(content));
    column->addWidget(buildActionRow(content));
    column->addWidget(buildAttributionTiles(content));
    return m_attributionCard;
}

// Makes the four fields and gives each one a commit callback into the view model. The callback's
// return value is the reason for a refusal, or nothing when the entry was taken; the value that
// was kept comes back through showScenarioB().
QWidget* ModelerComparisonStage::buildScenarioBGrid(QWidget* parent)
{
    auto* gridArea = new QWidget(parent);
    auto* grid = new ConsoleAdaptiveGridLayout(scenarioBColumnMinimumWidth, gridSpacing,
                                               gridSpacing, gridArea);
    // The callbacks below capture the view model through this reference and not the stage. They
    // stay usable after this method returns, but the view model must outlive the fields.
    NativeModelerViewModel& model = m_viewModel;
    // Capturing everything by reference is fine for this helper, which runs only inside this
    // method. The connected lambda lives on after it, so it holds its own copy of the identifier.
    const auto addField = [&](const QString& label, Kind kind, const QString& identifier) {
        auto* field = new ModelerParameterField(label, kind, identifier, gridArea);
        grid->addWidget(field);
        // A figure typed and not yet entered is what the user sees of scenario B.
        connect(field, &ModelerParameterField::typedChangeChanged, &model,
                [&model, identifier](bool typed) {
                    // The identifier tells the view model which field the flag is for. A field
                    // destroyed with typed text still in it emits false, so its entry is withdrawn
                    // here as well.
                    model.setTypedTextPending(NativeModelerViewModel::Scenario::b, identifier,
                                              typed);
                });
        return field;
    };
    m_spot = addField(QStringLiteral("Scenario B Spot ($)"), Kind::decimal,
                      QStringLiteral("scenarioBSpotField"));
    m_spot->setDecimalCommit(
        [&model](double entry) { return model.editComparisonUnderlying(entry); });
    // Days go through the integer callback, so the view model receives an int already held within
    // the integer range.
    m_dteDays = addField(QStringLiteral("Scenario B DTE (Days)"), Kind::integer,
                         QStringLiteral("scenarioBDaysField"));
    m_dteDays->setIntegerCommit([&model](int entry) { return model.editComparisonDteDays(entry); });
    // Volatility and rate are passed on in percent as typed: an entry of 25 reaches the view model
    // as 25.0, not as 0.25.
    m_ivPct = addField(QStringLiteral("Scenario B IV (%)"), Kind::decimal,
                       QStringLiteral("scenarioBVolatilityField"));
    m_ivPct->setDecimalCommit([&model](double entry) { return model.editComparisonIvPct(entry); });
    m_ratePct = addField(QStringLiteral("Scenario B Rate (%)"), Kind::decimal,
                         QStringLiteral("scenarioBRateField"));
    m_ratePct->setDecimalCommit(
        [&model](double entry) { return model.editComparisonRatePct(entry); });
    return gridArea;
}

// Only the run button is kept in a member, since showLoading() has to reach it again. The reset
// button is never changed after this, so a local pointer is enough and its parent owns it.
QWidget* ModelerComparisonStage::buildActionRow(QWidget* parent)
{
    auto* rowArea = new QWidget(parent);
    m_runButton = new ConsoleProminentButton(QStringLiteral("Run Server Comparison"),
                                             ConsoleTheme::electricBlue(), rowArea);
    m_runButton->setObjectName(QStringLiteral("runServerComparisonButton"));
    ConsoleFocus::setRole(*m_runButton, ConsoleFocus::ControlRole::sends);
    m_runButton->setFont(ConsoleFont::control());
    m_runButton->setCursor(Qt::PointingHandCursor);
    auto* reset = new QPushButton(QStringLiteral("Reset Scenario B"), rowArea);
    reset->setObjectName(QStringLiteral("resetScenarioBButton"));
    reset->setFont(ConsoleFont::control());
    reset->setCursor(Qt::PointingHandCursor);
    // As tall as the prominent button beside it.
    reset->setMinimumHeight(m_runButton->sizeHint().height());

    auto* row = new QHBoxLayout(rowArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(buttonSpacing);
    row->addWidget(m_runButton, 0, Qt::AlignVCenter);
    row->addWidget(reset, 0, Qt::AlignVCenter);
    row->addStretch();

    connect(m_runButton, &QAbstractButton::clicked, this,
            &ModelerComparisonStage::runServerComparison);
    // The reset goes straight to the view model and writes nothing into the fields; they change
    // when comparisonInputsChanged brings showScenarioB() round.
    connect(reset, &QAbstractButton::clicked, &m_viewModel,
            &NativeModelerViewModel::syncComparisonDefaultFromA);
    return rowArea;
}

// The rule and the tiles share one parent widget, so a single setVisible() in showAttribution()
// shows or hides them together, leaving the inputs and buttons above in place.
QWidget* ModelerComparisonStage::buildAttributionTiles(QWidget* parent)
{
    m_attributionResult = new QWidget(parent);
    m_attributionResult->setObjectName(QStringLiteral("attributionResult"));
    auto* column = new QVBoxLayout(m_attributionResult);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(contentSpacing);
    column->addWidget(new ConsoleRule(Qt::Horizontal, m_attributionResult));

    auto* tileArea = new QWidget(m_attributionResult);
    auto* grid =
        new ConsoleAdaptiveGridLayout(tileColumnMinimumWidth, gridSpacing, gridSpacing, tileArea);
    // Six tiles in whole rows: no "Rho + Residual" alone on a row of its own.
    grid->setBalancesRows(true);
    m_totalTile = addTile(*grid, QStringLiteral("totalValueChangeTile"), tileArea);
    m_deltaTile = addTile(*grid, QStringLiteral("deltaPnlTile"), tileArea);
    m_gammaTile = addTile(*grid, QStringLiteral("gammaPnlTile"), tileArea);
    m_vegaTile = addTile(*grid, QStringLiteral("vegaPnlTile"), tileArea);
    m_thetaTile = addTile(*grid, QStringLiteral("thetaPnlTile"), tileArea);
    m_rhoTile = addTile(*grid, QStringLiteral("rhoResidualTile"), tileArea);
    column->addWidget(tileArea);
    return m_attributionResult;
}

QWidget* ModelerComparisonStage::buildGreeksCard()
{
    auto* card = new ConsolePanelCard(QStringLiteral("Full Strategy Greeks & Sensitivities"),
                                      QStringLiteral("European Black-Scholes-Merton Signed Carry"),
                                      QString(), ConsoleTheme::signalCyan(), this);
    card->setObjectName(QStringLiteral("greeksCard"));
    // These keys only name the value cells; the visible names come with the row texts. showRows()
    // pairs texts and rows by position, so the keys must stand in the order in which
    // strategyRows() returns its rows, or a cell would carry another Greek's name.
    m_greeksTable = new ModelerGreeksTable({QStringLiteral("delta"), QStringLiteral("gamma"),
                                            QStringLiteral("theta"), QStringLiteral("vega"),
                                            QStringLiteral("rho")},
                                           card->contentArea());
    m_greeksTable->setObjectName(QStringLiteral("strategyGreeksTable"));
    auto* layout = new QVBoxLayout(card->contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_greeksTable);
    return card;
}

void ModelerComparisonStage::runServerComparison()
{
    // The view model sets the busy flag, stores the outcome and reports through the banners.
    m_viewModel.compareWithServer();
}

// Sets all four fields whichever value changed. A field in which the user is still typing keeps
// its text, so an update caused by one field does not wipe out an entry begun in another.
void ModelerComparisonStage::showScenarioB()
{
    const ModelerInputs& b = m_viewModel.comparisonInputs();
    m_spot->setValue(b.underlying);
    m_dteDays->setValue(b.dteDays);
    m_ivPct->setValue(b.ivPct);
    m_ratePct->setValue(b.ratePct);
}

void ModelerComparisonStage::showAttribution()
{
    const std::optional<ModelerComparisonReport>& report = m_viewModel.comparisonReport();
    const bool serverVerified = report && report->isServerVerified;
    // The service's reply with figures left out is neither verified nor local.
    const bool incomplete = report && !report->missing.isEmpty();
    // Verified is tested before incomplete and so wins if both hold. Without a report both are
    // false, and the badge reads "Local Taylor" above hidden tiles.
    m_attributionCard->setTrailingBadge(serverVerified ? QStringLiteral("Server Verified")
                                        : incomplete   ? QStringLiteral("Server Incomplete")
                                                       : QStringLiteral("Local Taylor"));
    m_attributionCard->setBadgeTint(serverVerified ? ConsoleTheme::emerald()
                                    : incomplete   ? ConsoleTheme::crimson()
                                                   : ConsoleTheme::signalCyan());
    // The badge is set before this point so that it also falls back when a report is withdrawn.
    // The return below guards the dereference of the optional; the hidden tiles keep their old
    // texts until the next report.
    m_attributionResult->setVisible(report.has_value());
    if (!report)
        return;
    const auto figures = ModelerAttributionFigures::of(*report, m_viewModel.unitMultiplier());
    ModelerMetricTiles::showTexts(*m_totalTile, figures.totalChange);
    // The colour follows the flag computed with the figures, so the tile need not read the sign
    // back from a formatted text.
    m_totalTile->setTint(figures.totalIsGain ? ConsoleTheme::emerald() : ConsoleTheme::crimson());
    ModelerMetricTiles::showTexts(*m_deltaTile, figures.delta);
    ModelerMetricTiles::showTexts(*m_gammaTile, figures.gamma);
    ModelerMetricTiles::showTexts(*m_vegaTile, figures.vega);
    ModelerMetricTiles::showTexts(*m_thetaTile, figures.theta);
    ModelerMetricTiles::showTexts(*m_rhoTile, figures.rhoAndResidual);
}

void ModelerComparisonStage::showGreeks()
{
    m_greeksTable->showRows(ModelerGreekRowTexts::strategyRows(m_viewModel.metrics().greeks));
}

// Also called from the constructor, so a stage built during a request starts with its run button
// in the busy state.
void ModelerComparisonStage::showLoading()
{
    ConsoleFocus::setEnabledWhileBusy(*m_runButton, !m_viewModel.isLoading());
}
