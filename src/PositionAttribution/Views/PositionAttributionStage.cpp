/*
 * Builds the stage's column of cards from the current report and rebuilds it when the view model
 * changes. A change signal only schedules a refresh, which empties the column on a later
 * event-loop turn and fills it again. The waterfall and history charts are taken out first and put
 * back with new data; the other cards are made anew. A picker's choice goes to the view model,
 * whose signal brings the next refresh. The card builders read the report without testing it, so
 * they may run only after refresh() has found one.
 */
#include "PositionAttribution/Views/PositionAttributionStage.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/ApproximationComparisonView.h"
#include "PositionAttribution/Views/AttributionWaterfallChartView.h"
#include "PositionAttribution/Views/PositionViewParts.h"
#include "PositionAttribution/Views/ValuationHistoryChartView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using PositionAttributionCharts::signedDollars;
using PositionViewParts::text;

constexpr int stageSpacing = 18;

// The card becomes the owner of content, so deleting the card deletes the chart inside it;
// refresh() relies on this when it drops a card and only nulls the chart's pointer.
QWidget* inCard(QWidget* content, QWidget* parent)
{
    auto* card = new PositionCardFrame(parent);
    content->setParent(card);
    card->contentLayout()->addWidget(content);
    return card;
}

// The layout comes back without a parent: the caller must add it to another layout, which then
// owns it. The caption belongs to parent, not to the layout.
QHBoxLayout* pickerGroup(const QString& caption, QComboBox* picker, QWidget* parent)
{
    auto* group = new QHBoxLayout;
    group->setSpacing(6);
    group->addWidget(text(caption, ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), parent), 0,
                     Qt::AlignVCenter);
    group->addWidget(picker, 0, Qt::AlignVCenter);
    return group;
}

} // namespace

PositionAttributionStage::PositionAttributionStage(PositionWorkspaceViewModel& viewModel,
                                                   QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("attributionStage"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(stageSpacing);
    for (auto signal :
         {&PositionWorkspaceViewModel::reportChanged, &PositionWorkspaceViewModel::requestChanged,
          &PositionWorkspaceViewModel::selectedStepIndexChanged,
          &PositionWorkspaceViewModel::selectedLegIdChanged})
        connect(&m_viewModel, signal, this, &PositionAttributionStage::scheduleRefresh);
    refresh();
}

void PositionAttributionStage::scheduleRefresh()
{
    // One rebuild per event-loop turn, however many properties changed together.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The delay also matters for the pickers: their signal arrives from a combo box that refresh()
    // deletes, so the box must be out of its own handler first. With this as context, the timer
    // does nothing once the stage is gone.
    QTimer::singleShot(0, this, &PositionAttributionStage::refresh);
}

void PositionAttributionStage::refresh()
{
    // Cleared before the work, so a change signalled during the refresh can schedule another one.
    m_refreshPending = false;
    // Take the kept charts out before the rest of the column is deleted.
    for (QWidget* kept : {m_waterfallCard, m_historyCard})
        if (kept)
            m_column->removeWidget(kept);
    ConsoleLayouts::clear(m_column);

    const std::optional<PositionEvolutionReport>& report = m_viewModel.report();
    if (!report) {
        // Without a report not even the kept charts stay. Each card deletes its chart, so all four
        // pointers must be cleared together; the next report then makes new ones.
        delete m_waterfallCard;
        delete m_historyCard;
        m_waterfallCard = m_historyCard = nullptr;
        m_waterfall = nullptr;
        m_history = nullptr;
        return;
    }
    if (report->attributionStatus == AttributionStatus::unavailableMissingHistoricalInputs)
        m_column->addWidget(missingHistoryCard());

    // A breakdown can be absent while a report exists; then the waterfall card and its header are
    // left out and the history below is still shown.
    if (const std::optional<AttributionBreakdown> breakdown = m_viewModel.activeBreakdown()) {
        m_column->addWidget(waterfallHeader());
        if (!m_waterfall) {
            m_waterfall = new AttributionWaterfallChartView;
            m_waterfallCard = inCard(m_waterfall, this);
        }
        // The observed result is a figure of the report as a whole, so it goes beside the modeled
        // total only for the cumulative path (step 0) with no leg picked. For step 2, or for one
        // leg, the chart gets no observed value.
        const bool wholePortfolioPath =
            m_viewModel.selectedStepIndex() == 0 && !m_viewModel.selectedLegId();
        std::optional<double> observed;
        if (wholePortfolioPath && report->observedPerformance)
            observed = report->observedPerformance->observedMidpointPnlNetDollars;
        m_waterfall->setInputs(m_viewModel.activeWaterfall(), breakdown->totalModeledPnlDollars,
                               observed);
        m_column->addWidget(m_waterfallCard);
    } else if (m_waterfallCard) {
        // Dropping the card also drops the chart's selection; a later breakdown starts with a new
        // chart.
        delete m_waterfallCard;
        m_waterfallCard = nullptr;
        m_waterfall = nullptr;
    }

    if (!m_history) {
        m_history = new ValuationHistoryChartView;
        m_historyCard = inCard(m_history, this);
    }
    m_history->setHistory(report->valuationHistory);
    m_column->addWidget(m_historyCard);

    const QList<ApproximationComparison> approximations = m_viewModel.activeApproximations();
    if (!approximations.isEmpty()) {
        // Built anew on each refresh, unlike the two charts above. The breakdown only supplies the
        // higher-order split, and the comparison is shown without it when there is none.
        const std::optional<AttributionBreakdown> breakdown = m_viewModel.activeBreakdown();
        m_column->addWidget(
            inCard(new ApproximationComparisonView(
                       approximations,
                       breakdown ? std::optional(breakdown->higherOrderBreakdown) : std::nullopt),
                   this));
    }
    // pathDependenceCard() dereferences both, so both must be present.
    if (report->pathComparison && report->cumulativeBreakdown)
        m_column->addWidget(pathDependenceCard());
    for (QWidget* kept : {m_waterfallCard, m_historyCard})
        if (kept)
            kept->show();
}

// The report reference is used only while the card is built; the button's handler calls the view
// model and keeps nothing of the report.
QWidget* PositionAttributionStage::missingHistoryCard()
{
    const PositionEvolutionReport& report = *m_viewModel.report();
    auto* card = new ConsoleBorderedPlate(ConsoleTheme::slateViolet().withOpacity(0.1),
                                          ConsoleTheme::slateViolet().withOpacity(0.32), 8, this);
    card->setObjectName(QStringLiteral("missingHistoricalInputsBanner"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* symbol = new ConsoleSymbolView(QStringLiteral("exclamationmark.shield.fill"),
                                         ConsoleTheme::violetSoft(), 13.5, card);
    auto* title = text(QStringLiteral("Historical Model Inputs Unavailable \u2014 Attribution Not "
                                      "Fabricated"),
                       ConsoleFont::sectionTitle(), ConsoleTheme::violetSoft(), card, 2);
    auto* supply = new ConsoleProminentButton(QStringLiteral("Supply Hypothetical Anchor"),
                                              ConsoleTheme::electricBlue(), card);
    supply->setObjectName(QStringLiteral("supplyHypotheticalAnchorButton"));
    ConsoleFocus::setRole(*supply, ConsoleFocus::ControlRole::sends);
    supply->setFont(ConsoleFont::control());
    supply->setCursor(Qt::PointingHandCursor);
    connect(supply, &QAbstractButton::clicked, &m_viewModel,
            [this] { m_viewModel.supplyHypotheticalAnchorFromTerminal(); });
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(supply, 0, Qt::AlignVCenter);
    column->addLayout(row);

    for (const MissingInputDisclosure& missing : report.missingHistoricalInputs) {
        auto* line =
            text(QStringLiteral("\u2022 ") + missing.checkpointId + QStringLiteral(": missing ") +
                     missing.missingFields.join(QStringLiteral(", ")) + QStringLiteral(". ") +
                     missing.reason,
                 ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), card, 0);
        line->setObjectName(QStringLiteral("missingInputLine"));
        column->addWidget(line);
    }
    return card;
}

// Made anew on each refresh, so the pickers' entries and current items come from the view model,
// never from an earlier picker.
QWidget* PositionAttributionStage::waterfallHeader()
{
    const PositionEvolutionReport& report = *m_viewModel.report();
    auto* card = new PositionCardFrame(this);
    card->setObjectName(QStringLiteral("waterfallHeaderCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(text(m_viewModel.request().position.strategyLabel, ConsoleFont::sectionTitle(),
                        ConsoleTheme::primaryInk(), card),
                   1, Qt::AlignVCenter);

    if (!report.steps.isEmpty()) {
        auto* scope = new QComboBox(card);
        scope->setObjectName(QStringLiteral("attributionScopePicker"));
        scope->setAccessibleName(QStringLiteral("Scope"));
        scope->setMaximumWidth(280);
        // Item data carries the step index, with 0 for the whole path, the same value that the leg
        // picker's condition and refresh() test for.
        scope->addItem(QStringLiteral("Cumulative Path"), qint64(0));
        for (const EvolutionStep& step : report.steps)
            scope->addItem(OutsideText::title(QStringLiteral("Step ") +
                                              QString::number(step.stepIndex) +
                                              QStringLiteral(": ") + step.startCheckpointId +
                                              QStringLiteral(" \u2192 ") + step.endCheckpointId),
                           step.stepIndex);
        // findData gives -1 for an index that is not among the report's steps, and max turns that
        // into 0, the cumulative entry. setCurrentIndex does not emit activated, so nothing is
        // written back.
        scope->setCurrentIndex(std::max(0, scope->findData(m_viewModel.selectedStepIndex())));
        // Only the user's choice writes the selection.
        connect(scope, &QComboBox::activated, &m_viewModel, [this, scope](int index) {
            m_viewModel.setSelectedStepIndex(scope->itemData(index).toLongLong());
        });
        row->addLayout(pickerGroup(QStringLiteral("Scope"), scope, card));
    }
    // The leg figures are cumulative ones, so a single step has no leg picker; neither has a
    // report with fewer than two legs.
    if (report.legCumulativeAttributions.size() >= 2 && m_viewModel.selectedStepIndex() == 0) {
        auto* leg = new QComboBox(card);
        leg->setObjectName(QStringLiteral("attributionLegPicker"));
        leg->setAccessibleName(QStringLiteral("Leg"));
        leg->setMaximumWidth(240);
        // The invalid QVariant marks the aggregate, since a leg id is a string and even an empty
        // string makes a valid QVariant.
        leg->addItem(QStringLiteral("Portfolio Aggregate"), QVariant());
        for (const LegStepAttribution& attribution : report.legCumulativeAttributions)
            leg->addItem(OutsideText::title(attribution.label), attribution.legId);
        const std::optional<QString>& selected = m_viewModel.selectedLegId();
        // No selected leg, or one this report does not list, shows the aggregate.
        leg->setCurrentIndex(selected ? std::max(0, leg->findData(*selected)) : 0);
        connect(leg, &QComboBox::activated, &m_viewModel, [this, leg](int index) {
            const QVariant data = leg->itemData(index);
            m_viewModel.setSelectedLegId(data.isValid() ? std::optional(data.toString())
                                                        : std::nullopt);
        });
        row->addLayout(pickerGroup(QStringLiteral("Leg"), leg, card));
    }
    card->contentLayout()->addLayout(row);
    return card;
}

// Requires the report, its cumulative breakdown and its path comparison; refresh() calls it only
// when all three exist. Row 0 of the grid holds the headers, row 1 the rule, and the factors
// follow from row 2.
QWidget* PositionAttributionStage::pathDependenceCard()
{
    const PositionEvolutionReport& report = *m_viewModel.report();
    const AttributionBreakdown& pathwise = *report.cumulativeBreakdown;
    const AttributionBreakdown& direct = report.pathComparison->directEndpointBreakdown;
    const QMap<QString, double>& effects = report.pathComparison->pathEffectByFactor;

    auto* card = new PositionCardFrame(this);
    card->setObjectName(QStringLiteral("pathDependenceCard"));
    card->contentLayout()->setSpacing(10);
    card->contentLayout()->addWidget(
        text(QStringLiteral("Path Dependence: Pathwise Re-Anchored vs Direct Endpoint (t\u2080 "
                            "\u2192 t\u2099)"),
             ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(), card, 2));
    card->contentLayout()->addWidget(
        text(QStringLiteral("Full deterministic repricing P/L is path-independent, whereas Greek "
                            "approximations depend on intermediate spot and volatility states."),
             ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), card, 0));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    const QStringList headers{QStringLiteral("Factor"), QStringLiteral("Pathwise Sum"),
                              QStringLiteral("Direct t\u2080\u2192t\u2099"),
                              QStringLiteral("Path Effect")};
    for (int c = 0; c < headers.size(); ++c) {
        auto* header = text(headers[c], ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), card);
        header->setAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        header->setAllowsTruncation(false);
        grid->addWidget(header, 0, c);
    }
    grid->addWidget(new ConsoleRule(card), 1, 0, 1, 4);
    // Ties a factor's breakdown member to the key under which the path effects list it. A new
    // factor needs one more entry in rows, with a key that matches the map's.
    struct Row
    {
        const char* label;
        double AttributionBreakdown::*field;
        const char* key;
    };
    const Row rows[] = {{"Delta", &AttributionBreakdown::deltaDollars, "delta_dollars"},
                        {"Gamma", &AttributionBreakdown::gammaDollars, "gamma_dollars"},
                        {"Vega", &AttributionBreakdown::vegaDollars, "vega_dollars"},
                        {"Theta", &AttributionBreakdown::thetaDollars, "theta_dollars"},
                        {"Residual", &AttributionBreakdown::residualDollars, "residual_dollars"}};
    int line = 2;
    for (const Row& row : rows) {
        // pathRow: the factor, the pathwise sum, the direct value and the path effect.
        grid->addWidget(text(QString::fromLatin1(row.label), ConsoleFont::control(),
                             ConsoleTheme::primaryInk(), card),
                        line, 0);
        // The path effect is read from the map and not worked out as pathwise minus direct. A key
        // the map lacks shows as zero.
        const double values[] = {pathwise.*row.field, direct.*row.field,
                                 effects.value(QString::fromLatin1(row.key), 0.0)};
        for (int c = 0; c < 3; ++c) {
            auto* value =
                text(signedDollars(values[c]), ConsoleFont::numericReadout(),
                     c == 2 ? ConsoleTheme::secondaryInk() : ConsoleTheme::primaryInk(), card);
            // For delta the three names are pathValue_delta_dollars_0 (pathwise), _1 (direct) and
            // _2 (path effect).
            value->setObjectName(
                QStringLiteral("pathValue_%1_%2").arg(QString::fromLatin1(row.key)).arg(c));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setAllowsTruncation(false);
            grid->addWidget(value, line, c + 1);
        }
        ++line;
    }
    // Column 4 stays empty and takes the spare width, so the four columns keep together on the
    // left.
    grid->setColumnStretch(4, 1);
    card->contentLayout()->addLayout(grid);
    return card;
}
