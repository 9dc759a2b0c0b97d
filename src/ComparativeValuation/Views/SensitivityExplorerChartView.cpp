/*
 * Builds the sensitivity panel and turns the current axis and metric into a chart. The constructor
 * lays out the header controls above the canvas and the footnote, then calls showSelection() for
 * the first display. Each user choice goes through a handler that stores it in a member and calls
 * showSelection() again, so that one method brings the controls, chart and footnote into step. The
 * canvas receives a builder rather than a finished chart, and the builder calls the static
 * makeChart() with its own copies of the series and metric.
 */
#include "ComparativeValuation/Views/SensitivityExplorerChartView.h"

#include "ComparativeValuation/SensitivityExplorerSeries.h"
#include "ComparativeValuation/Views/ComparativeChartCanvas.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleScreenMemory.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"
#include "Design/charts/Chart.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int sectionSpacing = 14;
constexpr int headerSpacing = 12;
constexpr int metricSpacing = 8;
constexpr int metricPickerWidth = 200;

// These names serve both as the series of the marks and as the legend labels, so a line and its
// legend entry read the same.
const QString intrinsicSeries = QStringLiteral("Immediate Intrinsic");
const QString europeanSeries = QStringLiteral("European BSM v2");
const QString americanSeries = QStringLiteral("American CRR v1");

// A picker that leaves the wheel to the scrolling page, so scrolling past it changes nothing.
class MetricPicker : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Qt passes an ignored wheel event on to the parent widget, which is how the scroll gets past
    // the picker.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// Turns a list of points into a line mark, keeping their order. The stroke is copied first, so the
// cap and join set below change the mark and not the caller's stroke, which the legend also uses.
LineMark line(const QString& series, const QList<QPointF>& points, const ChartStroke& stroke)
{
    LineMark mark;
    mark.series = series;
    mark.stroke = stroke;
    // Round ends and joins on the solid lines; a dash keeps its flat ends, as its pattern says.
    if (stroke.dash.isEmpty())
        mark.stroke.cap = Qt::RoundCap;
    mark.stroke.join = Qt::RoundJoin;
    for (const QPointF& point : points)
        mark.points.append({point.x(), point.y()});
    return mark;
}

// Takes colour and dash from the same stroke as the drawn line, so changing a stroke in
// makeChart() changes both. The stroke's width is not carried over.
ChartLegendEntry legendLine(const QString& label, const ChartStroke& stroke)
{
    ChartLegendEntry entry;
    entry.label = label;
    entry.color = stroke.color;
    entry.swatch = ChartLegendEntry::Swatch::Line;
    entry.dash = stroke.dash;
    return entry;
}

} // namespace

// The sweeps are held by value, so the view does not depend on the caller's object after
// construction. showSelection() comes last because it uses the picker, the canvas and the
// footnote.
SensitivityExplorerChartView::SensitivityExplorerChartView(
    const SensitivitySweepsDTO& sweeps, const std::optional<QString>& quantlibVersion,
    QWidget* parent)
    : QWidget(parent), m_sweeps(sweeps), m_quantlibVersion(quantlibVersion), m_chart(new ComparativeChartCanvas(this)),
      m_footnote(new ConsoleTextLabel(QString(), ConsoleFont::secondary(),
                                      ConsoleTheme::secondaryInk(), this))
{
    setObjectName(QStringLiteral("sensitivityExplorerChart"));

    // The header: the axis strip at the left, the metric control at the right; a narrow view
    // puts the metric control on a row of its own.
    auto* header = new ConsoleWrappingRowLayout(headerSpacing, headerSpacing);
    // Without axes no strip is made and m_axisStrip stays null, which is why showSelection() tests
    // it before use.
    if (!m_sweeps.axes.isEmpty()) {
        QList<ConsoleSegmentedTab> tabs;
        for (const auto& tab : SensitivityExplorerSeries::axisTabs(m_sweeps))
            tabs.append({tab.id, tab.label, QString()});
        m_axisStrip = new ConsoleSegmentedTabStrip(tabs, QString(), this);
        m_axisStrip->setObjectName(QStringLiteral("sensitivityAxisPicker"));
        ConsoleScreenMemory::keepChoice(*m_axisStrip);
        m_axisStrip->setAccessibleName(QStringLiteral("Swept input"));
        // The swept inputs are named by the service: their tabs give up width (their titles
        // cut) rather than widen the page.
        header->addShrinkingWidget(m_axisStrip);
        connect(m_axisStrip, &ConsoleSegmentedTabStrip::tabActivated, this,
                &SensitivityExplorerChartView::onAxisActivated);
    }
    auto* metric = new QWidget(this);
    auto* metricRow = new QHBoxLayout(metric);
    metricRow->setContentsMargins(0, 0, 0, 0);
    metricRow->setSpacing(metricSpacing);
    auto* metricLabel = new ConsoleTextLabel(QStringLiteral("Metric"), ConsoleFont::kicker(),
                                             ConsoleTheme::secondaryInk(), metric);
    metricLabel->setMaximumLineCount(1);
    metricLabel->setAllowsTruncation(false);
    metricRow->addWidget(metricLabel);
    // Made after the axis strip at its left: Tab follows the order widgets were made in.
    m_metricPicker = new MetricPicker(metric);
    m_metricPicker->setObjectName(QStringLiteral("sensitivityMetricPicker"));
    m_metricPicker->setAccessibleName(QStringLiteral("Metric"));
    m_metricPicker->setFont(ConsoleFont::control());
    m_metricPicker->setFixedWidth(metricPickerWidth);
    // Items are added in the order of all(), so an item's index is also its metric's index there.
    // onMetricActivated() and showSelection() both rely on this; sorting or filtering the items
    // here would select the wrong metric.
    for (const SensitivityMetricSelection choice : SensitivityMetricSelections::all())
        m_metricPicker->addItem(SensitivityMetricSelections::rawValue(choice));
    metricRow->addWidget(m_metricPicker);
    header->addTrailingWidget(metric);
    // QComboBox emits activated only when the user picks an item, so setting the index from
    // showSelection() does not come back here.
    connect(m_metricPicker, &QComboBox::activated, this,
            &SensitivityExplorerChartView::onMetricActivated);

    m_chart->setObjectName(QStringLiteral("sensitivityChart"));
    m_chart->setAccessibleName(QStringLiteral("Sensitivity chart"));
    m_chart->setMinimumHeight(minimumChartHeight);
    m_footnote->setObjectName(QStringLiteral("sensitivityFootnote"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);
    column->addLayout(header);
    column->addWidget(m_chart);
    column->addWidget(m_footnote);
    showSelection();
}

const SensitivityAxisSeriesDTO* SensitivityExplorerChartView::activeSeries() const
{
    return SensitivityExplorerSeries::activeSeries(m_sweeps, m_selectedAxisId);
}

void SensitivityExplorerChartView::onAxisActivated(const QString& id)
{
    m_selectedAxisId = id;
    showSelection();
}

// An index outside the list, such as -1, leaves the metric and the display as they were.
void SensitivityExplorerChartView::onMetricActivated(int index)
{
    const QList<SensitivityMetricSelection> metrics = SensitivityMetricSelections::all();
    if (index < 0 || index >= metrics.size())
        return;
    m_selectedMetric = metrics[index];
    showSelection();
}

void SensitivityExplorerChartView::showSelection()
{
    const SensitivityAxisSeriesDTO* series = activeSeries();
    // The strip is given the axis of the series on display, not m_selectedAxisId. If the sweeps
    // lack the stored axis, the first series is shown and its tab is marked, while the stored id
    // stays unchanged.
    if (m_axisStrip)
        m_axisStrip->setSelection(series ? series->axis : QString());
    {
        // Keeps the picker from emitting currentIndexChanged while its index is set from code; the
        // braces end the block right after.
        const QSignalBlocker blocker(m_metricPicker);
        m_metricPicker->setCurrentIndex(
            int(SensitivityMetricSelections::all().indexOf(m_selectedMetric)));
    }
    m_chart->setVisible(series != nullptr);
    // A footnote can be missing even when there is a series; the label is then emptied and hidden.
    const std::optional<QString> footnote =
        series ? SensitivityExplorerSeries::footnote(*series, m_quantlibVersion) : std::nullopt;
    m_footnote->setText(footnote.value_or(QString()));
    m_footnote->setVisible(footnote.has_value());
    if (!series) {
        // The empty builder replaces any earlier one, so the hidden canvas keeps no old series.
        m_chart->setChartBuilder({});
        return;
    }
    // The builder captures these copies instead of the pointer or the view, so it can run later
    // whatever is selected by then. Each run resolves the theme colours again.
    const SensitivityAxisSeriesDTO shown = *series;
    const SensitivityMetricSelection metric = m_selectedMetric;
    m_chart->setChartBuilder([shown, metric] { return makeChart(shown, metric); });
}

Chart SensitivityExplorerChartView::makeChart(const SensitivityAxisSeriesDTO& series,
                                              SensitivityMetricSelection metric)
{
    const SensitivityExplorerSeries::Lines lines = SensitivityExplorerSeries::lines(series, metric);
    Chart chart;
    chart.add(RuleMark::vertical(
        lines.currentX,
        ChartStroke::dashed(ConsoleTheme::secondaryInk().withOpacity(0.6).resolved(), 1, 4, 4)));

    // The premium is a single line, so it has no series name and its legend is hidden. All other
    // metrics take the branch below.
    if (metric == SensitivityMetricSelection::earlyExercisePremium) {
        chart.add(line(QString(), lines.premium,
                       ChartStroke::solid(ConsoleTheme::slateViolet().resolved(), 2.5)));
        chart.legend.visibility = ChartLegend::Visibility::Hidden;
    } else {
        // The intrinsic line belongs to the model value alone: that metric gets three legend
        // entries, the other metrics of this branch two.
        const bool modelValue = metric == SensitivityMetricSelection::modelValue;
        const ChartStroke intrinsic =
            ChartStroke::dashed(ConsoleTheme::tertiaryInk().resolved(), 1.2, 3, 3);
        const ChartStroke european =
            ChartStroke::solid(ConsoleTheme::electricBlue().resolved(), 2.2);
        const ChartStroke american = ChartStroke::solid(ConsoleTheme::emerald().resolved(), 2.5);
        if (modelValue) {
            chart.add(line(intrinsicSeries, lines.intrinsic, intrinsic));
            chart.legend.entries.append(legendLine(intrinsicSeries, intrinsic));
        }
        chart.add(line(europeanSeries, lines.european, european));
        chart.add(line(americanSeries, lines.american, american));
        chart.legend.entries.append(legendLine(europeanSeries, european));
        chart.legend.entries.append(legendLine(americanSeries, american));
        // The metric is not tested here: lines() decides whether there are knots, and an empty
        // list adds no points. The knots get no legend entry.
        for (const QPointF& knot : lines.finiteDifferenceKnots) {
            PointMark point;
            point.at = {knot.x(), knot.y()};
            point.color = ConsoleTheme::slateViolet().resolved();
            point.symbolSize = 64;
            chart.add(point);
        }
        chart.legend.visibility = ChartLegend::Visibility::Visible;
    }
    chart.xAxis.title = SensitivityExplorerSeries::xAxisTitle(series);
    chart.yAxis.title = SensitivityMetricSelections::rawValue(metric);
    return chart;
}
