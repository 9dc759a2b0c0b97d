/*
 * Shows sensitivity curves for one chosen axis above a matrix for one chosen metric, both from the
 * same report. The view holds the report and the axis, while the metric lives in the matrix grid.
 * A new report refreshes both halves and leaves the selections alone; a tab click refreshes only
 * its own half. Curve points are turned into a chart by a builder handed to the chart view, which
 * carries its own copy of the points.
 */
#include "PositionAttribution/Views/ScenarioCurvesAndMatrixView.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScreenMemory.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/AdaptiveChartView.h"
#include "Design/charts/Chart.h"
#include "PositionAttribution/Views/PositionViewParts.h"
#include "PositionAttribution/Views/ScenarioMatrixGrid.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace PositionAttributionCharts;

// These arrays set which tabs exist and in what order. The axis array is also searched to turn a
// clicked tab back into its axis.
constexpr CurveAxis axes[] = {CurveAxis::spot, CurveAxis::vol, CurveAxis::time, CurveAxis::rate};
constexpr MatrixMetric metrics[] = {MatrixMetric::pnl, MatrixMetric::residual};
// Must equal the series name that curveSeries gives the repricing points. If they differ, that
// curve is drawn thin and dashed like the others.
const QString fullRepricing = QStringLiteral("Full Repricing");

// The title doubles as the tab's id, so the titles must differ from each other for a click to find
// the right axis.
QList<ConsoleSegmentedTab> axisTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (CurveAxis axis : axes)
        tabs.append({curveAxisTitle(axis), curveAxisTitle(axis), QString()});
    return tabs;
}

QList<ConsoleSegmentedTab> metricTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (MatrixMetric metric : metrics)
        tabs.append({matrixMetricTitle(metric), matrixMetricTitle(metric), QString()});
    return tabs;
}

QHBoxLayout* headerRow(const QString& title, QWidget* tabs, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(PositionViewParts::text(title, ConsoleFont::panelTitle(),
                                           ConsoleTheme::primaryInk(), parent),
                   1, Qt::AlignVCenter);
    row->addWidget(tabs, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// The axis strip reads m_axis while the members are being initialised, so that field must be
// declared, with its default, ahead of m_axisTabs.
ScenarioCurvesAndMatrixView::ScenarioCurvesAndMatrixView(const ScenarioAnalysisReport& report,
                                                         QWidget* parent)
    : QWidget(parent),
      m_axisTabs(new ConsoleSegmentedTabStrip(axisTabs(), curveAxisTitle(m_axis), this)),
      m_metricTabs(
          new ConsoleSegmentedTabStrip(metricTabs(), matrixMetricTitle(MatrixMetric::pnl), this)),
      m_chart(new AdaptiveChartView(this)), m_matrix(new ScenarioMatrixGrid(this))
{
    setObjectName(QStringLiteral("scenarioCurvesAndMatrix"));
    m_axisTabs->setObjectName(QStringLiteral("curveAxisPicker"));
    m_metricTabs->setObjectName(QStringLiteral("matrixMetricPicker"));
    ConsoleScreenMemory::keepChoice(*m_axisTabs);
    ConsoleScreenMemory::keepChoice(*m_metricTabs);
    m_chart->setObjectName(QStringLiteral("sensitivityCurvePlot"));
    m_chart->setFixedHeight(chartHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addLayout(
        headerRow(QStringLiteral("Sensitivity Curves: Repricing vs Taylor"), m_axisTabs, this));
    column->addWidget(m_chart);
    column->addWidget(new ConsoleRule(this));
    column->addLayout(
        headerRow(QStringLiteral("Spot \u00d7 Volatility Scenario Matrix"), m_metricTabs, this));
    column->addWidget(m_matrix);

    connect(m_axisTabs, &ConsoleSegmentedTabStrip::tabActivated, this, [this](const QString& id) {
        // The clicked id is compared with each axis title. An id that matches none leaves the axis
        // as it was, and the same curve is drawn again.
        for (CurveAxis axis : axes)
            if (curveAxisTitle(axis) == id)
                m_axis = axis;
        showCurves();
    });
    connect(m_metricTabs, &ConsoleSegmentedTabStrip::tabActivated, this, [this](const QString& id) {
        // Any id other than the residual title selects P/L.
        m_matrix->setMetric(id == matrixMetricTitle(MatrixMetric::residual) ? MatrixMetric::residual
                                                                            : MatrixMetric::pnl);
    });
    // The first report takes the same path as later ones, once the chart and the matrix exist.
    setReport(report);
}

MatrixMetric ScenarioCurvesAndMatrixView::matrixMetric() const
{
    return m_matrix->metric();
}

// The report is stored because a later tab click needs it to build the curve of another axis. The
// axis and the metric are not reset here.
void ScenarioCurvesAndMatrixView::setReport(const ScenarioAnalysisReport& report)
{
    m_report = report;
    m_matrix->setReport(report);
    showCurves();
}

void ScenarioCurvesAndMatrixView::showCurves()
{
    const QList<CurvePoint> points = curveSeries(m_report, m_axis);
    // The points are captured by value, so the builder can run again after this function has
    // returned or m_report has been replaced. It does not capture the view, so makeChart must not
    // depend on an instance.
    m_chart->setChartBuilder([points] { return makeChart(points); });
}

// Groups the points by series name. For points of series A, B, A at x = -5, -5, 0, the result is
// line A with two points and line B with one. No points give a chart with axis titles and no
// lines.
Chart ScenarioCurvesAndMatrixView::makeChart(const QList<CurvePoint>& points)
{
    // One line per model through its points in order: repricing solid, Taylor dashed.
    Chart chart;
    QList<LineMark> lines;
    for (const CurvePoint& point : points) {
        // Looks for the line already begun for this point's series. The points of different series
        // may therefore be interleaved, but those of one series must come in drawing order, as
        // nothing is sorted.
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const LineMark& mark) { return mark.series == point.series; });
        if (line == lines.end()) {
            LineMark mark;
            mark.series = point.series;
            if (point.series == fullRepricing) {
                mark.stroke.width = 2.5;
            } else {
                mark.stroke.width = 1.5;
                mark.stroke.dash = {5, 3};
            }
            mark.stroke.join = Qt::RoundJoin;
            lines.append(mark);
            // Appending can move the list's storage and make the old iterator invalid, so it is
            // set anew to the line just added.
            line = lines.end() - 1;
        }
        line->points.append({point.x, point.y});
    }
    // Lines join the chart only when all their points are gathered, in the order in which their
    // series first appeared.
    for (const LineMark& line : lines)
        chart.add(line);
    chart.xAxis.title = QStringLiteral("Parameter");
    chart.yAxis.title = QStringLiteral("P/L ($)");
    return chart;
}
