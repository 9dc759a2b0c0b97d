#pragma once

#include "Intelligence/IntelligenceScreenActions.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class IntelligenceComposerBar;
class IntelligenceFailedQuestionCard;
class IntelligenceTurnCard;
class NativeIntelligenceViewModel;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

// The conversation tab: the turns as cards in a scrolling column (the introduction and the
// research templates while there are none), questions that failed where they were asked, the
// question in flight with its progress row (scrolled into view when it is sent), and the
// composer under a hairline. Cards are kept while their turns stay, so an exhibit keeps its
// view state; when the number of turns changes the column scrolls the newest card to the top.
class IntelligenceTranscriptStage : public QWidget
{
    Q_OBJECT

public:
    IntelligenceTranscriptStage(NativeIntelligenceViewModel& viewModel,
                                IntelligenceOpenModeler onOpenModeler, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scrollArea; }
    IntelligenceComposerBar* composer() const { return m_composer; }
    QList<IntelligenceTurnCard*> turnCards() const { return m_cards; }
    // Puts the keyboard in the composer.
    void focusComposer();

private:
    QWidget* buildIntroduction(QWidget* parent);
    void syncTurns();
    void syncFailedQuestions();
    // Puts every card in its place in the column.
    void arrange();
    // Tab follows the column as it reads, then the composer: cards made later would otherwise
    // come after the composer.
    void orderFocusChain();
    void showPending();
    void scrollToNewestTurn();
    // Scrolls just enough for the question in flight and its progress row to be seen.
    void scrollToPending();
    // Scrolls as little as needed for the whole widget to show.
    void bringIntoView(QWidget* widget);
    void scrollTo(int target);

    NativeIntelligenceViewModel& m_viewModel;
    IntelligenceOpenModeler m_onOpenModeler;
    QScrollArea* m_scrollArea;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_introduction = nullptr;
    QWidget* m_pending = nullptr;
    QList<IntelligenceTurnCard*> m_cards;
    QList<IntelligenceFailedQuestionCard*> m_failedCards;
    IntelligenceComposerBar* m_composer;
    QPointer<QPropertyAnimation> m_scrollAnimation;
    qsizetype m_shownTurnCount = 0;
};
