/*
 * Lays out an early-exercise decomposition from top to bottom: two badges, a row of cards that
 * reads as a sum, an optional cash panel, an optional boundary chart and the explanation. The
 * texts, values and tones come ready-made from EarlyExerciseDecompositionFigures; this code turns
 * tones into theme colours and places the widgets. Everything but the chart is built once in the
 * constructor from the given decomposition. The chart is described on demand by a builder that
 * holds its own copy of the data.
 */
#include "ComparativeValuation/Views/EarlyExerciseDecompositionView.h"

#include "ComparativeValuation/EarlyExerciseDecompositionFigures.h"
#include "ComparativeValuation/Views/ComparativeChartCanvas.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"
#include "Design/charts/Chart.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace EarlyExerciseDecompositionFigures;

constexpr int sectionSpacing = 14;
constexpr int bridgeSpacing = 10;
constexpr int cardPadding = 12;
constexpr int cardSpacing = 5;
constexpr int cashSpacing = 18;
constexpr int cashPadding = 10;
constexpr qreal cornerRadius = 7;

// Emerald leaves the switch and is returned below, so each path yields a colour; with no default,
// compilers can warn when a new tone is not handled.
ConsoleColor colorOf(Tone tone)
{
    switch (tone) {
    case Tone::secondaryInk:
        return ConsoleTheme::secondaryInk();
    case Tone::crimson:
        return ConsoleTheme::crimson();
    case Tone::electricBlue:
        return ConsoleTheme::electricBlue();
    case Tone::slateViolet:
        return ConsoleTheme::slateViolet();
    case Tone::emerald:
        break;
    }
    return ConsoleTheme::emerald();
}

ConsoleTextLabel* operatorLabel(const QString& text, QWidget* parent)
{
    auto* label =
        new ConsoleTextLabel(text, ConsoleFont::panelTitle(), ConsoleTheme::tertiaryInk(), parent);
    label->setMaximumLineCount(1);
    label->setAllowsTruncation(false);
    label->setAlignment(Qt::AlignCenter);
    // The fixed width keeps an operator as narrow as its sign and leaves the spare room of the row
    // to the cards.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

} // namespace

// The order of the addWidget and addLayout calls is the order on screen. The optional parts are
// skipped entirely when they have no data, so they leave no empty gap or spacing behind.
EarlyExerciseDecompositionView::EarlyExerciseDecompositionView(
    const EarlyExerciseDecompositionDTO& decomposition, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("earlyExerciseDecomposition"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);

    // Badges: the regime at the left, the exercise verdict at the right.
    auto* badges = new ConsoleWrappingRowLayout(bridgeSpacing, bridgeSpacing);
    const Badge regime = regimeBadge(decomposition);
    auto* regimeView = new ConsoleBadge(regime.text, colorOf(regime.tone), this);
    regimeView->setObjectName(QStringLiteral("earlyExerciseRegimeBadge"));
    badges->addWidget(regimeView);
    const Badge verdict = exerciseBadge(decomposition);
    auto* verdictView = new ConsoleBadge(verdict.text, colorOf(verdict.tone), this);
    verdictView->setObjectName(QStringLiteral("earlyExerciseVerdictBadge"));
    badges->addTrailingWidget(verdictView);
    column->addLayout(badges);

    // The bridge: four cards sharing the row, with the operators between them.
    auto* bridge = new QHBoxLayout;
    bridge->setSpacing(bridgeSpacing);
    const QList<Card> cards = bridgeCards(decomposition);
    const QStringList operators{QStringLiteral("+"), QStringLiteral("+"), QStringLiteral("=")};
    // An operator follows each of the first three cards, at indexes 0 to 2, so four cards read as
    // a + b + c = d with nothing after the last. The equal stretch of 1 shares the spare width
    // evenly among the cards.
    for (int i = 0; i < cards.size(); ++i) {
        bridge->addWidget(
            decompositionCard(cards[i].title, cards[i].value, colorOf(cards[i].tone), i), 1);
        if (i < operators.size())
            bridge->addWidget(operatorLabel(operators[i], this));
    }
    column->addLayout(bridge);

    // The panel depends on the list alone: with no texts there is no panel.
    const QStringList cash = cashPanel(decomposition);
    if (!cash.isEmpty()) {
        // Fill and outline are one hue at two strengths, 10 % and 28 % opacity, so the edge stands
        // out from the wash.
        auto* panel = new ConsoleBorderedPlate(ConsoleTheme::slateViolet().withOpacity(0.10),
                                               ConsoleTheme::slateViolet().withOpacity(0.28),
                                               cornerRadius, this);
        panel->setObjectName(QStringLiteral("earlyExerciseCashPanel"));
        auto* row = new ConsoleWrappingRowLayout(cashSpacing, cashSpacing, panel);
        row->setContentsMargins(cashPadding, cashPadding, cashPadding, cashPadding);
        // Each text is a label of its own on one line, so a narrow panel wraps between texts and
        // never inside one.
        for (int i = 0; i < cash.size(); ++i) {
            auto* text = new ConsoleTextLabel(cash[i], ConsoleFont::numericReadout(),
                                              ConsoleTheme::primaryInk(), panel);
            text->setObjectName(QStringLiteral("earlyExerciseCashText%1").arg(i));
            text->setMaximumLineCount(1);
            text->setAllowsTruncation(false);
            row->addWidget(text);
        }
        column->addWidget(panel);
    }

    // An empty boundary leaves out the title together with the chart, so no heading stands over
    // nothing.
    if (!boundary(decomposition).isEmpty()) {
        auto* title =
            new ConsoleTextLabel(QStringLiteral("Critical Early-Exercise Boundary S*(\u03c4)"),
                                 ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(), this);
        title->setObjectName(QStringLiteral("earlyExerciseBoundaryTitle"));
        column->addWidget(title);
        m_boundaryChart = new ComparativeChartCanvas(this);
        m_boundaryChart->setObjectName(QStringLiteral("earlyExerciseBoundaryChart"));
        m_boundaryChart->setAccessibleName(QStringLiteral("Critical exercise boundary"));
        m_boundaryChart->setMinimumHeight(minimumChartHeight);
        // The copy in the capture matters: the builder can run long after the constructor's
        // reference has ended.
        m_boundaryChart->setChartBuilder(
            [decomposition] { return makeBoundaryChart(decomposition); });
        column->addWidget(m_boundaryChart);
    }

    auto* explanation = new ConsoleTextLabel(decomposition.explanation, ConsoleFont::body(),
                                             ConsoleTheme::secondaryInk(), this);
    explanation->setObjectName(QStringLiteral("earlyExerciseExplanation"));
    column->addWidget(explanation);
}

// Draws the points in the order in which boundary() gives them. Static, so the builder can call it
// without the view.
Chart EarlyExerciseDecompositionView::makeBoundaryChart(
    const EarlyExerciseDecompositionDTO& decomposition)
{
    LineMark line;
    line.stroke = ChartStroke::solid(ConsoleTheme::slateViolet().resolved(), 2.2);
    // Round joins and caps keep the thick line free of spikes at sharp bends and blunt at its
    // ends.
    line.stroke.join = Qt::RoundJoin;
    line.stroke.cap = Qt::RoundCap;
    for (const QPointF& point : boundary(decomposition))
        line.points.append({point.x(), point.y()});
    Chart chart;
    chart.add(line);
    chart.xAxis.title = QStringLiteral("Days Remaining");
    chart.yAxis.title = QStringLiteral("Critical Spot (USD/share)");
    // There is one line and the axis titles explain it, so a legend would only take up room.
    chart.legend.visibility = ChartLegend::Visibility::Hidden;
    return chart;
}

// The index only goes into the object names, so card 2 is earlyExerciseCard2 and its figure
// earlyExerciseCardValue2. The caller places the card in the row and sets its stretch.
QWidget* EarlyExerciseDecompositionView::decompositionCard(const QString& title,
                                                           const QString& value,
                                                           const ConsoleColor& color, int index)
{
    auto* card = new ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), cornerRadius, this);
    card->setObjectName(QStringLiteral("earlyExerciseCard%1").arg(index));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    stack->setSpacing(cardSpacing);
    auto* titleLabel =
        new ConsoleTextLabel(title, ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), card);
    // One line each, so the four cards keep one height; a narrow row shrinks the titles a
    // little rather than cutting them.
    titleLabel->setMaximumLineCount(1);
    titleLabel->setMinimumScaleFactor(0.85);
    titleLabel->setAllowsTruncation(false);
    stack->addWidget(titleLabel);
    auto* valueLabel = new ConsoleTextLabel(value, ConsoleFont::metricMedium(), color, card);
    valueLabel->setObjectName(QStringLiteral("earlyExerciseCardValue%1").arg(index));
    valueLabel->setMaximumLineCount(1);
    // The value may shrink further than the title, to 70 % against 85 %: a 20-point figure could
    // go down to 14 points. Since truncation is off, shrinking is the way a long amount is fitted
    // in, and no digits are dropped.
    valueLabel->setMinimumScaleFactor(0.7);
    valueLabel->setAllowsTruncation(false);
    stack->addWidget(valueLabel);
    return card;
}
