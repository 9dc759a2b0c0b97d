/*
 * Shows the latest scenario analysis as a curves card and a panel of named stresses, or a single
 * placeholder card when there is none. Each new analysis rebuilds the placeholder and the stress
 * panel, while the notice and the curves card are lifted out of the layout first and put back,
 * which keeps the user's selections in the curves view. The curves card is deleted only when the
 * analysis disappears. The notice has its own signal, so its words can change without a rebuild.
 */
#include "PositionAttribution/Views/PositionScenariosStage.h"

#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionViewParts.h"
#include "PositionAttribution/Views/ScenarioCurvesAndMatrixView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace PositionAttributionCharts;
using PositionViewParts::text;

// Builds one outcome from top to bottom: label with total, wrapped description, then the terms of
// its breakdown. The plate owns everything inside it, so deleting the row removes it all.
QWidget* stressRow(const NamedStressOutcome& stress, QWidget* parent)
{
    auto* row = new ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), ConsoleTheme::hairline(),
                                         7, parent);
    row->setObjectName(QStringLiteral("stress_") + stress.scenarioId);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(5);

    // The total is taken from the breakdown and not summed from the chips below, whose amounts are
    // written in a compact form and may not add up to it exactly.
    const double total = stress.breakdown.totalModeledPnlDollars;
    auto* header = new QHBoxLayout;
    header->addWidget(
        text(stress.label, ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(), row), 1,
        Qt::AlignVCenter);
    // Zero counts as a gain for the colour: 0 and 250 are emerald, -250 is crimson.
    auto* amount = text(signedDollars(total), ConsoleFont::metricMedium(),
                        total >= 0 ? ConsoleTheme::emerald() : ConsoleTheme::crimson(), row);
    amount->setObjectName(QStringLiteral("stressTotal"));
    amount->setAllowsTruncation(false);
    header->addWidget(amount, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(
        text(stress.description, ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), row, 0));

    auto* chips = new QWidget(row);
    chips->setObjectName(QStringLiteral("stressChips"));
    // The chips are never cut, so a narrow row needs a layout that can move them to a further
    // line.
    auto* flow = new ConsoleWrappingRowLayout(16, 0, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    const AttributionBreakdown& b = stress.breakdown;
    // The order of this array is the order on screen. The residual stands last, after the five
    // Greek terms.
    const std::pair<QString, double> terms[] = {
        {QStringLiteral("\u0394 "), b.deltaDollars}, {QStringLiteral("\u0393 "), b.gammaDollars},
        {QStringLiteral("\u03bd "), b.vegaDollars},  {QStringLiteral("\u0398 "), b.thetaDollars},
        {QStringLiteral("\u03c1 "), b.rhoDollars},   {QStringLiteral("Res "), b.residualDollars}};
    for (const auto& [prefix, dollars] : terms) {
        auto* chip = text(prefix + formatCompactUSD(dollars), ConsoleFont::numericReadout(),
                          ConsoleTheme::secondaryInk(), chips);
        chip->setObjectName(QStringLiteral("stressChip"));
        chip->setAllowsTruncation(false);
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return row;
}

} // namespace

PositionScenariosStage::PositionScenariosStage(PositionWorkspaceViewModel& viewModel,
                                               QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_column(new QVBoxLayout(this)),
      m_notice(new ConsoleBannerBar(QStringLiteral("info.circle.fill"), ConsoleTheme::violetSoft(),
                                    QString(), this))
{
    setObjectName(QStringLiteral("scenariosStage"));
    m_notice->setObjectName(QStringLiteral("scenarioShocksNotice"));
    // A change of the notice alone updates the banner in place and leaves the cards as they are.
    connect(&m_viewModel, &PositionWorkspaceViewModel::scenarioNoticeChanged, this,
            &PositionScenariosStage::showNotice);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(18);
    connect(&m_viewModel, &PositionWorkspaceViewModel::scenarioReportChanged, this,
            &PositionScenariosStage::refresh);
    // Without an analysis the words depend on the position and where its report came from.
    for (const auto signal :
         {&PositionWorkspaceViewModel::requestChanged, &PositionWorkspaceViewModel::reportChanged})
        connect(&m_viewModel, signal, this, [this] {
            if (!m_viewModel.scenarioReport())
                refresh();
        });
    // Fills the stage from the present state, since the signals report only later changes.
    refresh();
}

// Sets the text and the visibility together. Without a notice the text is emptied and the banner
// hidden, so it takes no room in the column.
void PositionScenariosStage::showNotice()
{
    const std::optional<QString>& notice = m_viewModel.scenarioNotice();
    m_notice->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
}

// Runs for each new scenario report, and for position or report changes while there is no
// analysis. The order matters: save the lasting widgets, clear the rest, then add in display
// order.
void PositionScenariosStage::refresh()
{
    // The notice and the curves card outlive a refresh, so they leave the layout before it is
    // cleared. removeWidget only ends the layout's hold on them; they remain children of the
    // stage.
    m_column->removeWidget(m_notice);
    if (m_curvesCard)
        m_column->removeWidget(m_curvesCard);
    ConsoleLayouts::clear(m_column);
    showNotice();
    const std::optional<ScenarioAnalysisReport>& report = m_viewModel.scenarioReport();
    if (!report) {
        // The selections start again with the next analysis.
        delete m_curvesCard;
        // The curves view is a child of the card and went with it, so both pointers are reset
        // together. A stale m_curves would make the next analysis update a deleted view instead of
        // creating one.
        m_curvesCard = nullptr;
        m_curves = nullptr;
        auto* card = new PositionCardFrame(this);
        card->setObjectName(QStringLiteral("scenarioPlaceholderCard"));
        auto* placeholder = text(m_viewModel.scenarioPlaceholder().value_or(QString()),
                                 ConsoleFont::body(), ConsoleTheme::secondaryInk(), card, 0);
        placeholder->setObjectName(QStringLiteral("scenarioPlaceholderText"));
        card->contentLayout()->addWidget(placeholder);
        m_column->addWidget(card);
        return;
    }
    // The first analysis after a gap creates the card and its view; later ones reach the existing
    // view through setReport. With two analyses in a row, the second therefore keeps the axis and
    // metric chosen during the first.
    if (!m_curves) {
        auto* card = new PositionCardFrame(this);
        m_curves = new ScenarioCurvesAndMatrixView(*report, card);
        card->contentLayout()->addWidget(m_curves);
        m_curvesCard = card;
    } else {
        m_curves->setReport(*report);
    }
    m_column->addWidget(m_notice); // above the figures it speaks of
    m_column->addWidget(m_curvesCard);
    // A child created while its parent is already on screen starts hidden, so the card is shown
    // explicitly.
    m_curvesCard->show();
    // The stress panel holds no selection, so a new one is built each time.
    m_column->addWidget(namedStressPanel());
}

// Call this only while an analysis is present: the report is dereferenced without a test, and
// refresh returns before this call when there is none. An analysis without named scenarios gives a
// panel with no rows.
QWidget* PositionScenariosStage::namedStressPanel()
{
    auto* panel = new ConsolePanelCard(QStringLiteral("Named Stress & Hypothetical Scenarios"),
                                       QStringLiteral("Multi-Factor Repricing Outcomes"), QString(),
                                       ConsoleTheme::signalCyan(), this);
    panel->setObjectName(QStringLiteral("namedStressPanel"));
    auto* rows = new QVBoxLayout(panel->contentArea());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (const NamedStressOutcome& stress : m_viewModel.scenarioReport()->namedScenarios)
        rows->addWidget(stressRow(stress, panel->contentArea()));
    return panel;
}
