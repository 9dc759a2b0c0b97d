#pragma once

#include "Intelligence/IntelligenceResponse.h"
#include "Intelligence/IntelligenceScreenActions.h"

#include <QList>
#include <QWidget>

class NativeIntelligenceViewModel;
class IntelligenceSidewaysScroller;
class QPushButton;

// One turn of the conversation: the question at the trailing edge, then a panel with what of the
// reply could not be read (when anything), the answer's Markdown, the scenario delta against the
// previous turn, the inline exhibit of a modeled structure (or, without one, the hand-off block to
// the modeler) and the follow-up questions. A card keeps its exhibit's view state while it stays in
// the transcript.
class IntelligenceTurnCard : public QWidget
{
    Q_OBJECT

public:
    IntelligenceTurnCard(const IntelligenceTurn& turn, NativeIntelligenceViewModel& viewModel,
                         IntelligenceOpenModeler onOpenModeler, QWidget* parent = nullptr);

    const QUuid& turnId() const { return m_turn.id; }
    // The follow-up buttons made so far: a long row's after its first few come at the window's
    // next turn.
    QList<QPushButton*> followupButtons() const { return m_followups; }

    // The question as a bubble at the trailing edge, at least 100 points from the leading one;
    // the pending question uses it too.
    static QWidget* questionBubble(const QString& question, QWidget* parent);

private:
    // What of the reply could not be read, at the top of the answer.
    QWidget* buildUnreadableParts(const IntelligenceResponse& response, QWidget* parent);
    QWidget* buildScenarioDelta(const IntelligenceScenarioDiff& diff, QWidget* parent);
    QWidget* buildHandoff(const IntelligenceModelerHandoff& handoff, QWidget* parent);
    QWidget* buildFollowups(QWidget* parent);
    void addFollowups(int from, int to);
    void openHandoff();
    void openExhibit();
    void showBusy();

    IntelligenceTurn m_turn;
    NativeIntelligenceViewModel& m_viewModel;
    IntelligenceOpenModeler m_onOpenModeler;
    IntelligenceSidewaysScroller* m_followupScroller = nullptr;
    QList<QPushButton*> m_followups;
};
