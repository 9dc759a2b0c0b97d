/*
 * Builds the read-only comparison of modeled and observed results from the view model's current
 * report. The constructor subscribes to report changes and runs the same refresh once itself, so
 * the stage is filled whether the report came before or after it. A refresh throws away the former
 * cards and builds new ones in two columns: provenance and bridge at the left, Greeks, warnings
 * and disclosures at the right. The row helpers write into cards made by the panel helper, because
 * they rely on the vertical layout it installs. Figures are formatted here but not calculated, and
 * parts the report lacks get no card.
 */
#include "PositionAttribution/Views/PositionInspectorStage.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace PositionAttributionCharts;
using PositionViewParts::text;

// Makes an empty card whose content area already has a vertical layout, so that rows can be added
// through contentOf. The object name identifies the card, and the spacing is the gap between its
// rows.
ConsolePanelCard* panel(const QString& title, const QString& eyebrow, const QString& badge,
                        const ConsoleColor& tint, const QString& name, QWidget* parent, int spacing)
{
    auto* card = new ConsolePanelCard(title, eyebrow, badge, tint, parent);
    card->setObjectName(name);
    // Constructing the layout with the content area as its parent installs it there. A widget
    // holds one layout at a time, so a caller must add to this one and not install another.
    auto* column = new QVBoxLayout(card->contentArea());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return card;
}

// Gives back the column that panel() installed. The cast is unchecked: a card built in another way
// may have no layout or one of another type, so pass only cards from panel().
QVBoxLayout* contentOf(ConsolePanelCard* card)
{
    return static_cast<QVBoxLayout*>(card->contentArea()->layout());
}

// A label at the left and its value at the right.
void valueRow(ConsolePanelCard* card, const QString& label, const QFont& labelFont,
              const QString& value, const QFont& valueFont, const ConsoleColor& valueColor,
              const QString& valueName)
{
    QWidget* content = card->contentArea();
    // The row starts without a parent and passes to the card's column in the addLayout call at the
    // end, while both labels belong to the content area from the start.
    auto* row = new QHBoxLayout;
    row->addWidget(text(label, labelFont, ConsoleTheme::primaryInk(), content), 1,
                   Qt::AlignVCenter);
    auto* amount = text(value, valueFont, valueColor, content);
    amount->setObjectName(valueName);
    // The amount is never shortened, since a cut figure could be read as a different number. With
    // stretch 0 against the label's 1, spare width goes to the label and the amount stays at the
    // right edge.
    amount->setAllowsTruncation(false);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amount, 0, Qt::AlignVCenter);
    contentOf(card)->addLayout(row);
}

// One line of the bridge. Bold marks the two observed results the other lines lead to, and changes
// the font of label and amount together; the ink and the object name are the same for every line.
void bridgeRow(ConsolePanelCard* card, const QString& label, double dollars, bool bold)
{
    valueRow(card, label, bold ? ConsoleFont::sectionTitle() : ConsoleFont::control(),
             signedDollars(dollars),
             bold ? ConsoleFont::sectionTitle() : ConsoleFont::numericReadout(),
             ConsoleTheme::primaryInk(), QStringLiteral("bridgeValue"));
}

// The colour depends on whether a value is present, not on its size: a Greek of exactly 0.0 is
// still written in primary ink, and only a missing one is dimmed. The empty optional goes on to
// greekValue, which chooses the words for it.
void greekRow(ConsolePanelCard* card, const QString& label, std::optional<double> value)
{
    valueRow(card, label, ConsoleFont::control(), greekValue(value), ConsoleFont::numericReadout(),
             value ? ConsoleTheme::primaryInk() : ConsoleTheme::secondaryInk(),
             QStringLiteral("greekValue"));
}

} // namespace

PositionInspectorStage::PositionInspectorStage(PositionWorkspaceViewModel& viewModel,
                                               QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("inspectorStage"));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(18);
    // Each change of the report rebuilds the whole stage; no card is updated in place, so no
    // pointer to a card is kept between refreshes.
    connect(&m_viewModel, &PositionWorkspaceViewModel::reportChanged, this,
            &PositionInspectorStage::refresh);
    refresh();
}

// Rebuilds everything from the current report. Without a report the stage stays empty.
void PositionInspectorStage::refresh()
{
    // Clearing comes before the test for a report, so that the figures of a report that has gone
    // do not stay on screen.
    ConsoleLayouts::clear(m_row);
    const std::optional<PositionEvolutionReport>& report = m_viewModel.report();
    if (!report)
        return;
    // The columns are created only after the early return, because they have no owner until they
    // join the row at the end. A return added between here and there would leak them.
    auto* left = new QVBoxLayout;
    left->setSpacing(18);
    auto* right = new QVBoxLayout;
    right->setSpacing(18);

    auto* provenance =
        panel(QStringLiteral("Provenance & P/L Separation"), QStringLiteral("Modeled vs Observed"),
              QString(), ConsoleTheme::signalCyan(), QStringLiteral("provenancePanel"), this, 8);
    // The modeled row is present in every report, with "Unavailable" in place of a missing amount,
    // so a missing figure is not mistaken for a zero result.
    valueRow(provenance, QStringLiteral("Modeled P/L"), ConsoleFont::control(),
             report->modeledPnlDollars ? signedDollars(*report->modeledPnlDollars)
                                       : QStringLiteral("Unavailable"),
             ConsoleFont::metricMedium(), ConsoleTheme::primaryInk(),
             QStringLiteral("modeledPnlValue"));
    // The condition tests whether the optional holds a value. Without observed performance both
    // observed rows and the quote source line are left out together, and the card shows the
    // modeled row alone.
    if (const auto& observed = report->observedPerformance) {
        valueRow(provenance, QStringLiteral("Observed Net Mid P/L"), ConsoleFont::control(),
                 signedDollars(observed->observedMidpointPnlNetDollars),
                 ConsoleFont::metricMedium(), ConsoleTheme::slateViolet(),
                 QStringLiteral("observedMidValue"));
        valueRow(provenance, QStringLiteral("Observed Net Nat P/L"), ConsoleFont::control(),
                 signedDollars(observed->observedNaturalPnlNetDollars),
                 ConsoleFont::numericReadout(), ConsoleTheme::secondaryInk(),
                 QStringLiteral("observedNatValue"));
        // Names where the terminal quote came from and adds "(synthetic)" when it is a mock quote,
        // so that observed figures resting on it are not taken for market results. The line count
        // of 0 lets a long source name wrap.
        auto* source = text(
            QStringLiteral("Quote source: ") + observed->terminalQuoteSource +
                (observed->terminalQuoteIsMock ? QStringLiteral(" (synthetic)") : QString()),
            ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), provenance->contentArea(), 0);
        source->setObjectName(QStringLiteral("quoteSourceLine"));
        contentOf(provenance)->addWidget(source);
    }
    left->addWidget(provenance);

    // The rows follow the order of the accounting: modeled result, entry edge, market basis and
    // fees, then the net mid, the half-spread cost and the net natural result. Each amount is the
    // report's own, and nothing here checks that they add up.
    if (const auto& bridge = report->modeledVsObservedBridge) {
        auto* card = panel(QStringLiteral("Modeled \u2192 Observed Bridge"),
                           QStringLiteral("Basis & Transaction Cost Accounting"), QString(),
                           ConsoleTheme::signalCyan(), QStringLiteral("bridgePanel"), this, 8);
        bridgeRow(card, QStringLiteral("Modeled P/L"), bridge->modeledPnlDollars, false);
        bridgeRow(card, QStringLiteral("Entry Model vs Fill"), bridge->entryModelVsFillEdgeDollars,
                  false);
        bridgeRow(card, QStringLiteral("Terminal Market Basis"),
                  bridge->terminalMarketVsModelBasisDollars, false);
        bridgeRow(card, QStringLiteral("Transaction Fees"), bridge->transactionFeesDollars, false);
        // The rule separates the adjustments from the results they lead to.
        contentOf(card)->addWidget(new ConsoleRule(card->contentArea()));
        bridgeRow(card, QStringLiteral("Observed Net Mid"), bridge->observedMidpointPnlNetDollars,
                  true);
        bridgeRow(card, QStringLiteral("Half-Spread Cost"),
                  bridge->liquidationHalfSpreadCostDollars, false);
        bridgeRow(card, QStringLiteral("Observed Net Nat"), bridge->observedNaturalPnlNetDollars,
                  true);
        left->addWidget(card);
    }

    // Taking the last element of an empty list is not allowed, so this test must stay ahead of
    // last(). With no history the Greeks card is left out.
    if (!report->valuationHistory.isEmpty()) {
        // The latest checkpoint is taken by position, not by comparing dates, so the history has
        // to be ordered from oldest to newest.
        const ValuationHistoryPoint& last = report->valuationHistory.last();
        auto* card =
            panel(QStringLiteral("Latest Net Greeks"),
                  QStringLiteral("Terminal Checkpoint Sensitivities"), QString(),
                  ConsoleTheme::signalCyan(), QStringLiteral("latestGreeksPanel"), this, 8);
        greekRow(card, QStringLiteral("Net Delta ($/$)"), last.netDelta);
        greekRow(card, QStringLiteral("Net Gamma ($/$\u00b2)"), last.netGamma);
        greekRow(card, QStringLiteral("Net Theta ($/day)"), last.netThetaPerDay);
        greekRow(card, QStringLiteral("Net Vega ($/vol pt)"), last.netVegaPerVolPt);
        greekRow(card, QStringLiteral("Net Rho ($/rate pt)"), last.netRhoPerRatePt);
        right->addWidget(card);
    }
    // This card appears only when there is something to warn of; its badge is the number of
    // warnings, so three warnings show "3".
    if (!report->warnings.isEmpty()) {
        auto* card =
            panel(QStringLiteral("Engine Warnings"), QStringLiteral("Numerical Diagnostics"),
                  QString::number(report->warnings.size()), ConsoleTheme::violetSoft(),
                  QStringLiteral("engineWarningsPanel"), this, 6);
        for (const QString& warning : report->warnings)
            contentOf(card)->addWidget(text(QStringLiteral("\u2022 ") + warning,
                                            ConsoleFont::secondary(), ConsoleTheme::primaryInk(),
                                            card->contentArea(), 0));
        right->addWidget(card);
    }
    // Unlike the warnings, this card is added even when its list is empty, and then has a heading
    // without lines.
    auto* disclosures =
        panel(QStringLiteral("Disclosures"), QStringLiteral("Methodological Notes"), QString(),
              ConsoleTheme::signalCyan(), QStringLiteral("disclosuresPanel"), this, 6);
    for (const QString& disclosure : report->disclosures)
        contentOf(disclosures)
            ->addWidget(text(QStringLiteral("\u2022 ") + disclosure, ConsoleFont::secondary(),
                             ConsoleTheme::secondaryInk(), disclosures->contentArea(), 0));
    right->addWidget(disclosures);
    // The stretch at the foot of each column takes the spare height, so the cards of the shorter
    // column stay at the top instead of being spread or pulled taller.
    left->addStretch(1);
    right->addStretch(1);
    // Equal stretch factors share the width between the columns. Adding them to the row also gives
    // them their owner.
    m_row->addLayout(left, 1);
    m_row->addLayout(right, 1);
}
