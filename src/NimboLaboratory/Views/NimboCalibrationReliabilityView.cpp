/*
 * Shows how past interval forecasts held up: coverage chips and bars, a timeline of realized
 * values with their bands and misses, and a painted ranking table. The card reads one view model
 * by reference, so that model must outlive it. Its signals lead to two refresh methods, one for
 * the evaluation and one for the timeline, so a change redraws only the part it touches. The
 * charts come from static builders handed to their views, while the table is given finished rows.
 */
#include "NimboLaboratory/Views/NimboCalibrationReliabilityView.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/ChartText.h"
#include "NimboLaboratory/NimboLabViewModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace NimboLabChartData;

namespace {

// makeCoverageChart() picks these by position to colour the series, and the texts must equal the
// series names that coverageBars() puts on its bars.
const QStringList coverageSeries{QStringLiteral("Nominal Target"), QStringLiteral("Uncalibrated"),
                                 QStringLiteral("OOS Causal Log-CQR")};

// The ranking table on the recessed surface: a header row, a divider, one row per method. The
// numeric columns keep their widths; the estimator column gives way first on a narrow card.
class RankingTable : public QWidget
{
public:
    explicit RankingTable(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("nimboWalkForwardRankingTable"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // updateGeometry() is needed because the fixed height changes with the number of rows, and
    // update() because new figures in the same number of rows change no size but still have to be
    // painted.
    void setRows(const QList<RankingRow>& rows)
    {
        m_rows = rows;
        updateGeometry();
        update();
    }
    const QList<RankingRow>& rows() const { return m_rows; }

    // The seven columns add up to 693 and their six gaps to 24; with 14 of padding on either side
    // the table asks for 745 pixels.
    QSize sizeHint() const override { return QSize(fullWidth() + 2 * padding, height(m_rows)); }
    // Only the estimator column may shrink, from 175 to 90, so the least width is 717 - 85 + 28 =
    // 660 pixels.
    QSize minimumSizeHint() const override
    {
        return QSize(fullWidth() - (widths[0] - minimumEstimatorWidth) + 2 * padding,
                     height(m_rows));
    }

protected:
    // The steps of y here and the sum in height() describe the same stack of header, divider and
    // rows, so a change to one needs the same change to the other.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ConsoleCardPainter::fillCard(painter, rect(), 7,
                                     ConsoleTheme::surfaceRecessed().resolved());
        ConsoleCardPainter::strokeCardBorder(painter, rect(), 7,
                                             ConsoleTheme::hairline().resolved());
        QList<qreal> columns(widths.begin(), widths.end());
        // The estimator column takes what the numeric columns, the gaps and the padding leave
        // over, which is width() - 570. At 745 pixels that is its nominal 175, at 900 it grows to
        // 330, and at 660 or less it stays at 90.
        columns[0] = std::max<qreal>(minimumEstimatorWidth,
                                     width() - 2 * padding - (fullWidth() - widths[0]));
        qreal y = padding;
        drawRow(painter, y, rankingHeader(), columns, ConsoleFont::kicker(),
                QList<QColor>(7, ConsoleTheme::secondaryInk().resolved()));
        y += rowHeight(ConsoleFont::kicker()) + spacing;
        painter.fillRect(QRectF(padding, y, width() - 2 * padding, 1),
                         ConsoleTheme::hairline().resolved());
        y += 1 + spacing;
        const QColor primary = ConsoleTheme::primaryInk().resolved();
        for (const RankingRow& row : m_rows) {
            QList<QColor> colors(7, primary);
            // Colours go by column and column 0 is the estimator, so 5 and 6 are the fifth and
            // sixth entries of row.cells.
            colors[5] = nimboTintColor(row.rawTint).resolved();
            colors[6] = ConsoleTheme::emerald().resolved();
            drawRow(painter, y, QStringList{row.estimator} + row.cells, columns,
                    ConsoleFont::numericReadout(), colors);
            y += rowHeight(ConsoleFont::numericReadout()) + spacing;
        }
    }

private:
    static constexpr int padding = 14;
    static constexpr int spacing = 6;
    static constexpr int columnGap = 4;
    static constexpr int minimumEstimatorWidth = 90;
    // One width per column in drawing order, the estimator first. The header, the cells of a row
    // and the lists of seven colours follow the same order and have to grow with it.
    static constexpr std::array<int, 7> widths{175, 60, 96, 92, 96, 78, 96};

    static int fullWidth()
    {
        int sum = 0;
        for (int width : widths)
            sum += width;
        return sum + columnGap * int(widths.size() - 1);
    }
    static qreal rowHeight(const QFont& font) { return QFontMetricsF(font).height(); }
    // The body counts a gap below each row, the last included; without rows the gap below the
    // divider is taken off again. With a header text 14 pixels high and three rows of 16, the sum
    // is 28 + 27 + 66 = 121.
    static int height(const QList<RankingRow>& rows)
    {
        const qreal header = rowHeight(ConsoleFont::kicker()) + 2 * spacing + 1;
        const qreal body = rows.size() * (rowHeight(ConsoleFont::numericReadout()) + spacing);
        return int(std::ceil(2 * padding + header + body - (rows.isEmpty() ? spacing : 0)));
    }

    // Stops at the shorter of cells and columns, so a row with too few cells leaves the rest of
    // its line blank. colors is read by the same index and must have an entry for each cell drawn.
    void drawRow(QPainter& painter, qreal y, const QStringList& cells, const QList<qreal>& columns,
                 const QFont& font, const QList<QColor>& colors) const
    {
        qreal x = padding;
        for (qsizetype i = 0; i < cells.size() && i < columns.size(); ++i) {
            // Method ids are set in the technical face, as the header is in the kicker face.
            const bool methodCell = i == 0 && font == ConsoleFont::numericReadout();
            const QFont& cellFont = methodCell ? ConsoleFont::technicalID() : font;
            painter.setPen(colors[i]);
            const QRectF cell(x, y, columns[i], rowHeight(font));
            // The table is painted with every frame of the card; its texts are shaped once (by
            // the chart kit's text memory) and elided only when they do not fit.
            const QString text =
                ChartText::width(cellFont, cells[i]) <= columns[i]
                    ? cells[i]
                    : QFontMetricsF(cellFont).elidedText(cells[i], Qt::ElideRight, columns[i]);
            ChartText::draw(painter, cellFont, cell,
                            (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
            x += columns[i] + columnGap;
        }
    }

    QList<RankingRow> m_rows;
};

} // namespace

// The chart builders capture the view model and not its data, so a rebuild picks up the state of
// that moment.
NimboCalibrationReliabilityView::NimboCalibrationReliabilityView(NimboLabViewModel& viewModel,
                                                                 QWidget* parent)
    : NimboChartCard(parent), m_viewModel(viewModel),
      m_reference(nimboLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::secondaryInk(),
                             this, QStringLiteral("nimboCoverageReference"))),
      m_coverage(new NimboChartView([&viewModel] { return makeCoverageChart(viewModel); }, this)),
      m_timeline(new NimboChartView([&viewModel] { return makeOriginTimeline(viewModel); }, this)),
      m_timelineTitle(nimboLabel(QString(), ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(),
                                 this, QStringLiteral("nimboOriginTimelineTitle"))),
      m_timelineSource(nimboLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::secondaryInk(),
                                  this, QStringLiteral("nimboOriginTimelineSource"))),
      m_table(new RankingTable(this))
{
    setObjectName(QStringLiteral("nimboCalibrationReliabilityCard"));
    m_coverage->setObjectName(QStringLiteral("nimboCoverageReliabilityChart"));
    m_coverage->setMinimumSize(280, 215);
    m_timeline->setObjectName(QStringLiteral("nimboOriginTimelineChart"));
    m_timeline->setMinimumSize(320, 215);
    for (ChartView* chart :
         {static_cast<ChartView*>(m_coverage), static_cast<ChartView*>(m_timeline)})
        chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* charts = new QHBoxLayout;
    charts->setSpacing(16);
    // Top alignment holds the bar chart to its hinted height, while the timeline beside it
    // stretches with the card.
    charts->addWidget(m_coverage, 1, Qt::AlignTop);
    auto* timeline = new QVBoxLayout;
    timeline->setSpacing(6);
    timeline->addWidget(m_timelineTitle);
    timeline->addWidget(m_timelineSource);
    timeline->addWidget(m_timeline, 1);
    charts->addLayout(timeline, 1);
    contentLayout()->addWidget(m_reference);
    contentLayout()->addLayout(charts, 1);
    contentLayout()->addWidget(m_table);

    // The timeline always charts the 21-session trace: a new horizon or primary estimator
    // leaves it as it is (only whether it is named beside the chips follows them), and only the
    // calibration switch redraws it besides a new analysis.
    for (auto signal :
         {&NimboLabViewModel::analysisChanged, &NimboLabViewModel::primaryEstimatorChanged,
          &NimboLabViewModel::selectedHorizonChanged})
        connect(&m_viewModel, signal, this, &NimboCalibrationReliabilityView::refreshEvaluation);
    for (auto signal :
         {&NimboLabViewModel::analysisChanged, &NimboLabViewModel::useCalibratedIntervalsChanged})
        connect(&m_viewModel, signal, this, &NimboCalibrationReliabilityView::refreshTimeline);
    // The connections act on later changes only, so the first contents are filled in here.
    refreshEvaluation();
    refreshTimeline();
}

Chart NimboCalibrationReliabilityView::makeCoverageChart(const NimboLabViewModel& viewModel)
{
    Chart chart;
    // The reference estimator is worked out with the same calls as in refreshEvaluation(), which
    // keeps the bars and the chips on one record. Change the two together.
    const auto stats = referenceStatistics(
        viewModel.activeWalkForwardMetrics(),
        viewModel.forecastSource().walkForwardMethod(viewModel.primaryEstimator()));
    for (const CoverageBar& bar : coverageBars(stats)) {
        BarMark mark;
        mark.category = bar.bandLabel;
        mark.end = bar.percentage;
        mark.series = bar.series;
        mark.dodgeBySeries = true;
        chart.add(mark);
    }
    chart.seriesColors = {
        {coverageSeries[0], ConsoleTheme::tertiaryInk().withOpacity(0.65).resolved()},
        {coverageSeries[1], ConsoleTheme::slateViolet().resolved()},
        {coverageSeries[2], ConsoleTheme::emerald().resolved()}};
    // Listing the categories fixes their order whatever bars the statistics give; the texts have
    // to match the bandLabel of the bars.
    chart.xAxis.categories = {QStringLiteral("Nominal 50%"), QStringLiteral("Nominal 80%"),
                              QStringLiteral("Nominal 90%")};
    chart.yAxis.domain = std::pair(0.0, 100.0);
    chart.yAxis.includesZero = true;
    return chart;
}

// Works in two passes: a band and a realized line for each series, then the misses of all series.
// A point with index 12, low -3, high 4 and realized 5 adds (12, -3, 4) to the band and (12, 5) to
// the line, and a mark at (12, 5) if it is flagged as a miss.
Chart NimboCalibrationReliabilityView::makeOriginTimeline(const NimboLabViewModel& viewModel)
{
    const QList<OriginTimelinePoint> points = NimboLabChartData::originTimeline(
        viewModel.analysis().walkForward.originTrace21GarchT8, viewModel.useCalibratedIntervals());
    const QList<OriginTimelineSeries> series = originTimelineSeries(points);
    Chart chart;
    // One security reads without a legend; a panel names each security's line.
    chart.legend.visibility =
        series.size() > 1 ? ChartLegend::Visibility::Visible : ChartLegend::Visibility::Hidden;
    for (const OriginTimelineSeries& each : series) {
        AreaMark band;
        band.fill = nimboTintColor(each.bandTint).withOpacity(0.18).resolved();
        LineMark realized;
        realized.series = each.name;
        const QColor line = nimboTintColor(each.lineTint).withOpacity(0.85).resolved();
        realized.stroke = ChartStroke::solid(line, 1.4);
        for (const OriginTimelinePoint& point : each.points) {
            band.points.append({double(point.index), point.low, point.high});
            realized.points.append({double(point.index), point.realized});
        }
        chart.add(band).add(realized);
        // The entry reuses the line's colour, opacity included, and is added for a single series
        // too, where the legend is hidden.
        chart.legend.entries.append({each.name, line, ChartLegendEntry::Swatch::Line, {}});
    }
    const QColor crimson = ConsoleTheme::crimson().resolved();
    for (const OriginTimelinePoint& point : points) {
        if (!point.miss)
            continue;
        PointMark miss;
        miss.at = {double(point.index), point.realized};
        miss.color = crimson;
        miss.symbolSize = 34;
        chart.add(miss);
    }
    chart.xAxis.hidden = true;
    return chart;
}

QString NimboCalibrationReliabilityView::originTimelineTitle() const
{
    return m_timelineTitle->text();
}

QString NimboCalibrationReliabilityView::originTimelineSource() const
{
    return m_timelineSource->text();
}

// The cast holds because the constructor puts a RankingTable in m_table and nothing here replaces
// it.
QList<RankingRow> NimboCalibrationReliabilityView::rankingRows() const
{
    return static_cast<RankingTable*>(m_table)->rows();
}

void NimboCalibrationReliabilityView::refreshEvaluation()
{
    const NimboLabAnalysisResponse& analysis = m_viewModel.analysis();
    const QMap<QString, WalkForwardMethodStats> metrics = m_viewModel.activeWalkForwardMetrics();
    setTitle(accuracyTitle(m_viewModel.selectedHorizon()));
    setSubtitle(accuracySubtitle(analysis.walkForward));
    // The record of the forecasts behind the interval shown, and the card that gives them when
    // it is another id (a production card resolved to EWMA).
    const NimboForecastSource source = m_viewModel.forecastSource();
    const QString preferred = source.walkForwardMethod(m_viewModel.primaryEstimator());
    setChips(coverageChips(referenceStatistics(metrics, preferred)));
    m_reference->setText(
        referenceRecordText(metrics, preferred, source.card ? source.card->method : QString()));
    // Hiding the label when it has no text also frees its place and spacing in the column.
    m_reference->setVisible(!m_reference->text().isEmpty());
    m_timelineSource->setText(
        NimboLabChartData::originTimelineSource(analysis, referenceMethod(metrics, preferred)));
    m_timelineSource->setVisible(!m_timelineSource->text().isEmpty());
    m_coverage->rebuild();
    static_cast<RankingTable*>(m_table)->setRows(NimboLabChartData::rankingRows(metrics));
}

void NimboCalibrationReliabilityView::refreshTimeline()
{
    m_timeline->rebuild();
    // The count is the length of the trace, capped at timelineOrigins. With a cap of 80, a trace
    // of 30 origins gives 30 and one of 200 gives 80.
    m_timelineTitle->setText(NimboLabChartData::originTimelineTitle(
        std::min<qsizetype>(m_viewModel.analysis().walkForward.originTrace21GarchT8.size(),
                            NimboLabChartData::timelineOrigins)));
}
