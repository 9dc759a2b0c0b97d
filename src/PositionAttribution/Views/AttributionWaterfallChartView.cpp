/*
 * Turns waterfall components into floating bars and draws them, with a pill beside the title that
 * spells out one bar. New inputs and selection changes both end in the same two steps: the chart
 * gets a new builder made from the current bars and selection, then the pill is refilled. Pointer
 * moves and clicks are mapped to a bar label through the chart's own geometry, and that label is
 * the whole selection state. Computing the bars, choosing the focused one and wording its share
 * are left to PositionAttributionCharts.
 */
#include "PositionAttribution/Views/AttributionWaterfallChartView.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/AdaptiveChartView.h"
#include "Design/charts/Chart.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

using namespace PositionAttributionCharts;

constexpr double barWidthRatio = 0.56;
constexpr double barCornerRadius = 4;
constexpr int rowSpacing = 12;

} // namespace

AttributionWaterfallChartView::AttributionWaterfallChartView(QWidget* parent)
    : QWidget(parent), m_pill(new ConsoleBorderedPlate(ConsoleTheme::surfaceElevated(),
                                                       ConsoleTheme::hairline(), 6, this)),
      m_pillLabel(PositionViewParts::text(QString(), ConsoleFont::control(),
                                          ConsoleTheme::primaryInk(), m_pill)),
      m_pillAmount(PositionViewParts::text(QString(), ConsoleFont::numericReadout(),
                                           ConsoleTheme::emerald(), m_pill)),
      m_pillShare(PositionViewParts::text(QString(), ConsoleFont::technicalID(),
                                          ConsoleTheme::secondaryInk(), m_pill)),
      m_chart(new AdaptiveChartView(this))
{
    setObjectName(QStringLiteral("attributionWaterfallChart"));
    m_pill->setObjectName(QStringLiteral("waterfallFocusPill"));
    m_pillLabel->setObjectName(QStringLiteral("waterfallFocusLabel"));
    m_pillAmount->setObjectName(QStringLiteral("waterfallFocusAmount"));
    m_pillShare->setObjectName(QStringLiteral("waterfallFocusShare"));
    m_chart->setObjectName(QStringLiteral("waterfallChartPlot"));
    m_chart->setFixedHeight(chartHeight);
    for (ConsoleTextLabel* label : {m_pillLabel, m_pillAmount, m_pillShare})
        label->setAllowsTruncation(false);

    auto* pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(10, 5, 10, 5);
    pillRow->setSpacing(10);
    pillRow->addWidget(m_pillLabel);
    pillRow->addWidget(m_pillAmount);
    pillRow->addWidget(m_pillShare);

    auto* title =
        PositionViewParts::text(QStringLiteral("P/L Attribution Waterfall"),
                                ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(), this);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    // The title takes all the spare width and the pill none, which keeps the pill at the right
    // edge.
    header->addWidget(title, 1, Qt::AlignVCenter);
    header->addWidget(m_pill, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacing);
    column->addLayout(header);
    column->addWidget(m_chart);

    connect(m_chart, &ChartView::pointerMoved, this,
            &AttributionWaterfallChartView::onPointerMoved);
    // Leaving the plot clears the selection however it was made, by hovering or by a click.
    connect(m_chart, &ChartView::pointerLeft, this, [this] { setSelectedFactor(std::nullopt); });
    connect(m_chart, &ChartView::clicked, this, &AttributionWaterfallChartView::onClicked);
    // Goes through the same path as later data, so the chart has a builder from the start.
    setInputs({}, 0, std::nullopt);
}

void AttributionWaterfallChartView::setInputs(const QList<WaterfallComponent>& components,
                                              double modeledPnlDollars,
                                              std::optional<double> observedMidpointPnlDollars)
{
    m_bars = waterfallBars(components, modeledPnlDollars, observedMidpointPnlDollars);
    rebuildChart();
    showFocus();
}

void AttributionWaterfallChartView::setSelectedFactor(const std::optional<QString>& factor)
{
    // Pointer moves within one bar repeat the same label; without this test each of them would
    // rebuild the chart.
    if (m_selectedFactor == factor)
        return;
    m_selectedFactor = factor;
    rebuildChart();
    showFocus();
}

void AttributionWaterfallChartView::onPointerMoved(QPointF position)
{
    // When the position maps to no category, the selection stays as it was.
    if (const auto category = m_chart->chartGeometry().xCategoryAt(position.x()))
        setSelectedFactor(*category);
}

void AttributionWaterfallChartView::onClicked(QPointF position)
{
    // Unlike a move, a click outside the categories is passed on too, as an empty optional, and
    // selectionAfterClick decides what it means.
    setSelectedFactor(
        selectionAfterClick(m_selectedFactor, m_chart->chartGeometry().xCategoryAt(position.x())));
}

void AttributionWaterfallChartView::showFocus()
{
    const WaterfallBar* bar = focusedBar(m_bars, m_selectedFactor);
    if (!bar)
        return;
    m_pillLabel->setText(bar->label);
    m_pillAmount->setText(signedDollars(bar->dollars));
    // Zero counts as a gain here, as it does for the amount's place in makeChart.
    m_pillAmount->setColor(bar->dollars >= 0 ? ConsoleTheme::emerald() : ConsoleTheme::crimson());
    m_pillShare->setText(shareOfInitialText(*bar));
    m_pillShare->setVisible(bar->pctOfInitial.has_value());
}

void AttributionWaterfallChartView::rebuildChart()
{
    const QList<WaterfallBar> bars = m_bars;
    const std::optional<QString> selected = m_selectedFactor;
    // The builder owns copies of the bars and the selection, so it can run later without reading
    // this view's members; QList shares its data, which keeps the copy cheap.
    m_chart->setChartBuilder([bars, selected] { return makeChart(bars, selected); });
}

Chart AttributionWaterfallChartView::makeChart(const QList<WaterfallBar>& bars,
                                               const std::optional<QString>& selectedFactor)
{
    Chart chart;
    chart.add(RuleMark::horizontal(
        0.0,
        ChartStroke::dashed(ConsoleTheme::secondaryInk().withOpacity(0.45).resolved(), 1, 4, 4)));
    const QColor annotationInk = ConsoleTheme::secondaryInk().resolved();
    const QFont annotationFont = ConsoleFont::technicalID();
    for (const WaterfallBar& bar : bars) {
        BarMark mark;
        mark.category = bar.label;
        mark.start = bar.start;
        mark.end = bar.end;
        mark.fill = PositionViewParts::roleColor(barColorRole(bar)).resolved();
        mark.opacity = barOpacity(bar, selectedFactor);
        mark.widthRatio = barWidthRatio;
        mark.cornerRadius = barCornerRadius;
        ChartAnnotation value;
        value.text = formatCompactUSD(bar.dollars);
        value.position =
            bar.dollars >= 0 ? ChartAnnotation::Position::Top : ChartAnnotation::Position::Bottom;
        value.spacing = 4;
        value.font = annotationFont;
        value.color = annotationInk;
        mark.annotations.append(value);
        chart.add(mark);
        // Keeps the bars' order on the axis; two bars with one label share a single category.
        if (!chart.xAxis.categories.contains(bar.label))
            chart.xAxis.categories.append(bar.label);
    }
    chart.yAxis.title = QStringLiteral("USD");
    // Room above and below the bars for the amounts written beyond their ends.
    double low = 0;
    // Both ends start at zero, so the dashed zero line lies inside the domain even when the bars
    // are all on one side of it. fmin and fmax pass over a NaN operand, so one such bar end leaves
    // the range intact.
    double high = 0;
    for (const WaterfallBar& bar : bars) {
        low = std::fmin(low, std::fmin(bar.start, bar.end));
        high = std::fmax(high, std::fmax(bar.start, bar.end));
    }
    // Bars from -100 to 500 span 600, so the margin is 84 and the axis runs from -184 to 584. With
    // no bars the span is 0, and the floor of 1 still gives an axis from -1 to 1 instead of an
    // empty range.
    const double margin = std::fmax((high - low) * 0.14, 1.0);
    chart.yAxis.domain = std::pair(low - margin, high + margin);
    chart.legend.visibility = ChartLegend::Visibility::Hidden;
    return chart;
}
