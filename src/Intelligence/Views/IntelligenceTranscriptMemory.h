#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>

#include <memory>

class IntelligenceMarkdownLayout;
class NativeIntelligenceViewModel;
struct IntelligenceTurn;

// What the assistant's screens keep of each answer while the answer stays in the conversation:
// its Markdown laid out. It lives as long as the view model (as its child), so the screen the
// window builds again on coming back to the assistant finds every answer read and laid out; an
// answer's layout goes with its turn.
class IntelligenceTranscriptMemory : public QObject
{
    Q_OBJECT

public:
    static IntelligenceTranscriptMemory& of(NativeIntelligenceViewModel& viewModel);

    std::shared_ptr<IntelligenceMarkdownLayout> answerLayout(const IntelligenceTurn& turn);

private:
    explicit IntelligenceTranscriptMemory(NativeIntelligenceViewModel& viewModel);
    void forgetGoneTurns();

    NativeIntelligenceViewModel& m_viewModel;
    QHash<QUuid, std::shared_ptr<IntelligenceMarkdownLayout>> m_answers;
};
