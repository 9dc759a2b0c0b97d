/*
 * Builds the card for one turn: the question bubble, then a panel with the answer and whichever
 * optional parts the response carries. Follow-up buttons past the first group arrive later from
 * timers, and the view model's busy state enables or disables them. A follow-up is submitted to
 * the view model, while the exhibit and the hand-off call the modeler callback with inputs and
 * notices gathered from the turn.
 */
#include "Intelligence/Views/IntelligenceTurnCard.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleEyebrow.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceTexts.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/InlineIntelligenceModelExhibit.h"
#include "Intelligence/Views/IntelligenceMarkdownView.h"
#include "Intelligence/Views/IntelligenceRichText.h"
#include "Intelligence/Views/IntelligenceSidewaysScroller.h"
#include "Intelligence/Views/IntelligenceTranscriptMemory.h"
#include "Platform/OutsideText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int cardSpacing = 12;
constexpr int contentSpacing = 14;
constexpr int bubbleLeadingGap = 100;
constexpr int bubbleHorizontalInset = 15;
constexpr int bubbleVerticalInset = 11;
constexpr qreal bubbleCornerRadius = 8;
constexpr qreal blockCornerRadius = 7;
constexpr int blockInset = 12;
constexpr int deltaSpacing = 5;
constexpr int handoffTextSpacing = 3;
constexpr int followupSpacing = 8;
constexpr int followupsAtOnce = 8;

} // namespace

IntelligenceTurnCard::IntelligenceTurnCard(const IntelligenceTurn& turn,
                                           NativeIntelligenceViewModel& viewModel,
                                           IntelligenceOpenModeler onOpenModeler, QWidget* parent)
    : QWidget(parent), m_turn(turn), m_viewModel(viewModel),
      m_onOpenModeler(std::move(onOpenModeler))
{
    setObjectName(QStringLiteral("intelligenceTurnCard"));
    const IntelligenceResponse& r = m_turn.response;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardSpacing);
    column->addWidget(questionBubble(m_turn.question, this));

    auto* panel = new ConsolePanelCard(IntelligenceTexts::turnCardTitle(r.symbol),
                                       IntelligenceTexts::turnCardEyebrow(r.responseMode),
                                       IntelligenceTexts::turnCardBadge(r.classification),
                                       ConsoleTheme::electricBlue(), this);
    panel->setObjectName(QStringLiteral("turnAnswerPanel"));
    QWidget* content = panel->contentArea();
    auto* answer = new QVBoxLayout(content);
    answer->setContentsMargins(0, 0, 0, 0);
    answer->setSpacing(contentSpacing);
    if (!r.unreadableParts.isEmpty())
        answer->addWidget(buildUnreadableParts(r, content));
    // The layout comes from the store attached to the view model, so a card built again for the
    // same turn shares the one made earlier instead of starting from the narrative.
    answer->addWidget(new IntelligenceMarkdownView(
        IntelligenceTranscriptMemory::of(m_viewModel).answerLayout(m_turn), content));
    if (r.scenarioDiff)
        answer->addWidget(buildScenarioDelta(*r.scenarioDiff, content));
    // The exhibit comes first: a response with both a visualization and an available hand-off gets
    // no hand-off block, though openExhibit() still looks to the hand-off for a symbol.
    if (r.visualization)
        answer->addWidget(new InlineIntelligenceModelExhibit(
            *r.visualization, r.unknownStructure, r.assumedSpot, [this] { openExhibit(); },
            content));
    else if (r.modelerHandoff && r.modelerHandoff->available)
        answer->addWidget(buildHandoff(*r.modelerHandoff, content));
    if (!r.suggestedFollowups.isEmpty())
        answer->addWidget(buildFollowups(content));
    column->addWidget(panel);

    connect(&m_viewModel, &NativeIntelligenceViewModel::isBusyChanged, this,
            &IntelligenceTurnCard::showBusy);
    showBusy();
}

// Needs no card, so the transcript also uses it for a question that has no answer yet.
QWidget* IntelligenceTurnCard::questionBubble(const QString& question, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("questionBubble"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch after this gap pushes the bubble to the right, and the gap keeps at least 100
    // pixels free on the left however long the question is.
    layout->addSpacing(bubbleLeadingGap);
    layout->addStretch(1);
    auto* bubble =
        new ConsoleBorderedPlate(ConsoleTheme::surfaceElevated(), bubbleCornerRadius, row);
    bubble->setBorder(ConsoleTheme::strongHairline());
    auto* inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(bubbleHorizontalInset, bubbleVerticalInset, bubbleHorizontalInset,
                               bubbleVerticalInset);
    IntelligenceRichText* text = IntelligenceRichText::plain(question, ConsoleFont::body(),
                                                             ConsoleTheme::primaryInk(), bubble);
    text->setObjectName(QStringLiteral("questionText"));
    inside->addWidget(text);
    layout->addWidget(bubble, 0);
    return row;
}

QWidget* IntelligenceTurnCard::buildUnreadableParts(const IntelligenceResponse& response,
                                                    QWidget* parent)
{
    // Nothing but the note itself came through: the reply as a whole could not be read.
    IntelligenceResponse nothing;
    // An otherwise default response is given the same unreadable parts and compared with the real
    // one. They are equal only if nothing else was filled in; a symbol that was read, for
    // instance, makes them differ and so selects the other title.
    nothing.unreadableParts = response.unreadableParts;
    const bool nothingRead = response == nothing;

    auto* block = new ConsoleBorderedPlate(ConsoleTheme::crimson().withOpacity(0.07),
                                           ConsoleTheme::crimson().withOpacity(0.45),
                                           blockCornerRadius, parent);
    block->setObjectName(QStringLiteral("unreadableReplyBlock"));
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(blockInset, blockInset, blockInset, blockInset);
    lines->setSpacing(deltaSpacing);
    auto* title = new ConsoleEyebrow(IntelligenceTexts::unreadableReplyTitle(nothingRead),
                                     ConsoleTheme::crimson(), block);
    title->setObjectName(QStringLiteral("unreadableReplyTitle"));
    lines->addWidget(title);
    for (const QString& part : IntelligenceTexts::unreadablePartsShown(response.unreadableParts)) {
        auto* line = new ConsoleTextLabel(part, ConsoleFont::secondary(),
                                          ConsoleTheme::secondaryInk(), block);
        line->setObjectName(QStringLiteral("unreadablePart"));
        lines->addWidget(line);
    }
    return block;
}

// Takes the diff itself, not the optional, so the caller checks first that there is one.
QWidget* IntelligenceTurnCard::buildScenarioDelta(const IntelligenceScenarioDiff& diff,
                                                  QWidget* parent)
{
    auto* block = new ConsoleBorderedPlate(ConsoleTheme::slateViolet().withOpacity(0.09),
                                           blockCornerRadius, parent);
    block->setObjectName(QStringLiteral("scenarioDeltaBlock"));
    block->setBorder(ConsoleTheme::slateViolet().withOpacity(0.3));
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(blockInset, blockInset, blockInset, blockInset);
    lines->setSpacing(deltaSpacing);
    lines->addWidget(new ConsoleEyebrow(QStringLiteral("Scenario Delta vs Previous Turn"),
                                        ConsoleTheme::violetSoft(), block));
    auto* headline =
        new ConsoleTextLabel(IntelligenceTexts::scenarioDeltaHeadline(diff),
                             ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(), block);
    headline->setObjectName(QStringLiteral("scenarioDeltaHeadline"));
    lines->addWidget(headline);
    auto* figures =
        new ConsoleTextLabel(IntelligenceTexts::scenarioDeltaFigures(diff),
                             ConsoleFont::numericReadout(), ConsoleTheme::secondaryInk(), block);
    figures->setObjectName(QStringLiteral("scenarioDeltaFigures"));
    lines->addWidget(figures);
    return block;
}

QWidget* IntelligenceTurnCard::buildHandoff(const IntelligenceModelerHandoff& handoff,
                                            QWidget* parent)
{
    auto* block =
        new ConsoleBorderedPlate(ConsoleTheme::surfaceElevated(), blockCornerRadius, parent);
    block->setObjectName(QStringLiteral("modelerHandoffBlock"));
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(blockInset, blockInset, blockInset, blockInset);
    row->setSpacing(blockInset);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(handoffTextSpacing);
    auto* title =
        new ConsoleTextLabel(IntelligenceTexts::handoffTitle(handoff), ConsoleFont::sectionTitle(),
                             ConsoleTheme::primaryInk(), block);
    title->setObjectName(QStringLiteral("handoffTitle"));
    auto* detail =
        new ConsoleTextLabel(IntelligenceTexts::handoffDetail(handoff), ConsoleFont::secondary(),
                             ConsoleTheme::secondaryInk(), block);
    detail->setObjectName(QStringLiteral("handoffDetail"));
    texts->addWidget(title);
    texts->addWidget(detail);
    // The texts take the spare width, while the button keeps its own and stays at the right edge.
    row->addLayout(texts, 1);
    auto* open = new ConsoleProminentButton(QStringLiteral("Open in Modeler"),
                                            ConsoleTheme::electricBlue(), block);
    open->setObjectName(QStringLiteral("handoffOpenInModelerButton"));
    open->setFont(ConsoleFont::control());
    open->setCursor(Qt::PointingHandCursor);
    // The slot reads the hand-off from the turn again instead of capturing it. This button is made
    // only where a hand-off is present, and openHandoff() relies on that.
    connect(open, &QAbstractButton::clicked, this, &IntelligenceTurnCard::openHandoff);
    row->addWidget(open, 0, Qt::AlignVCenter);
    return block;
}

// Sets m_followupScroller and gives the strip its layout; addFollowups() uses both without a
// check, so they must be in place before its first call.
QWidget* IntelligenceTurnCard::buildFollowups(QWidget* parent)
{
    m_followupScroller = new IntelligenceSidewaysScroller(parent);
    m_followupScroller->setObjectName(QStringLiteral("followupStrip"));
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(followupSpacing);
    // Has to come before the fill is turned off below, because setWidget() turns it on. It also
    // makes the scroller the owner of the strip, which was made without a parent.
    m_followupScroller->setWidget(strip);
    // The card shows through the row (the scroll area fills its widget by default).
    strip->setAutoFillBackground(false);
    // The first buttons come with the card, a long row's others a few at each of the window's
    // next turns: a card of many follow-ups costs a frame no more than a card of a few.
    addFollowups(0, followupsAtOnce);
    return m_followupScroller;
}

// Adds the buttons from `from` up to but not including `to`, cut off at the end of the list. With
// 19 follow-ups the calls cover 0 to 8, 8 to 16 and 16 to 24, the last stopping at 19 and setting
// no further timer because 24 is past the end.
void IntelligenceTurnCard::addFollowups(int from, int to)
{
    // The card is the timer's context object, so if it is destroyed between two groups the
    // remaining calls are dropped.
    if (to < m_turn.response.suggestedFollowups.size())
        QTimer::singleShot(0, this, [this, to] { addFollowups(to, to + followupsAtOnce); });
    QWidget* strip = m_followupScroller->widget();
    const QStringList& followups = m_turn.response.suggestedFollowups;
    // Tab meets the buttons in their row, wherever in the window's focus chain the row stands.
    QWidget* previous =
        m_followups.isEmpty() ? static_cast<QWidget*>(m_followupScroller) : m_followups.last();
    for (int i = from; i < std::min(to, int(followups.size())); ++i) {
        const QString followup = followups[i];
        auto* button = new QPushButton(strip);
        ConsolePlainText::setButtonTitle(*button, followup);
        button->setObjectName(QStringLiteral("followupButton"));
        ConsoleFocus::setRole(*button, ConsoleFocus::ControlRole::sends);
        button->setFont(ConsoleFont::control());
        // A button from a later group was not there for earlier busy signals, so it takes the
        // present state as it is made; showBusy() keeps it up to date from then on.
        button->setEnabled(!m_viewModel.isBusy());
        connect(button, &QAbstractButton::clicked, this,
                [this, followup] { m_viewModel.submitFollowup(followup); });
        strip->layout()->addWidget(button);
        // A later group goes on from the last button of the group before, so its buttons land
        // ahead of whatever already followed the row in the chain.
        QWidget::setTabOrder(previous, button);
        previous = button;
        button->show();
        m_followups.append(button);
    }
    // The strip grows to take in the buttons just added, and then the layout around the scroller
    // is told to ask for its size again.
    strip->adjustSize();
    m_followupScroller->updateGeometry();
}

// Reaches only the buttons made so far, and does nothing on a card without follow-ups, whose list
// is empty.
void IntelligenceTurnCard::showBusy()
{
    for (QPushButton* button : std::as_const(m_followups))
        button->setEnabled(!m_viewModel.isBusy());
}

// The hand-off must be present, as it is dereferenced without a test; the button that leads here
// exists only in that case.
void IntelligenceTurnCard::openHandoff()
{
    // Opening the modeler takes this card off screen: everything needed is copied first.
    const IntelligenceModelerHandoff handoff = *m_turn.response.modelerHandoff;
    const ModelerInputs inputs = handoff.modelerInputs();
    // The callback is copied along with the data, so the call below does not run through a member
    // of the card it takes off screen.
    const IntelligenceOpenModeler open = m_onOpenModeler;
    IntelligenceHandoffNotice notice;
    // An unknown structure only adds a note; the inputs are handed over either way.
    if (!handoff.namesKnownStructure())
        notice.notes.append(IntelligenceTexts::unknownStructureNotice(handoff.strategy));
    // A hand-off never carries a spot: its underlying stands at the middle of its strikes until
    // the user types the price, whatever its "needs_spot" says.
    notice.spotRequest = IntelligenceTexts::missingSpotNotice(
        handoff.symbol ? handoff.symbol : m_turn.response.symbol, inputs.underlying);
    // Without a callback the click has no effect.
    if (open)
        open(inputs, ModelerPerspective::time, handoff.illustrativePrompt, notice);
}

// Opens the modeler from the inline exhibit, whose presence guarantees the visualization
// dereferenced here. Unlike openHandoff(), it passes the visualization's own perspective instead
// of time, and the user's question instead of the illustrative prompt. The values are copied first
// for the same reason as there.
void IntelligenceTurnCard::openExhibit()
{
    const IntelligenceResponse& r = m_turn.response;
    const ModelerInputs inputs = r.visualization->inputs;
    const ModelerPerspective perspective = r.visualization->perspective;
    const QString question = m_turn.question;
    const IntelligenceOpenModeler open = m_onOpenModeler;
    IntelligenceHandoffNotice notice;
    if (r.unknownStructure)
        notice.notes.append(
            IntelligenceTexts::unknownStructureNotice(r.unknownStructure->strategy));
    // Here the spot is asked for only when the response had to assume one, and the notice is given
    // that assumed figure. The symbol is the hand-off's if there is a hand-off that names one,
    // otherwise the response's; the hand-off is tested first because it is optional.
    if (r.assumedSpot)
        notice.spotRequest = IntelligenceTexts::missingSpotNotice(
            r.modelerHandoff && r.modelerHandoff->symbol ? r.modelerHandoff->symbol : r.symbol,
            *r.assumedSpot);
    if (open)
        open(inputs, perspective, question, notice);
}
