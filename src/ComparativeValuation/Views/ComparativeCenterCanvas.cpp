/*
 * Builds the centre column of the comparative screen from the view model's current response. A
 * change of the response or of the offline flag throws the whole content away and builds it again:
 * a provenance banner, then either the notice bar, engine cards and chart panel, or an empty
 * state. Choosing a chart tab is lighter and swaps only the chart inside the existing panel. The
 * chosen tab lives in the canvas rather than in the content, so it survives a rebuild. The
 * pointers to the panel, its layout and the chart are valid only for the content now on display.
 */
#include "ComparativeValuation/Views/ComparativeCenterCanvas.h"

#include "ComparativeValuation/ComparativeScreenTexts.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ComparativeValuation/Views/ComparativeEngineCard.h"
#include "ComparativeValuation/Views/ComparativeFiguresNoticeBar.h"
#include "ComparativeValuation/Views/ComparativeSurfaceCanvasView.h"
#include "ComparativeValuation/Views/ConvergenceLadderChartView.h"
#include "ComparativeValuation/Views/EarlyExerciseDecompositionView.h"
#include "ComparativeValuation/Views/SensitivityExplorerChartView.h"
#include "Design/ConsoleAdaptiveGridLayout.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleScreenMemory.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int columnPadding = 22;
constexpr int columnSpacing = 18;
constexpr int bannerPadding = 14;
constexpr int bannerSpacing = 12;
constexpr int bannerTextSpacing = 3;
constexpr qreal bannerRadius = 8;
constexpr int cardSpacing = 12;
// Room for a card's widest line (its value or control-variate figure) at its smallest scale.
constexpr int cardMinimumWidth = 220;
constexpr int chartPanelSpacing = 14;
constexpr int placeholderHeight = 180;
constexpr qreal bannerSymbolPoints = 14;
constexpr qreal emptySymbolPoints = 34;

// The raw value serves as both the tab's id and its title, which is why onChartTabActivated can
// parse the id with fromRawValue and also show it as the panel's title.
QList<ConsoleSegmentedTab> chartTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (const ComparativeChartTab tab : ComparativeChartTabs::all()) {
        const QString title = ComparativeChartTabs::rawValue(tab);
        tabs.append({title, title, QString()});
    }
    return tabs;
}

// Takes the place of a chart whose study is absent. The minimum height keeps the panel from
// shrinking to a single line of text.
QWidget* placeholder(const QString& text, QWidget* parent)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("comparativeChartPlaceholder"));
    frame->setMinimumHeight(placeholderHeight);
    auto* label =
        new ConsoleTextLabel(text, ConsoleFont::body(), ConsoleTheme::secondaryInk(), frame);
    label->setObjectName(QStringLiteral("comparativeChartPlaceholderText"));
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 0, Qt::AlignCenter);
    return frame;
}

} // namespace

// The view model is held by reference, not owned, and is read again on each rebuild and tab
// change, so it must outlive its use here.
ComparativeCenterCanvas::ComparativeCenterCanvas(ComparativeValuationViewModel& viewModel,
                                                 ComparativeChartTab chartTab, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_chartTab(chartTab), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("comparativeCenterCanvas"));
    m_column->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    m_column->setSpacing(0);
    // Both signals are needed: the banner's symbol and headline depend on the offline flag, the
    // rest on the response. If both fire, the content is built twice, which gives the same result
    // as once.
    connect(&m_viewModel, &ComparativeValuationViewModel::currentResponseChanged, this,
            &ComparativeCenterCanvas::rebuild);
    connect(&m_viewModel, &ComparativeValuationViewModel::isOfflineReferenceExhibitChanged, this,
            &ComparativeCenterCanvas::rebuild);
    // The signals report later changes only, so the first content is built here.
    rebuild();
}

void ComparativeCenterCanvas::rebuild()
{
    // On the first call there is no content to retire yet.
    if (m_content) {
        ConsoleLayouts::retire(m_content);
    }
    // Must exist before the build functions run, since they use m_content as the parent of what
    // they create.
    m_content = new QWidget(this);
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(columnSpacing);
    stack->addWidget(buildProvenanceBanner());
    // These point into the content just retired. Without a response nothing sets them again, and
    // the null panel then makes onChartTabActivated return early.
    m_chartPanel = nullptr;
    m_chartArea = nullptr;
    m_chart = nullptr;
    if (const auto& response = m_viewModel.currentResponse()) {
        stack->addWidget(ComparativeFiguresNoticeBar::create(m_viewModel, m_content));
        stack->addWidget(buildEngineCards(response->artifact.result));
        stack->addWidget(buildChartPanel(response->artifact));
    } else {
        stack->addWidget(buildEmptyState());
    }
    m_column->addWidget(m_content);
    // A child added to a parent that is already visible starts hidden, so it is shown explicitly.
    // During construction the call only lets it appear together with the canvas.
    m_content->show();
}

// Built with or without a response, because the offline flag alone decides the symbol, its colour
// and the headline.
QWidget* ComparativeCenterCanvas::buildProvenanceBanner()
{
    const bool offline = m_viewModel.isOfflineReferenceExhibit();
    auto* banner =
        new ConsoleBorderedPlate(ConsoleTheme::surfacePrimary(), bannerRadius, m_content);
    banner->setObjectName(QStringLiteral("comparativeProvenanceBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(bannerPadding, bannerPadding, bannerPadding, bannerPadding);
    row->setSpacing(bannerSpacing);
    auto* symbol = new ConsoleSymbolView(
        offline ? QStringLiteral("archivebox") : QStringLiteral("checkmark.shield"),
        offline ? ConsoleTheme::violetSoft() : ConsoleTheme::electricBlue(), bannerSymbolPoints,
        banner);
    symbol->setObjectName(QStringLiteral("comparativeProvenanceSymbol"));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(bannerTextSpacing);
    auto* headline =
        new ConsoleTextLabel(ComparativeScreenTexts::provenanceHeadline(offline),
                             ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(), banner);
    headline->setObjectName(QStringLiteral("comparativeProvenanceHeadline"));
    texts->addWidget(headline);
    // The detail line describes a response, so without one the headline stands alone.
    if (const auto& response = m_viewModel.currentResponse()) {
        auto* detail =
            new ConsoleTextLabel(ComparativeScreenTexts::provenanceDetail(*response),
                                 ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), banner);
        detail->setObjectName(QStringLiteral("comparativeProvenanceDetail"));
        texts->addWidget(detail);
    }
    row->addLayout(texts, 1);
    return banner;
}

// Fills the space below the banner while there is no response.
QWidget* ComparativeCenterCanvas::buildEmptyState()
{
    auto* empty = new QWidget(m_content);
    empty->setObjectName(QStringLiteral("comparativeEmptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(10);
    column->addWidget(new ConsoleSymbolView(QStringLiteral("function"),
                                            ConsoleTheme::secondaryInk(), emptySymbolPoints, empty),
                      0, Qt::AlignHCenter);
    auto* title =
        new ConsoleTextLabel(QStringLiteral("Comparative Valuation Laboratory"),
                             ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(), empty);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* description = new ConsoleTextLabel(
        QStringLiteral("Run a comparative evaluation against the Python quantitative service or "
                       "load the offline reference exhibit."),
        ConsoleFont::body(), ConsoleTheme::secondaryInk(), empty);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);
    return empty;
}

// Makes one card per engine in the result's order; an empty list gives an empty row. With the
// widths above, four cards need 4 × 220 + 3 × 12 = 916 pixels to stand side by side.
QWidget* ComparativeCenterCanvas::buildEngineCards(const ComparativeValuationResultDTO& result)
{
    auto* row = new QWidget(m_content);
    row->setObjectName(QStringLiteral("comparativeEngineCards"));
    // The cards share the row's width; more engines than fit side by side wrap onto even rows
    // inside the canvas rather than widening it. Cards on one row are equally tall.
    auto* cards = new ConsoleAdaptiveGridLayout(cardMinimumWidth, cardSpacing, cardSpacing, row);
    cards->setBalancesRows(true);
    for (const EngineValuationDTO& engine : result.engines)
        cards->addWidget(new ComparativeEngineCard(engine, row));
    return row;
}

// Sets m_chartPanel, m_chartArea and m_chart, which onChartTabActivated later relies on. It starts
// from m_chartTab, so a new response opens on the tab chosen before.
QWidget* ComparativeCenterCanvas::buildChartPanel(const ComparativeValuationArtifactDTO& artifact)
{
    m_chartPanel = new ConsolePanelCard(ComparativeChartTabs::rawValue(m_chartTab),
                                        QStringLiteral("Comparative Engine Explorer"), QString(),
                                        ConsoleTheme::signalCyan(), m_content);
    m_chartPanel->setObjectName(QStringLiteral("comparativeChartPanel"));
    QWidget* content = m_chartPanel->contentArea();
    // Holds the tab row first and the chart last. A tab change can therefore append the new chart
    // and still have it below the tabs.
    m_chartArea = new QVBoxLayout(content);
    m_chartArea->setContentsMargins(0, 0, 0, 0);
    m_chartArea->setSpacing(chartPanelSpacing);
    auto* strip = new ConsoleSegmentedTabStrip(chartTabs(),
                                               ComparativeChartTabs::rawValue(m_chartTab), content);
    strip->setObjectName(QStringLiteral("comparativeChartTabPicker"));
    ConsoleScreenMemory::keepChoice(*strip);
    strip->setAccessibleName(QStringLiteral("Chart"));
    auto* stripRow = new QHBoxLayout;
    stripRow->addWidget(strip);
    // The stretch takes up the spare width and keeps the strip at the left.
    stripRow->addStretch(1);
    m_chartArea->addLayout(stripRow);
    m_chart = buildChart(artifact, content);
    m_chartArea->addWidget(m_chart);
    // Connected once m_chart is in place, so the handler finds a chart to replace.
    connect(strip, &ConsoleSegmentedTabStrip::tabActivated, this,
            &ComparativeCenterCanvas::onChartTabActivated);
    return m_chartPanel;
}

// Creates the widget for m_chartTab, so a caller must set that member first. The widget is a child
// of the given parent but is in no layout yet; the caller adds it.
QWidget* ComparativeCenterCanvas::buildChart(const ComparativeValuationArtifactDTO& artifact,
                                             QWidget* parent)
{
    using namespace ComparativeScreenTexts;
    const ComparativeValuationResultDTO& result = artifact.result;
    switch (m_chartTab) {
    case ComparativeChartTab::sensitivity:
        if (result.sensitivities)
            return new SensitivityExplorerChartView(
                *result.sensitivities, artifact.environmentProvenance.quantlibVersion, parent);
        // The dereference relies on a rule shared with ComparativeScreenTexts: a study missing
        // from the result must have a placeholder text. The convergence and surface cases depend
        // on it too.
        return placeholder(*sensitivityPlaceholder(result), parent);
    case ComparativeChartTab::convergence:
        if (result.convergence)
            return new ConvergenceLadderChartView(*result.convergence, parent);
        return placeholder(*convergencePlaceholder(result), parent);
    case ComparativeChartTab::decomposition:
        // The decomposition is passed on without a presence test, so this tab has no placeholder.
        return new EarlyExerciseDecompositionView(result.earlyExercise, parent);
    case ComparativeChartTab::surface:
        if (result.surface)
            return new ComparativeSurfaceCanvasView(*result.surface, parent);
        return placeholder(*surfacePlaceholder(result), parent);
    }
    // Reached only if the tab holds a value outside the four cases. Callers use the result without
    // a null check, so an empty widget is returned.
    return new QWidget(parent);
}

// Replaces the chart alone. The strip that sent the signal stays in place, whereas a full rebuild
// would retire it while its signal is still being handled.
void ComparativeCenterCanvas::onChartTabActivated(const QString& id)
{
    const auto tab = ComparativeChartTabs::fromRawValue(id);
    // An unknown id changes nothing. The other two tests cover the empty state and guard the
    // dereferences below.
    if (!tab || !m_chartPanel || !m_viewModel.currentResponse())
        return;
    // Must be set before buildChart, which reads it to pick the chart.
    m_chartTab = *tab;
    m_chartPanel->setTitle(id);
    if (m_chart) {
        ConsoleLayouts::retire(m_chart);
    }
    m_chart = buildChart(m_viewModel.currentResponse()->artifact, m_chartPanel->contentArea());
    m_chartArea->addWidget(m_chart);
    // Needed for the same reason as in rebuild: the panel is normally visible by now, and a new
    // child starts hidden.
    m_chart->show();
    // Sent last, so a listener finds the new chart already in place. There is no test for an
    // unchanged tab: activating the current one again rebuilds its chart and sends the signal too.
    emit chartTabChosen(m_chartTab);
}
