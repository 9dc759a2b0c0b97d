/*
 * Builds a widget that sets each method's estimated P/L against full repricing, first as a bar
 * chart and then as a table with the error of each. When a higher-order breakdown is supplied, a
 * row of captioned amounts follows. The constructor does all the widget work once from its
 * arguments, and the chart is produced through a stored builder that calls makeChart.
 */
#include "PositionAttribution/Views/ApproximationComparisonView.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"
#include "Design/charts/AdaptiveChartView.h"
#include "Design/charts/Chart.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

using namespace PositionAttributionCharts;
using PositionViewParts::text;

// Stacks a caption over a signed dollar amount in a bordered plate. The plate belongs to the given
// parent, and the caller still has to place it in a layout.
QWidget* metricPill(const QString& label, double dollars, QWidget* parent)
{
    auto* pill = new ConsoleBorderedPlate(ConsoleTheme::surfaceElevated(), ConsoleTheme::hairline(),
                                          6, parent);
    pill->setObjectName(QStringLiteral("higherOrderPill"));
    auto* column = new QVBoxLayout(pill);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(3);
    auto* caption = text(label, ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), pill);
    auto* amount = text(signedDollars(dollars), ConsoleFont::numericReadout(),
                        ConsoleTheme::primaryInk(), pill);
    // Truncation is turned off for both labels because a shortened amount could be read as a
    // different number.
    caption->setAllowsTruncation(false);
    amount->setAllowsTruncation(false);
    column->addWidget(caption);
    column->addWidget(amount);
    return pill;
}

} // namespace

// An empty list still gives the title, chart, headers and rule, just without table rows. An empty
// optional ends the view after the table.
ApproximationComparisonView::ApproximationComparisonView(
    const QList<ApproximationComparison>& approximations,
    const std::optional<HigherOrderBreakdown>& higherOrder, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("approximationComparison"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(text(QStringLiteral("Greek Approximations vs Full Deterministic Repricing"),
                           ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(), this));

    auto* chart = new AdaptiveChartView(this);
    chart->setObjectName(QStringLiteral("approximationChart"));
    chart->setFixedHeight(chartHeight);
    // The list is captured by value because the builder can outlive the constructor's reference
    // argument. QList shares its data implicitly, so the copy is cheap. The lambda does not
    // capture this, which works only while makeChart is static.
    chart->setChartBuilder([approximations] { return makeChart(approximations); });
    column->addWidget(chart);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    const QStringList headers{QStringLiteral("Method"), QStringLiteral("Est. P/L"),
                              QStringLiteral("Error vs Repricing")};
    // Row 0 holds the headers. The method column aligns left and the two amount columns align
    // right, matching the cells below them.
    for (int c = 0; c < headers.size(); ++c) {
        auto* header = text(headers[c], ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), this);
        header->setAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                    : Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(header, 0, c);
    }
    // The rule takes row 1 and spans three columns, which is why the data starts at row 2. Adding
    // a header means widening this span as well.
    grid->addWidget(new ConsoleRule(this), 1, 0, 1, 3);
    int row = 2;
    for (const ApproximationComparison& method : approximations) {
        auto* label = text(method.label, ConsoleFont::control(), ConsoleTheme::primaryInk(), this);
        auto* estimate = text(signedDollars(method.estimatedPnlDollars),
                              ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), this);
        // The colour follows the error against repricing, not the estimate, so a profitable
        // estimate can still have an error in another colour.
        auto* error = text(
            signedDollars(method.errorVsRepricingDollars), ConsoleFont::numericReadout(),
            PositionViewParts::roleColor(approximationErrorRole(method.errorVsRepricingDollars)),
            this);
        // Every row's error label shares this name, so a lookup by name has to use findChildren to
        // reach them all.
        error->setObjectName(QStringLiteral("approximationError"));
        for (ConsoleTextLabel* amount : {estimate, error}) {
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            amount->setAllowsTruncation(false);
        }
        grid->addWidget(label, row, 0);
        grid->addWidget(estimate, row, 1);
        grid->addWidget(error, row, 2);
        ++row;
    }
    // The method column absorbs spare width, which keeps the two amount columns together at the
    // right edge.
    grid->setColumnStretch(0, 1);
    column->addLayout(grid);

    // Everything below depends on the breakdown, so content that must appear in every case has to
    // be added above this return.
    if (!higherOrder)
        return;
    column->addWidget(new ConsoleRule(this));
    column->addWidget(
        text(QStringLiteral("Higher-Order & Dividend Decomposition of Standard Residual"),
             ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), this));
    auto* pills = new QWidget(this);
    pills->setObjectName(QStringLiteral("higherOrderPills"));
    auto* flow = new ConsoleWrappingRowLayout(12, 0, pills);
    flow->setContentsMargins(0, 0, 0, 0);
    // Array order is display order, from the named terms to the remainder that they leave
    // unexplained.
    const std::pair<QString, double> terms[] = {
        {QStringLiteral("Vanna"), higherOrder->vannaDollars},
        {QStringLiteral("Vomma"), higherOrder->vommaDollars},
        {QStringLiteral("Charm"), higherOrder->charmDollars},
        {QStringLiteral("Div Yield"), higherOrder->dividendYieldDollars},
        {QStringLiteral("3rd+ Order"), higherOrder->unexplainedHigherOrderDollars}};
    for (const auto& [label, dollars] : terms)
        flow->addWidget(metricPill(label, dollars, pills));
    column->addWidget(pills);
}

// Gives each method one horizontal bar from zero to its estimate, with the signed amount at the
// bar's outer end. It reads only the list and the theme, so it can be run again for the same data.
Chart ApproximationComparisonView::makeChart(const QList<ApproximationComparison>& approximations)
{
    Chart chart;
    const QColor ink = ConsoleTheme::secondaryInk().resolved();
    for (const ApproximationComparison& method : approximations) {
        BarMark bar;
        bar.orientation = Qt::Horizontal;
        bar.category = shortMethodName(method.method);
        bar.start = 0;
        bar.end = method.estimatedPnlDollars;
        // An exact, case-sensitive match on the method identifier picks out the reference bar. Any
        // other identifier gets the cyan, slightly transparent style.
        const bool reference = method.method == QLatin1String("full_repricing");
        bar.fill = reference ? ConsoleTheme::electricBlue().resolved()
                             : ConsoleTheme::signalCyan().resolved();
        bar.opacity = reference ? 1.0 : 0.85;
        bar.widthRatio = 0.6;
        ChartAnnotation value;
        value.text = signedDollars(method.estimatedPnlDollars);
        // A bar for -50 ends left of zero, so its amount goes on the leading side, clear of the
        // bar. Zero counts as positive and is labelled on the trailing side.
        value.position = method.estimatedPnlDollars >= 0 ? ChartAnnotation::Position::Trailing
                                                         : ChartAnnotation::Position::Leading;
        value.alignment = ChartAnnotation::Alignment::Center;
        value.font = ConsoleFont::technicalID();
        value.color = ink;
        bar.annotations.append(value);
        chart.add(bar);
    }
    chart.xAxis.title = QStringLiteral("Estimated P/L");
    chart.yAxis.onLeadingEdge = true; // the method names read first
    // Room beyond the longest bars for their amounts.
    double low = 0;
    // Both bounds start at zero so that the range includes the bars' baseline even when all
    // estimates have the same sign. fmin and fmax also pass over a NaN estimate and keep the bound
    // found so far.
    double high = 0;
    for (const ApproximationComparison& method : approximations) {
        low = std::fmin(low, method.estimatedPnlDollars);
        high = std::fmax(high, method.estimatedPnlDollars);
    }
    // The margin is 22 percent of the span, but at least one dollar, and is added only on a side
    // that has bars. Estimates of -100 and 400 span 500, so the margin is 110 and the axis runs
    // from -210 to 510. A single estimate of 2 would give 0.44, so the minimum applies and the
    // axis runs from 0 to 3.
    const double margin = std::fmax((high - low) * 0.22, 1.0);
    chart.xAxis.domain = std::pair(low < 0 ? low - margin : 0.0, high > 0 ? high + margin : 0.0);
    chart.legend.visibility = ChartLegend::Visibility::Hidden;
    return chart;
}
