/*
 * Holds one laid-out Markdown answer per turn, keyed by the turn's id. Callers reach the shared
 * instance through of() and ask it for a layout, and each turnsChanged drops the entries whose
 * turns are gone.
 */
#include "Intelligence/Views/IntelligenceTranscriptMemory.h"

#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/IntelligenceMarkdownLayout.h"

#include <QSet>

IntelligenceTranscriptMemory&
IntelligenceTranscriptMemory::of(NativeIntelligenceViewModel& viewModel)
{
    // The constructor makes the new object a child of the view model, so the next call finds it
    // here.
    auto* memory =
        viewModel.findChild<IntelligenceTranscriptMemory*>(QString(), Qt::FindDirectChildrenOnly);
    return memory ? *memory : *new IntelligenceTranscriptMemory(viewModel);
}

IntelligenceTranscriptMemory::IntelligenceTranscriptMemory(NativeIntelligenceViewModel& viewModel)
    : QObject(&viewModel), m_viewModel(viewModel)
{
    connect(&viewModel, &NativeIntelligenceViewModel::turnsChanged, this,
            &IntelligenceTranscriptMemory::forgetGoneTurns);
}

std::shared_ptr<IntelligenceMarkdownLayout>
IntelligenceTranscriptMemory::answerLayout(const IntelligenceTurn& turn)
{
    auto& layout = m_answers[turn.id];
    // operator[] has put a null pointer in for a new id; the reference fills that same slot.
    if (!layout)
        layout = std::make_shared<IntelligenceMarkdownLayout>(turn.response.narrative);
    return layout;
}

void IntelligenceTranscriptMemory::forgetGoneTurns()
{
    QSet<QUuid> kept;
    for (const IntelligenceTurn& turn : m_viewModel.turns())
        kept.insert(turn.id);
    m_answers.removeIf([&kept](const auto& answer) { return !kept.contains(answer.key()); });
}
