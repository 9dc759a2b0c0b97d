/*
 * Draws the forecast fan by session, with overlays of other estimators, a long-run anchor and a
 * marker for one session. Six view model signals lead to one refresh(), which renews the subtitle,
 * note, chips, plot and legend from the model. Pointer movement takes the same route: the handler
 * writes the hovered session to the model, and the redraw follows from the model's signal.
 * makeChart() and refresh() each derive the anchor and the overlays from the model, so a change to
 * one usually needs the same change in the other.
 */
#include "NimboLaboratory/Views/NimboTrajectoryFanChart.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboLaboratory/NimboLabViewModel.h"

#include <QVBoxLayout>

using namespace NimboLabChartData;

namespace {

// The member pointers choose which pair of limits to read, so one function serves the 50, 80 and
// 90 bands. A point's session is its x value.
AreaMark band(const QList<FanBandPoint>& points, double FanBandPoint::*low,
              double FanBandPoint::*high, double opacity)
{
    AreaMark area;
    area.fill = ConsoleTheme::electricBlue().withOpacity(opacity).resolved();
    for (const FanBandPoint& point : points)
        area.points.append({double(point.session), point.*low, point.*high});
    return area;
}

// Reads one value of each band point, chosen by the member pointer, so the lines share their x
// values with the bands.
LineMark path(const QList<FanBandPoint>& points, double FanBandPoint::*value, const QString& series,
              const ChartStroke& stroke)
{
    LineMark line;
    line.series = series;
    line.stroke = stroke;
    for (const FanBandPoint& point : points)
        line.points.append({double(point.session), point.*value});
    return line;
}

// Places the rule at the long-run level on the y axis, with its label above the line at the
// trailing end. The label has a filled background, so it stays readable over the marks behind it.
RuleMark anchorRule(double longRun)
{
    const ConsoleColor violet = ConsoleTheme::violetSoft();
    RuleMark rule = RuleMark::horizontal(
        longRun, ChartStroke::dashed(violet.withOpacity(0.85).resolved(), 1.4, 6, 4));
    ChartAnnotation annotation;
    annotation.text = longRunAnnotation(longRun);
    annotation.position = ChartAnnotation::Position::Top;
    annotation.alignment = ChartAnnotation::Alignment::Trailing;
    annotation.spacing = 6;
    annotation.font = ConsoleFont::technicalID();
    annotation.color = violet.resolved();
    annotation.background = ConsoleTheme::surfaceElevated().resolved();
    annotation.border = violet.withOpacity(0.35).resolved();
    annotation.cornerRadius = 4;
    annotation.padding = QMarginsF(7, 3, 7, 3);
    rule.annotations.append(annotation);
    return rule;
}

} // namespace

// The plot's callback holds the view model by reference, so the model must outlive the card. The
// last refresh() fills the card, since the signals report later changes alone.
NimboTrajectoryFanChart::NimboTrajectoryFanChart(NimboLabViewModel& viewModel, QWidget* parent)
    : NimboChartCard(parent), m_viewModel(viewModel),
      m_forecastNote(nimboLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::violetSoft(),
                                this, QStringLiteral("nimboFanForecastNote"))),
      m_plot(new NimboChartView([&viewModel] { return makeChart(viewModel); }, this)),
      m_legend(new NimboLegendRow(this))
{
    setObjectName(QStringLiteral("nimboTrajectoryFanCard"));
    setTitle(fanTitle());
    m_plot->setObjectName(QStringLiteral("nimboTrajectoryFanChart"));
    ConsolePlainText::setAccessibleName(*m_plot, fanTitle());
    m_plot->setMinimumHeight(280);
    m_plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_legend->setObjectName(QStringLiteral("nimboTrajectoryFanLegend"));
    contentLayout()->addWidget(m_forecastNote);
    contentLayout()->addWidget(m_plot, 1);
    contentLayout()->addWidget(m_legend);

    connect(m_plot, &ChartView::pointerMoved, this, &NimboTrajectoryFanChart::onPointerMoved);
    // Clearing the hover hands the choice of session back to the selected horizon.
    connect(m_plot, &ChartView::pointerLeft, this,
            [this] { m_viewModel.setHoveredSession(std::nullopt); });
    // The hovered session is in this list because the marker is part of the chart and the chips
    // describe that session: moving to another one needs both again.
    for (auto signal :
         {&NimboLabViewModel::analysisChanged, &NimboLabViewModel::primaryEstimatorChanged,
          &NimboLabViewModel::selectedHorizonChanged,
          &NimboLabViewModel::useCalibratedIntervalsChanged,
          &NimboLabViewModel::comparisonEstimatorsChanged,
          &NimboLabViewModel::hoveredSessionChanged})
        connect(&m_viewModel, signal, this, &NimboTrajectoryFanChart::refresh);
    refresh();
}

// Depends on the view model alone and can be called without a card. Marks are added in a fixed
// order: bands, expected paths, anchor, overlays, marker.
Chart NimboTrajectoryFanChart::makeChart(const NimboLabViewModel& viewModel)
{
    const bool calibrated = viewModel.useCalibratedIntervals();
    const QList<TrajectoryStepPoint> trajectory = viewModel.activeTrajectory();
    const QList<FanBandPoint> points = fanBands(trajectory, calibrated);
    const EstimatorLabCard* card = viewModel.activeEstimatorCard();
    const auto fit = NimboPersistenceFigures::of(viewModel.analysis(), card);

    Chart chart;
    chart.legend.visibility = ChartLegend::Visibility::Hidden;
    if (!points.isEmpty()) {
        // The bands go from widest to narrowest with rising opacity. Where all three overlap,
        // ordinary alpha blending gives 1 - 0.89 x 0.84 x 0.76, about 0.43, so the middle of the
        // fan looks the densest.
        chart.add(band(points, &FanBandPoint::low90, &FanBandPoint::high90, 0.11));
        chart.add(band(points, &FanBandPoint::low80, &FanBandPoint::high80, 0.16));
        chart.add(band(points, &FanBandPoint::low50, &FanBandPoint::high50, 0.24));
        chart.add(path(points, &FanBandPoint::expectedCumulative, QStringLiteral("Active Expected"),
                       ChartStroke::solid(ConsoleTheme::electricBlue().resolved(), 2.5)));
        chart.add(path(points, &FanBandPoint::expectedDaily, QStringLiteral("Expected Daily h_s"),
                       ChartStroke::dashed(ConsoleTheme::signalCyan().withOpacity(0.85).resolved(),
                                           1.5, 4, 3)));
    }
    if (const auto longRun = longRunAnchor(fit, trajectory))
        chart.add(anchorRule(*longRun));
    // The active card may be null, in which case no method is passed. refresh() makes the matching
    // call for the legend.
    const auto overlays = fanOverlays(viewModel.comparisonEstimators(),
                                      card ? std::optional<QString>(card->method) : std::nullopt,
                                      viewModel.analysis());
    // Becomes true for the fan or for one overlay with points; the anchor and the marker do not
    // count as paths.
    bool drawsAPath = !points.isEmpty();
    for (const FanOverlay& overlay : overlays) {
        // An overlay without points adds no line and does not switch the axis labels on.
        if (overlay.points.isEmpty())
            continue;
        drawsAPath = true;
        LineMark line;
        line.series = overlay.method;
        line.stroke = ChartStroke::dashed(nimboTintColor(overlay.tint).resolved(), 1.7, 5, 3);
        for (const QPointF& point : overlay.points)
            line.points.append({point.x(), point.y()});
        chart.add(line);
    }
    // The marker is added even when there is no path. markerSession() gets the same two arguments
    // in refresh(), so withheld chips and the marker refer to the same session.
    chart.add(RuleMark::vertical(
        double(markerSession(viewModel.hoveredSession(), viewModel.selectedHorizon())),
        ChartStroke::solid(ConsoleTheme::primaryInk().withOpacity(0.35).resolved(), 1)));

    // The domain is fixed and not taken from the data, so the sessions keep their places when the
    // estimator or the horizon changes.
    chart.xAxis.domain = std::pair(double(firstSession), double(lastSession));
    chart.xAxis.tickValues = {1, 5, 10, 15, 21};
    // Rounds to a whole session before adding the suffix: 21.0 reads "21d" and 4.6 would read
    // "5d".
    chart.xAxis.labelFormatter = [](double value) {
        return QString::number(qint64(std::llround(value))) + u'd';
    };
    chart.yAxis.onLeadingEdge = true;
    chart.yAxis.showsTicks = false;
    // The doubled percent sign prints a literal one, so 18.4 reads "18%".
    chart.yAxis.labelFormat = QStringLiteral("%.0f%%");
    // With no path to draw (no fit gives a forecast) the axis has no volatilities to label.
    chart.yAxis.showsLabels = drawsAPath;
    return chart;
}

// Rebuilds everything the card shows, whichever signal arrived, and keeps no state between calls.
// The forecast source is read once, so the note, the chips and the legend agree on which estimator
// supplies the forecast.
void NimboTrajectoryFanChart::refresh()
{
    const bool calibrated = m_viewModel.useCalibratedIntervals();
    setSubtitle(fanSubtitle(calibrated));
    const NimboForecastSource source = m_viewModel.forecastSource();
    const EstimatorLabCard* card = source.card;
    const NimboLabAnalysisResponse& analysis = m_viewModel.analysis();
    const auto fit = NimboPersistenceFigures::of(analysis, card);
    // Which estimator stands in for the one put in front, and whose factors widen a calibrated
    // fan that are not its own forecasts' (NimboLabScreenTexts::fanNotes).
    const QStringList notes = NimboLabScreenTexts::fanNotes(analysis, source, calibrated);
    // Several notes run together in one label, separated by a space; with none, the label is
    // hidden and leaves its room to the plot.
    m_forecastNote->setText(notes.join(u' '));
    m_forecastNote->setVisible(!notes.isEmpty());
    // No fit gives a forecast: the chips keep their places and read "—", the note says why.
    setChips(source.passedOver && !card
                 ? withheldFanChips(
                       markerSession(m_viewModel.hoveredSession(), m_viewModel.selectedHorizon()),
                       calibrated)
                 : fanChips(m_viewModel.hoveredOrSelectedStep(), calibrated, fit));
    m_plot->rebuild();

    // One entry stands for all three bands, so its swatch has a single opacity of 0.32 that
    // matches none of them exactly.
    QList<NimboLegendRow::Entry> entries{
        {ConsoleTheme::electricBlue(), QStringLiteral("Expected Cumulative \u03c3(s)")},
        {ConsoleTheme::electricBlue().withOpacity(0.32),
         QStringLiteral("50% / 80% / 90% Predictive Fan")}};
    // Only an estimator that reverts to a long-run level draws (and names) its anchor.
    if (longRunAnchor(fit, m_viewModel.activeTrajectory()))
        entries.append({ConsoleTheme::violetSoft(), QStringLiteral("Long-Run Anchor \u221aL")});
    // Overlay entries use the same tint as their lines, which is what ties a legend name to a
    // curve.
    for (const FanOverlay& overlay : fanOverlays(
             m_viewModel.comparisonEstimators(),
             card ? std::optional<QString>(card->method) : std::nullopt, m_viewModel.analysis()))
        entries.append({nimboTintColor(overlay.tint), overlayLegendLabel(overlay)});
    m_legend->setEntries(entries);
}

// Converts the pointer's x position to an axis value and then to a session. Nothing is drawn here;
// the new marker arrives through hoveredSessionChanged.
void NimboTrajectoryFanChart::onPointerMoved(QPointF position)
{
    const ChartGeometry geometry = m_plot->chartGeometry();
    // An empty plot area has no width to map a position onto, so the movement is ignored.
    if (geometry.plot.isEmpty())
        return;
    // A position that gives no session leaves the previous hover in place; it is cleared when the
    // pointer leaves the plot.
    if (const auto session = hoveredSessionAt(geometry.xValueAt(position.x())))
        m_viewModel.setHoveredSession(*session);
}
