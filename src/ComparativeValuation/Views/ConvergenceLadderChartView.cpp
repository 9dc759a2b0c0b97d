/*
 * Shows a convergence study as a column of up to three parts: the summary text, a line chart of
 * the lattice ladder and a table of the finite-difference ladder. The constructor decides which
 * parts exist by testing the two ladders for rungs. The chart is described by the static
 * makeChart, which the canvas calls through a builder, while the table is built once from labels.
 * Both take their figures from ConvergenceLadderSeries, so this code only arranges and styles
 * them.
 */
#include "ComparativeValuation/Views/ConvergenceLadderChartView.h"

#include "ComparativeValuation/ConvergenceLadderSeries.h"
#include "ComparativeValuation/Views/ComparativeChartCanvas.h"
#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/Chart.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int sectionSpacing = 14;
constexpr int panelSpacing = 8;
constexpr int panelPadding = 14;
constexpr int columnSpacing = 18;
constexpr int rowSpacing = 6;
constexpr qreal panelRadius = 7;

// Copies the points into a mark with a solid stroke. Passing no symbol gives a bare line without
// point markers.
LineMark ladderLine(const QString& series, const QList<QPointF>& points, const QColor& color,
                    std::optional<PointSymbol> symbol)
{
    LineMark mark;
    mark.series = series;
    mark.stroke = ChartStroke::solid(color, 2);
    mark.stroke.join = Qt::RoundJoin;
    mark.symbol = symbol;
    for (const QPointF& point : points)
        mark.points.append({point.x(), point.y()});
    return mark;
}

// One line without truncation, so a figure is never cut short and the grid column has to be wide
// enough for it.
ConsoleTextLabel* cell(const QString& text, const QFont& font, const ConsoleColor& color,
                       Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new ConsoleTextLabel(text, font, color, parent);
    label->setMaximumLineCount(1);
    label->setAllowsTruncation(false);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

ConvergenceLadderChartView::ConvergenceLadderChartView(const ConvergenceStudyDTO& convergence,
                                                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("convergenceLadderChart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);

    auto* summary = new ConsoleTextLabel(convergence.summary, ConsoleFont::secondary(),
                                         ConsoleTheme::secondaryInk(), this);
    summary->setObjectName(QStringLiteral("convergenceSummary"));
    column->addWidget(summary);

    // With an empty ladder m_chart stays null, which callers of chart() must expect.
    if (!convergence.crrLadder.isEmpty()) {
        m_chart = new ComparativeChartCanvas(this);
        m_chart->setObjectName(QStringLiteral("convergenceLatticeChart"));
        m_chart->setAccessibleName(QStringLiteral("Lattice convergence chart"));
        m_chart->setMinimumHeight(minimumChartHeight);
        // The study is captured by value because the builder can run after the constructor's
        // reference has ended. makeChart is static, so the builder needs nothing from the view.
        m_chart->setChartBuilder([convergence] { return makeChart(convergence); });
        column->addWidget(m_chart);
    }
    if (!convergence.fdLadder.isEmpty())
        column->addWidget(buildMeshPanel(convergence));
}

// Needs a ladder with at least one step, which the constructor ensures by testing crrLadder before
// it sets the builder. Colours are resolved inside, so each build uses the colours current at that
// time.
Chart ConvergenceLadderChartView::makeChart(const ConvergenceStudyDTO& convergence)
{
    const ConvergenceLadderSeries::LatticeLines lines =
        ConvergenceLadderSeries::latticeLines(convergence);
    const QColor violet = ConsoleTheme::slateViolet().resolved();
    const QColor emerald = ConsoleTheme::emerald().resolved();
    const QColor blue = ConsoleTheme::electricBlue().resolved();

    Chart chart;
    chart.add(ladderLine(QStringLiteral("CRR Raw"), lines.raw, violet, PointSymbol::Circle));
    chart.add(ladderLine(QStringLiteral("CRR Control Variate"), lines.controlVariate, emerald,
                         PointSymbol::Circle));
    // Drawn without markers and dashed, to set it apart from the two marked lines. The solid
    // stroke from ladderLine is replaced as a whole.
    LineMark richardson =
        ladderLine(QStringLiteral("CRR Richardson"), lines.richardson, blue, std::nullopt);
    richardson.stroke = ChartStroke::dashed(blue, 1.6, 4, 3);
    chart.add(richardson);

    const auto entry = [](const QString& label, const QColor& color, const QList<double>& dash) {
        ChartLegendEntry legend;
        legend.label = label;
        legend.color = color;
        legend.swatch = ChartLegendEntry::Swatch::Line;
        legend.dash = dash;
        return legend;
    };
    // The legend is written by hand, so its labels, colours and the 4-3 dash must be kept equal to
    // those of the lines above.
    chart.legend.entries = {entry(QStringLiteral("CRR Raw"), violet, {}),
                            entry(QStringLiteral("CRR Control Variate"), emerald, {}),
                            entry(QStringLiteral("CRR Richardson"), blue, {4, 3})};
    chart.xAxis.title = QStringLiteral("Lattice Steps (log scale)");
    chart.xAxis.scaleKind = ChartAxis::ScaleKind::Logarithmic;
    // Marks at the rungs themselves: they stand evenly apart when each doubles the last.
    const QList<double> steps = ConvergenceLadderSeries::latticeSteps(convergence);
    chart.xAxis.tickValues = steps;
    // The axis runs from the coarsest rung to the finest, not to the next power of ten.
    const auto [fewest, most] = std::minmax_element(steps.begin(), steps.end());
    // Steps of 50, 100 and 200 give an axis from 50 to 200. A single rung has no width to span,
    // and zero has no place on a logarithmic scale, so in those cases the domain is left unset.
    if (*fewest > 0 && *fewest < *most)
        chart.xAxis.domain = std::pair(*fewest, *most);
    chart.xAxis.labelFormat = QStringLiteral("%.0f");
    chart.yAxis.title = QStringLiteral("Model Value (USD/share)");
    return chart;
}

// Lays the table out by grid row: headers in row 0, a rule across all columns in row 1, and the
// rungs from row 2 on.
QWidget* ConvergenceLadderChartView::buildMeshPanel(const ConvergenceStudyDTO& convergence)
{
    auto* panel = new ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), panelRadius, this);
    panel->setObjectName(QStringLiteral("convergenceMeshPanel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    stack->setSpacing(panelSpacing);
    auto* title =
        new ConsoleTextLabel(QStringLiteral("QuantLib FD PDE Mesh Convergence"),
                             ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(), panel);
    stack->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(columnSpacing);
    grid->setVerticalSpacing(rowSpacing);
    const QStringList headers{QStringLiteral("Mesh"), QStringLiteral("Value"),
                              QStringLiteral("Delta"), QStringLiteral("Gamma"),
                              QStringLiteral("Step \u0394")};
    // The first column holds the mesh names and is left-aligned; the figures are right-aligned,
    // headers included, so that each header stands over its numbers.
    for (int c = 0; c < headers.size(); ++c)
        grid->addWidget(cell(headers[c], ConsoleFont::kicker(), ConsoleTheme::secondaryInk(),
                             c == 0 ? Qt::AlignLeft : Qt::AlignRight, panel),
                        0, c);
    grid->addWidget(new ConsoleRule(panel), 1, 0, 1, int(headers.size()));
    int row = 2;
    for (const ConvergenceLadderSeries::MeshRow& rung :
         ConvergenceLadderSeries::meshRows(convergence)) {
        // The order must match the headers, since a cell's column is simply its index in this
        // list.
        const QStringList texts{rung.mesh, rung.value, rung.delta, rung.gamma, rung.stepDelta};
        for (int c = 0; c < texts.size(); ++c) {
            auto* label = cell(texts[c], ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(),
                               c == 0 ? Qt::AlignLeft : Qt::AlignRight, panel);
            // Names count rungs from zero, so the first rung, in grid row 2, has its delta in
            // meshCell_0_2.
            label->setObjectName(QStringLiteral("meshCell_%1_%2").arg(row - 2).arg(c));
            grid->addWidget(label, row, c);
        }
        ++row;
    }
    // The columns keep their widths at the left of a wide panel.
    grid->setColumnStretch(int(headers.size()), 1);
    stack->addLayout(grid);
    return panel;
}
