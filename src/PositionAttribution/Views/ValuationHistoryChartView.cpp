/*
 * Turns a list of checkpoint valuations into a chart with two modes. A new history and a tab click
 * each store their part of the state and then call showPoints, the one place that derives the
 * series, chooses between chart and placeholder, and hands the chart a builder. makeChart uses no
 * widget state and depends on its points alone.
 */
#include "PositionAttribution/Views/ValuationHistoryChartView.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleScreenMemory.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/AdaptiveChartView.h"
#include "Design/charts/Chart.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace PositionAttributionCharts;

// Each text serves as both leading fields of its tab entry and is what onModeActivated compares
// the activated id with, so the tab and the comparison must keep using the same constant.
const QString valuationTab = QStringLiteral("Value ($)");
const QString greeksTab = QStringLiteral("Net Greeks");

} // namespace

ValuationHistoryChartView::ValuationHistoryChartView(QWidget* parent)
    : QWidget(parent), m_tabs(new ConsoleSegmentedTabStrip({{valuationTab, valuationTab, QString()},
                                                            {greeksTab, greeksTab, QString()}},
                                                           valuationTab, this)),
      m_chart(new AdaptiveChartView(this)),
      m_placeholder(PositionViewParts::text(
          QStringLiteral("No complete checkpoint valuations available for plotting."),
          ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), this, 0))
{
    setObjectName(QStringLiteral("valuationHistoryChart"));
    m_tabs->setObjectName(QStringLiteral("historyModePicker"));
    ConsoleScreenMemory::keepChoice(*m_tabs);
    m_chart->setObjectName(QStringLiteral("valuationHistoryPlot"));
    // Chart and placeholder share one column and only one is visible at a time. A hidden widget
    // takes no room in a box layout, so the view is 15 pixels shorter while the placeholder shows.
    m_chart->setFixedHeight(chartHeight);
    m_placeholder->setObjectName(QStringLiteral("valuationHistoryPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setFixedHeight(placeholderHeight);

    auto* title =
        PositionViewParts::text(QStringLiteral("Position Valuation & Exposure History"),
                                ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(), this);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    // The title takes all the spare width, which pushes the tabs to the right edge.
    header->addWidget(title, 1, Qt::AlignVCenter);
    header->addWidget(m_tabs, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(m_chart);
    column->addWidget(m_placeholder);

    connect(m_tabs, &ConsoleSegmentedTabStrip::tabActivated, this,
            &ValuationHistoryChartView::onModeActivated);
    // Settles which of the two is visible before the first history arrives; otherwise both would
    // stand in the column.
    showPoints();
}

void ValuationHistoryChartView::setHistory(const QList<ValuationHistoryPoint>& history)
{
    m_history = history;
    showPoints();
}

void ValuationHistoryChartView::onModeActivated(const QString& id)
{
    // Any id other than the Greeks tab's selects the valuation mode.
    m_mode = id == greeksTab ? HistoryMode::greeks : HistoryMode::valuation;
    showPoints();
}

// Must run after every change to m_history or m_mode, since the chart holds its own copy of the
// points and does not follow the members.
void ValuationHistoryChartView::showPoints()
{
    const QList<SeriesPoint> points =
        m_mode == HistoryMode::greeks ? greekSeries(m_history) : valueSeries(m_history);
    m_chart->setVisible(!points.isEmpty());
    m_placeholder->setVisible(points.isEmpty());
    // The points are captured by value, so the builder stays valid after this function returns and
    // after the history is replaced.
    m_chart->setChartBuilder([points] { return makeChart(points); });
}

// Points of different series may be interleaved: A at c1, B at c1, A at c2 gives line A with two
// points, line B with one, and three point marks. No points give a chart with only its axis
// titles.
Chart ValuationHistoryChartView::makeChart(const QList<SeriesPoint>& points)
{
    // One line per series through its points in order; each point also marked on its own.
    Chart chart;
    QList<LineMark> lines;
    for (const SeriesPoint& point : points) {
        // A linear search keeps the lines in the order in which their series first appear, which a
        // sorted map would lose.
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const LineMark& mark) { return mark.series == point.series; });
        if (line == lines.end()) {
            LineMark mark;
            mark.series = point.series;
            mark.stroke.width = 2;
            mark.stroke.join = Qt::RoundJoin;
            mark.stroke.cap = Qt::RoundCap;
            lines.append(mark);
            // Appending may move the list's storage, so the iterator is taken again before it is
            // used.
            line = lines.end() - 1;
        }
        line->points.append({point.label, point.value});
    }
    for (const LineMark& line : lines)
        chart.add(line);
    // A series with a single point has no line segment to show, so its mark is what makes it
    // visible.
    for (const SeriesPoint& point : points) {
        PointMark mark;
        mark.at = {point.label, point.value};
        mark.series = point.series;
        mark.symbolSize = 36;
        chart.add(mark);
    }
    chart.symbolsBySeries = true;
    chart.xAxis.title = QStringLiteral("Checkpoint");
    chart.yAxis.title = QStringLiteral("Value");
    return chart;
}
