/*
 * Draws a card that compares estimators' forecasts at the selected horizon: a whisker and a point
 * per estimator, a shaded band for their spread, and a note strip below the plot. The constructor
 * builds the widgets once and ties four view model signals to refresh(), which sets the title,
 * chips and note and has the plot rebuild itself. The plot's builder is the static makeChart(),
 * which reads its data from the view model, so the card keeps no chart data. The view model is
 * held by reference, by the card and by that builder, and must outlive both.
 */
#include "NimboLaboratory/Views/NimboCompetingEstimatorsView.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboLaboratory/NimboLabViewModel.h"

#include <QHBoxLayout>
#include <QPainter>

using namespace NimboLabChartData;

namespace {

// The slate-violet wash behind the interpretation note.
class InterpretationStrip : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colours are resolved inside the paint call, so each repaint takes them from the
        // current appearance. The border is stroked after the fill with the same radius, so the
        // wash does not cover it.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ConsoleColor violet = ConsoleTheme::slateViolet();
        ConsoleCardPainter::fillCard(painter, rect(), 6, violet.withOpacity(0.1).resolved());
        ConsoleCardPainter::strokeCardBorder(painter, rect(), 6,
                                             violet.withOpacity(0.28).resolved());
    }
};

} // namespace

// Members are initialised in the order the header declares them, and m_strip must come before
// m_note because the label takes the strip as its parent.
NimboCompetingEstimatorsView::NimboCompetingEstimatorsView(NimboLabViewModel& viewModel,
                                                           QWidget* parent)
    : NimboChartCard(parent), m_viewModel(viewModel),
      m_plot(new NimboChartView([&viewModel] { return makeChart(viewModel); }, this)),
      m_strip(new InterpretationStrip(this)),
      m_note(nimboLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), m_strip,
                        QStringLiteral("nimboInterpretationNote")))
{
    setObjectName(QStringLiteral("nimboCompetingEstimatorsCard"));
    setSubtitle(competingSubtitle());
    m_plot->setObjectName(QStringLiteral("nimboEstimatorDisagreementChart"));
    m_plot->setMinimumHeight(255);
    m_plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_strip->setObjectName(QStringLiteral("nimboInterpretationStrip"));
    auto* stripRow = new QHBoxLayout(m_strip);
    stripRow->setContentsMargins(10, 10, 10, 10);
    stripRow->setSpacing(10);
    stripRow->addWidget(new ConsoleSymbolView(QStringLiteral("exclamationmark.triangle.fill"),
                                              ConsoleTheme::violetSoft(), 13, m_strip),
                        0, Qt::AlignVCenter);
    stripRow->addWidget(m_note, 1);
    // The stretch of 1 hands spare height to the plot, while the strip keeps the height its note
    // needs.
    contentLayout()->addWidget(m_plot, 1);
    contentLayout()->addWidget(m_strip);

    // One slot serves all four signals. The list works only because these signals share one
    // pointer type.
    for (auto signal :
         {&NimboLabViewModel::analysisChanged, &NimboLabViewModel::primaryEstimatorChanged,
          &NimboLabViewModel::selectedHorizonChanged,
          &NimboLabViewModel::useCalibratedIntervalsChanged})
        connect(&m_viewModel, signal, this, &NimboCompetingEstimatorsView::refresh);
    // The signals report later changes only, so the first content has to be set here.
    refresh();
}

// Being static, it needs no card to make a chart. The colours are resolved into the marks, so a
// chart fits one appearance and must be built again when that changes.
Chart NimboCompetingEstimatorsView::makeChart(const NimboLabViewModel& viewModel)
{
    const EstimatorLabCard* card = viewModel.activeEstimatorCard();
    // Without an active card an empty option is passed instead of a method.
    const QList<EstimatorWhisker> whiskers = estimatorWhiskers(
        viewModel.analysis(), viewModel.selectedHorizon(), viewModel.useCalibratedIntervals(),
        card ? std::optional<QString>(card->method) : std::nullopt);

    Chart chart;
    chart.legend.visibility = ChartLegend::Visibility::Hidden;
    const DisagreementHorizonSummary* disagreement = viewModel.activeDisagreement();
    // A spread that runs to a fit that did not converge is no band of estimates.
    if (disagreement &&
        !NimboLabSelections::unconvergedSpreadEnd(viewModel.analysis(), *disagreement)) {
        // Only the x range is set, so the band is tied to no single estimator's row.
        RectangleMark band;
        band.xStart = disagreement->minVolPct;
        band.xEnd = disagreement->maxVolPct;
        band.fill = ConsoleTheme::slateViolet().withOpacity(0.08).resolved();
        chart.add(band);
    }
    const QColor blue = ConsoleTheme::electricBlue().resolved();
    for (const EstimatorWhisker& whisker : whiskers) {
        // The display name is the key that puts the rule, the point and the axis category on one
        // row, so all three must use the same string. Rows are appended in the order of the
        // whisker list.
        chart.yAxis.categories.append(whisker.displayName);
        RuleMark rule = RuleMark::horizontal(
            whisker.displayName,
            ChartStroke::solid(
                whisker.active ? blue : ConsoleTheme::secondaryInk().withOpacity(0.55).resolved(),
                2.2));
        // A whisker with low 12, point 15 and high 20 gives a rule from 12 to 20 with the symbol
        // at 15.
        rule.from = whisker.low;
        rule.to = whisker.high;
        chart.add(rule);
        PointMark point;
        point.at = {whisker.point, whisker.displayName};
        point.symbolSize = whisker.active ? 95 : 65;
        point.color = whisker.active ? blue : ConsoleTheme::signalCyan().resolved();
        ChartAnnotation label;
        label.text = whisker.pointLabel;
        label.position = ChartAnnotation::Position::Trailing;
        label.alignment = ChartAnnotation::Alignment::Center;
        label.spacing = 6;
        label.font = ConsoleFont::numericReadout();
        label.color = ConsoleTheme::primaryInk().resolved();
        point.annotations.append(label);
        chart.add(point);
    }
    chart.yAxis.onLeadingEdge = true;
    // The values are printed as they are, without scaling, and rounded to whole numbers: 17.6
    // reads "18%".
    chart.xAxis.labelFormat = QStringLiteral("%.0f%%");
    return chart;
}

// Brings every changing part up to date in one pass. The disagreement may be null: the chips are
// then made from a null pointer, and the strip is hidden with its note emptied.
void NimboCompetingEstimatorsView::refresh()
{
    const DisagreementHorizonSummary* disagreement = m_viewModel.activeDisagreement();
    setTitle(competingTitle(m_viewModel.selectedHorizon()));
    setChips(disagreementChips(m_viewModel.analysis(), disagreement));
    // Runs the builder given in the constructor again; without this the plot would keep the marks
    // of the previous selection.
    m_plot->rebuild();
    m_strip->setVisible(disagreement != nullptr);
    m_note->setText(disagreement ? interpretationNote(m_viewModel.analysis(), *disagreement,
                                                      m_viewModel.selectedHorizon())
                                 : QString());
}
