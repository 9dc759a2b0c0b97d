/*
 * Shows the volatility regime as a chart above two columns of text lines. A single refresh(), run
 * once at construction and again on analysisChanged, reads the current analysis and renews the
 * chips, subject, chart and both columns together, so they describe the same response. makeChart()
 * turns the timeline into marks without touching the widget, and fillLines() replaces the labels
 * in a column. The text getters read those labels back, so they report what the card currently
 * holds.
 */
#include "NimboLaboratory/Views/NimboRegimeAndReversionView.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboLaboratory/NimboLabViewModel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace NimboLabChartData;

namespace {

const QString splitHeading = QStringLiteral("21-Session Regime-Split QLIKE");

// Collects label texts from top to bottom. An item that holds no widget, or a widget of another
// type, fails the cast and is skipped.
QStringList textsOf(QVBoxLayout* column)
{
    QStringList texts;
    for (int i = 0; i < column->count(); ++i)
        if (auto* label = qobject_cast<ConsoleTextLabel*>(column->itemAt(i)->widget()))
            texts.append(label->text());
    return texts;
}

} // namespace

// The plot's callback captures the view model itself and not this card, so it stays valid after
// the constructor returns for as long as the model lives.
NimboRegimeAndReversionView::NimboRegimeAndReversionView(NimboLabViewModel& viewModel,
                                                         QWidget* parent)
    : NimboChartCard(parent), m_viewModel(viewModel),
      m_subject(nimboLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), this,
                           QStringLiteral("nimboRegimeTimelineSubject"))),
      m_plot(new NimboChartView([&viewModel] { return makeChart(viewModel); }, this)),
      m_reversion(new QVBoxLayout), m_split(new QVBoxLayout)
{
    setObjectName(QStringLiteral("nimboRegimeAndReversionCard"));
    setTitle(regimeTitle());
    m_plot->setObjectName(QStringLiteral("nimboRegimeTimelineChart"));
    m_plot->setMinimumHeight(215);
    m_plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_reversion->setSpacing(6);
    m_split->setSpacing(5);
    // The regime split stands beside the mean-reversion panel, or under it on a narrow card.
    auto* lower = new QWidget(this);
    auto* row = new ConsoleWrappingRowLayout(14, 20, lower);
    row->setContentsMargins(0, 0, 0, 0);
    auto* reversion = new QWidget(lower);
    // The column gets its parent widget here, before refresh() runs. The labels that fillLines()
    // creates have no parent of their own and take one from the column they are added to.
    reversion->setLayout(m_reversion);
    auto* split = new QWidget(lower);
    split->setLayout(m_split);
    m_reversion->setContentsMargins(0, 0, 0, 0);
    m_split->setContentsMargins(0, 0, 0, 0);
    row->addWidget(reversion);
    row->addTrailingWidget(split);
    contentLayout()->addWidget(m_subject);
    // The plot alone has a stretch factor, so it takes the spare height of the card.
    contentLayout()->addWidget(m_plot, 1);
    contentLayout()->addWidget(lower);

    connect(&m_viewModel, &NimboLabViewModel::analysisChanged, this,
            &NimboRegimeAndReversionView::refresh);
    refresh();
}

// The x axis counts positions in the timeline from 0, not dates: three points stand at 0, 1 and 2.
// The spans are computed from the same timeline and use the same scale.
Chart NimboRegimeAndReversionView::makeChart(const NimboLabViewModel& viewModel)
{
    const QList<RegimeTimelinePoint>& timeline = viewModel.analysis().regime.timeline;
    Chart chart;
    chart.legend.visibility = ChartLegend::Visibility::Hidden;
    const QColor shade = ConsoleTheme::crimson().withOpacity(0.12).resolved();
    // The shaded stretches are added before the two lines, and their colour is mostly transparent
    // at an opacity of 0.12.
    for (const ElevatedSpan& span : elevatedSpans(timeline)) {
        RectangleMark stretch;
        stretch.xStart = double(span.start);
        stretch.xEnd = double(span.end);
        stretch.fill = shade;
        chart.add(stretch);
    }
    LineMark trailing;
    trailing.series = QStringLiteral("Trailing 20D \u03c3");
    trailing.stroke = ChartStroke::solid(ConsoleTheme::electricBlue().resolved(), 2);
    LineMark baseline;
    baseline.series = QStringLiteral("Trailing 252D Baseline \u03c3");
    baseline.stroke = ChartStroke::dashed(ConsoleTheme::violetSoft().resolved(), 1.5, 5, 3);
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        trailing.points.append({double(i), timeline[i].trailing20dVolPct});
        baseline.points.append({double(i), timeline[i].baselineVolPct});
    }
    // An empty timeline adds neither line, so the chart gets no series without points.
    if (!timeline.isEmpty())
        chart.add(trailing).add(baseline);
    return chart;
}

void NimboRegimeAndReversionView::fillLines(QVBoxLayout* column, const QStringList& lines,
                                            const QList<std::pair<QFont, ConsoleColor>>& looks)
{
    ConsoleLayouts::clear(column);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto& look = looks[std::min(i, looks.size() - 1)];
        auto* label = new ConsoleTextLabel(lines[i], look.first, look.second);
        label->setMaximumLineCount(1);
        column->addWidget(label);
    }
}

QStringList NimboRegimeAndReversionView::meanReversionTexts() const
{
    return textsOf(m_reversion);
}

QStringList NimboRegimeAndReversionView::regimeSplitTexts() const
{
    return textsOf(m_split);
}

// The reference fit is worked out once and passed to both the chips and the mean-reversion lines,
// so the two quote the same figures.
void NimboRegimeAndReversionView::refresh()
{
    const NimboLabAnalysisResponse& analysis = m_viewModel.analysis();
    setSubtitle(regimeSubtitle(analysis.regime));
    const NimboPersistenceFigures reference = NimboLabSelections::referenceFit(analysis);
    setChips(regimeChips(analysis.regime, analysis.meanReversion, reference));
    // A panel's chart plots one of its securities: it says which.
    const auto subject = regimeTimelineSubject(analysis);
    m_subject->setText(subject ? regimeTimelineSubjectText(*subject) : QString());
    // Hidden when there is no subject, so the empty label takes no room above the plot.
    m_subject->setVisible(subject.has_value());
    m_plot->rebuild();
    const ConsoleColor primary = ConsoleTheme::primaryInk();
    const ConsoleColor secondary = ConsoleTheme::secondaryInk();
    fillLines(m_reversion, meanReversionLines(analysis.meanReversion, reference),
              {{ConsoleFont::sectionTitle(), primary},
               {ConsoleFont::numericReadout(), primary},
               {ConsoleFont::numericReadout(), secondary},
               {ConsoleFont::technicalID(), secondary}});
    // The split counts the whole record's origins: beside one security's timeline, it says so.
    const QStringList counts = regimeSplitLines(analysis.regime);
    // Lines and looks are built side by side, because fillLines() matches them by position. With a
    // scope and two counts the lines are heading, scope, count, count, and the looks are title,
    // secondary, primary readout, secondary readout.
    QStringList split{splitHeading};
    QList<std::pair<QFont, ConsoleColor>> splitLooks{{ConsoleFont::sectionTitle(), primary}};
    // The scope is left out when there are no counts for it to qualify; the heading then stands
    // alone. Its look must be appended in the same branch, or the counts would take the wrong
    // styles.
    if (const QString scope = regimeSplitScope(subject); !scope.isEmpty() && !counts.isEmpty()) {
        split.append(scope);
        splitLooks.append({ConsoleFont::secondary(), secondary});
    }
    // The first count gets the primary ink, and any further ones share the secondary ink through
    // the reuse of the last look.
    splitLooks.append({{ConsoleFont::numericReadout(), primary},
                       {ConsoleFont::numericReadout(), secondary}});
    fillLines(m_split, split + counts, splitLooks);
}
