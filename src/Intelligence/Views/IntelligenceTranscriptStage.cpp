/*
 * Keeps a scrolling column of widgets in step with the view model's conversation. Changed turns
 * and changed failed questions are each matched against their cards by id, while a changed pending
 * question has its block built anew. Each of these paths ends in arrange(), which alone decides
 * the order in the column and then the Tab order. Scrolling to a new widget waits for the next
 * pass of the event loop, because the widget has no position until the layout has run.
 */
#include "Intelligence/Views/IntelligenceTranscriptStage.h"

#include "Design/ConsoleAdaptiveGridLayout.h"
#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/SurfaceFill.h"
#include "Intelligence/IntelligenceStarterPreset.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/IntelligenceComposerBar.h"
#include "Intelligence/Views/IntelligenceFailedQuestionCard.h"
#include "Intelligence/Views/IntelligenceStarterCard.h"
#include "Intelligence/Views/IntelligenceTurnCard.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int columnInset = 22;
constexpr int columnSpacing = 18;
constexpr int maximumColumnWidth = 1180;
constexpr int introductionSpacing = 18;
constexpr int templatesSpacing = 10;
constexpr int templateColumnWidth = 300;
constexpr int templateGridSpacing = 12;
constexpr int pendingInset = 14;
constexpr int pendingSpacing = 10;
constexpr qreal pendingCornerRadius = 8;
constexpr QSize progressSize(40, 6);
constexpr int scrollDurationMs = 350;
// Where a failed question's card stands: after how many turns.
constexpr char afterTurnsProperty[] = "afterTurnCount";

} // namespace

IntelligenceTranscriptStage::IntelligenceTranscriptStage(NativeIntelligenceViewModel& viewModel,
                                                         IntelligenceOpenModeler onOpenModeler,
                                                         QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_onOpenModeler(std::move(onOpenModeler)),
      m_scrollArea(new ConsoleScrollPage(this)),
      m_composer(new IntelligenceComposerBar(viewModel, this))
{
    setObjectName(QStringLiteral("transcriptStage"));
    m_scrollArea->setObjectName(QStringLiteral("transcriptScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Made without a parent, since setWidget() below hands it to the scroll area.
    auto* content = new SurfaceFill(ConsoleTheme::canvasBackground());
    content->setObjectName(QStringLiteral("transcriptContent"));
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(content);
    column->setMaximumWidth(maximumColumnWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(columnInset, columnInset, columnInset, columnInset);
    m_column->setSpacing(columnSpacing);
    // Takes up the spare height, so a short conversation sits at the top instead of being spread
    // over the viewport.
    m_column->addStretch(1);
    // The column has the only stretch factor above zero, so it takes the width first; past its
    // maximum the rest goes to the two sides. At a width of 1400 the column gets 1180 and each
    // side 110.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    m_scrollArea->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scrollArea, 1);
    layout->addWidget(new ConsoleRule(this));
    layout->addWidget(m_composer);

    connect(&m_viewModel, &NativeIntelligenceViewModel::turnsChanged, this,
            &IntelligenceTranscriptStage::syncTurns);
    connect(&m_viewModel, &NativeIntelligenceViewModel::failedQuestionsChanged, this,
            &IntelligenceTranscriptStage::syncFailedQuestions);
    connect(&m_viewModel, &NativeIntelligenceViewModel::pendingQuestionChanged, this,
            &IntelligenceTranscriptStage::showPending);
    // A screen built over a conversation shows it from its top: only a change of the number of
    // turns scrolls.
    m_shownTurnCount = m_viewModel.turns().size();
    // The connections report only later changes, so what the view model already holds is brought
    // in here. The column and the composer must exist by now, as each call goes on to arrange()
    // and the focus chain.
    syncTurns();
    syncFailedQuestions();
    showPending();
}

void IntelligenceTranscriptStage::focusComposer()
{
    m_composer->focusEditor();
}

// Called by showPending() once at most for a screen; after that the result is only shown or
// hidden.
QWidget* IntelligenceTranscriptStage::buildIntroduction(QWidget* parent)
{
    auto* introduction = new QWidget(parent);
    introduction->setObjectName(QStringLiteral("emptySessionHero"));
    auto* column = new QVBoxLayout(introduction);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(introductionSpacing);

    auto* card = new ConsolePanelCard(
        QStringLiteral("Yarvo Quantitative Research Terminal"),
        QStringLiteral("Grounded Research & Deterministic Black-Scholes-Merton Modeling"),
        QStringLiteral("Epistemic Separation Active"), ConsoleTheme::emerald(), introduction);
    auto* cardText = new QVBoxLayout(card->contentArea());
    cardText->setContentsMargins(0, 0, 0, 0);
    cardText->addWidget(new ConsoleTextLabel(
        QStringLiteral("Interrogate option structures, signed-carry Greeks, early-exit "
                       "sensitivity, and volatility regimes. Observed market facts, theoretical "
                       "model calculations, and analytical limitations are separated on every "
                       "turn."),
        ConsoleFont::body(), ConsoleTheme::secondaryInk(), card->contentArea()));
    column->addWidget(card);

    auto* templates = new QVBoxLayout;
    templates->setSpacing(templatesSpacing);
    templates->addWidget(new ConsoleTextLabel(QStringLiteral("Research Templates"),
                                              ConsoleFont::sectionTitle(),
                                              ConsoleTheme::secondaryInk(), introduction));
    auto* gridArea = new QWidget(introduction);
    auto* grid = new ConsoleAdaptiveGridLayout(templateColumnWidth, templateGridSpacing,
                                               templateGridSpacing, gridArea);
    for (const IntelligenceStarterPreset& preset : IntelligenceStarterPresets::all()) {
        auto* starter = new IntelligenceStarterCard(
            preset, IntelligenceStarterCard::Style::introduction, gridArea);
        starter->setObjectName(QStringLiteral("starter_") + preset.id);
        // The prompt is captured by value, because the loop's preset reference is gone by the time
        // of a click.
        connect(starter, &QAbstractButton::clicked, this, [this, prompt = preset.prompt] {
            m_viewModel.insertDraft(prompt);
            focusComposer();
        });
        grid->addWidget(starter);
    }
    templates->addWidget(gridArea);
    column->addLayout(templates);
    return introduction;
}

// Works in two passes: the first drops cards whose turn is gone, the second walks the turns and
// makes a card wherever the one at that index has another id. With cards A, C and turns A, B, C it
// keeps A, inserts B at index 1 and then finds C at index 2. Turns that stay must keep their order
// among themselves, since a match is looked for only at the same index.
void IntelligenceTranscriptStage::syncTurns()
{
    const QList<IntelligenceTurn>& turns = m_viewModel.turns();
    // Cards of turns that are gone go; the others stay with their view state.
    for (qsizetype i = m_cards.size() - 1; i >= 0; --i) {
        IntelligenceTurnCard* card = m_cards[i];
        const bool kept =
            std::any_of(turns.begin(), turns.end(),
                        [card](const IntelligenceTurn& t) { return t.id == card->turnId(); });
        if (!kept) {
            // The card may hold the button whose press ended the conversation.
            ConsoleLayouts::retire(card);
            // Going from the last index down keeps the indices still to be visited valid after a
            // removal.
            m_cards.removeAt(i);
        }
    }
    for (qsizetype i = 0; i < turns.size(); ++i) {
        if (i < m_cards.size() && m_cards[i]->turnId() == turns[i].id)
            continue;
        auto* card = new IntelligenceTurnCard(turns[i], m_viewModel, m_onOpenModeler,
                                              m_column->parentWidget());
        m_column->insertWidget(0, card); // arrange() gives it its place
        m_cards.insert(i, card);
        // A child made after its parent was shown starts hidden, and a layout gives a hidden
        // widget no room.
        card->show();
    }
    // The introduction depends on whether there are turns, so it is settled again here; the call
    // ends in arrange(), which places the cards made above.
    showPending();

    const qsizetype count = turns.size();
    // A change of the number in either direction counts: going from 4 turns to 3 scrolls to the
    // newest one left, while a turn replaced by another leaves the scroll position alone.
    if (count != m_shownTurnCount) {
        m_shownTurnCount = count;
        if (count > 0)
            // The new card has its place only once the layout has run.
            QTimer::singleShot(0, this, &IntelligenceTranscriptStage::scrollToNewestTurn);
        else
            // A fresh conversation shows its introduction from the top.
            m_scrollArea->verticalScrollBar()->setValue(0);
    }
}

// Differs from syncTurns() in that new cards are simply appended: arrange() places them by their
// turn count, and their index in m_failedCards only orders cards with the same count. A question
// whose count went from 3 to 1 no longer matches its card, so that card is retired and a new one
// is made with the count 1.
void IntelligenceTranscriptStage::syncFailedQuestions()
{
    const QList<IntelligenceFailedQuestion>& failed = m_viewModel.failedQuestions();
    // A card goes when its question was put back; one whose place moved is made again.
    for (qsizetype i = m_failedCards.size() - 1; i >= 0; --i) {
        IntelligenceFailedQuestionCard* card = m_failedCards[i];
        const bool kept = std::any_of(
            failed.begin(), failed.end(), [card](const IntelligenceFailedQuestion& question) {
                return question.id == card->questionId() &&
                       question.afterTurnCount == card->property(afterTurnsProperty).toLongLong();
            });
        if (!kept) {
            // Its own button may have asked for this.
            ConsoleLayouts::retire(card);
            m_failedCards.removeAt(i);
        }
    }
    for (const IntelligenceFailedQuestion& question : failed) {
        if (std::any_of(m_failedCards.begin(), m_failedCards.end(),
                        [&question](const IntelligenceFailedQuestionCard* card) {
                            return card->questionId() == question.id;
                        }))
            continue;
        auto* card = new IntelligenceFailedQuestionCard(question, m_column->parentWidget());
        // The place travels with the card as a dynamic property, where the test above reads it on
        // the next change and arrange() reads it to order the column.
        card->setProperty(afterTurnsProperty, qlonglong(question.afterTurnCount));
        connect(card, &IntelligenceFailedQuestionCard::putBackRequested, this,
                [this](const QUuid& id) {
                    m_viewModel.putBackFailedQuestion(id);
                    focusComposer();
                });
        m_column->insertWidget(0, card); // arrange() gives it its place
        m_failedCards.append(card);
        // Shown before the queued scroll measures it. That scroll has the card as its context
        // object, so Qt drops the call if the card is destroyed first.
        card->show();
        // The question comes back where the user can see it and put it back.
        QTimer::singleShot(0, card, [this, card] { bringIntoView(card); });
    }
    arrange();
}

// Works out the whole order anew on each call, which is why the methods that make a widget can
// insert it at 0 without knowing its place. Taking a widget out of the layout changes neither its
// parent nor its view state.
void IntelligenceTranscriptStage::arrange()
{
    // The introduction, then the turns, each failed question after the turns that preceded it,
    // and last the question in flight; the closing stretch stays at the end.
    QList<QWidget*> order;
    // A hidden introduction stays first in the order; it takes no room there.
    if (m_introduction)
        order.append(m_introduction);
    // Adds the failed cards that stand after turnCount turns. With orLater it also takes those
    // with a higher count, so none is left out when fewer turns remain than a card was made for.
    // With 2 turns and cards at 1 and 5, the first follows turn 1 and the second follows turn 2.
    const auto failedAfter = [&](qsizetype turnCount, bool orLater) {
        for (IntelligenceFailedQuestionCard* card : std::as_const(m_failedCards)) {
            const qsizetype after = card->property(afterTurnsProperty).toLongLong();
            if (after == turnCount || (orLater && after > turnCount))
                order.append(card);
        }
    };
    // Without turn cards the loop below does not run, so this call has to take the failed cards
    // with later counts as well.
    failedAfter(0, m_cards.isEmpty());
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        order.append(m_cards[i]);
        failedAfter(i + 1, i + 1 == m_cards.size());
    }
    if (m_pending)
        order.append(m_pending);
    // All of them go out before the first goes back, so i is the final place. The stretch is not
    // in the list, and each insertion in front of it pushes it towards the end.
    for (QWidget* widget : std::as_const(order))
        m_column->removeWidget(widget);
    for (qsizetype i = 0; i < order.size(); ++i)
        m_column->insertWidget(int(i), order[i]);
    orderFocusChain();
}

void IntelligenceTranscriptStage::orderFocusChain()
{
    // Every widget that takes focus in any way is put in its place, so that what a card adds
    // later after one of its own (a table, further follow-ups) lands before the composer too.
    const auto tabStopsIn = [](QWidget* container, QList<QWidget*>& stops) {
        // Children are made top to bottom, so their order is the order they read in.
        for (QWidget* widget : container->findChildren<QWidget*>())
            if (widget->focusPolicy() != Qt::NoFocus)
                stops.append(widget);
    };
    QList<QWidget*> stops;
    // The closing stretch is a layout item without a widget, so it gives null here and is passed
    // over.
    for (int i = 0; i < m_column->count(); ++i)
        if (QWidget* widget = m_column->itemAt(i)->widget())
            tabStopsIn(widget, stops);
    tabStopsIn(m_composer, stops);
    // The chain starts at the scroll area if that takes focus; otherwise the first stop found is
    // its head and nothing is linked in front of it.
    QWidget* previous = m_scrollArea->focusPolicy() != Qt::NoFocus ? m_scrollArea : nullptr;
    for (QWidget* stop : std::as_const(stops)) {
        // Puts stop directly after previous, so the pairs must be linked in reading order: for
        // stops A, B, C first A to B, then B to C.
        if (previous)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

// Reads everything from the view model's present state, so it serves syncTurns() as well as the
// signal. A first question hides the introduction as soon as it is pending; if it ends without
// leaving a turn, the introduction is shown again.
void IntelligenceTranscriptStage::showPending()
{
    const bool empty = m_viewModel.turns().isEmpty();
    const std::optional<QString>& pending = m_viewModel.pendingQuestion();
    const bool introduce = empty && !pending;
    // The introduction is made only when a conversation is empty: a screen built again over a
    // conversation goes without it.
    if (introduce && !m_introduction) {
        m_introduction = buildIntroduction(m_column->parentWidget());
        m_column->insertWidget(0, m_introduction);
    }
    if (m_introduction)
        m_introduction->setVisible(introduce);
    // The old block goes even when the same question is still pending, so m_pending is either null
    // or the block built below.
    if (m_pending) {
        ConsoleLayouts::retire(m_pending);
        m_pending = nullptr;
    }
    if (!pending) {
        arrange();
        return;
    }
    QWidget* parent = m_column->parentWidget();
    m_pending = new QWidget(parent);
    m_pending->setObjectName(QStringLiteral("pendingTurn"));
    auto* block = new QVBoxLayout(m_pending);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(columnSpacing);
    // The same bubble opens a finished turn's card, so the question keeps its look when that card
    // takes over from this block.
    block->addWidget(IntelligenceTurnCard::questionBubble(*pending, m_pending));
    auto* row =
        new ConsoleBorderedPlate(ConsoleTheme::surfacePrimary(), pendingCornerRadius, m_pending);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(pendingInset, pendingInset, pendingInset, pendingInset);
    rowLayout->setSpacing(pendingSpacing);
    auto* progress = new QProgressBar(row);
    // A range from 0 to 0 turns the bar into a busy indicator that shows no amount done.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(progressSize);
    rowLayout->addWidget(progress, 0, Qt::AlignVCenter);
    rowLayout->addWidget(
        new ConsoleTextLabel(
            QStringLiteral("Running deterministic valuation and grounded research\u2026"),
            ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), row),
        1, Qt::AlignVCenter);
    block->addWidget(row);
    m_column->insertWidget(0, m_pending); // arrange() gives it its place
    m_pending->show();
    arrange();
    // The question just sent and its progress row come into view, however long the transcript.
    QTimer::singleShot(0, this, &IntelligenceTranscriptStage::scrollToPending);
}

void IntelligenceTranscriptStage::scrollToNewestTurn()
{
    // This runs from a timer, and the conversation may have been emptied since it was set.
    if (m_cards.isEmpty())
        return;
    // The column lays the new card out first, and the scroll area learns its new height.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The card's top within the scrolled content is also the scroll bar value that brings it to
    // the top of the viewport.
    scrollTo(m_cards.last()->mapTo(m_scrollArea->widget(), QPoint(0, 0)).y());
}

void IntelligenceTranscriptStage::scrollToPending()
{
    // The question may have ended before the timer fired, which leaves m_pending null.
    if (m_pending)
        bringIntoView(m_pending);
}

// With a viewport 600 high, the bar at 0 and a widget 200 high at 700, bottom is 922 with the
// inset and the target is min(700, 322) = 322. A widget 800 high at the same place gives min(700,
// 922) = 700: one too tall to fit is shown from its top.
void IntelligenceTranscriptStage::bringIntoView(QWidget* widget)
{
    // Delivers the layout requests still waiting, so the position and height read below are those
    // of the new layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const int top = widget->mapTo(m_scrollArea->widget(), QPoint(0, 0)).y();
    const int bottom = top + widget->height() + columnInset;
    const int visible = m_scrollArea->viewport()->height();
    if (bottom > bar->value() + visible)
        scrollTo(std::min(top, bottom - visible));
    else if (top < bar->value())
        scrollTo(top);
}

void IntelligenceTranscriptStage::scrollTo(int target)
{
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // Two animations running at once would both set the bar's value. The pointer is a QPointer, so
    // it reads null once a finished animation has deleted itself.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollDurationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(bar->value());
    // A card near the end may be unable to reach the top: a target of 900 with a maximum of 700
    // stops at 700.
    animation->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    m_scrollAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
