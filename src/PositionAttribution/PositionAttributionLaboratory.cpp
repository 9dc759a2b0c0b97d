#include "PositionAttribution/PositionAttributionLaboratory.h"

#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"

PositionAttributionLaboratory::PositionAttributionLaboratory(const LaboratoryContext& context)
    : m_filePanels(context.filePanels),
      m_viewModel(std::make_unique<PositionWorkspaceViewModel>(
          HTTPPositionAttributionClient::factory(context.transport, context.authHeaders)))
{
}

PositionAttributionLaboratory::~PositionAttributionLaboratory() = default;

void PositionAttributionLaboratory::saveSnapshot(SavedResearchStore& vault,
                                                 const NoticeCallback& notice)
{
    m_viewModel->saveToConsoleLibrary(vault, notice);
}

bool PositionAttributionLaboratory::restoreSnapshot(const ResearchArtifactEnvelope& envelope)
{
    return m_viewModel->restoreFromConsoleArtifact(envelope);
}

void PositionAttributionLaboratory::refresh()
{
    m_viewModel->evaluatePosition();
}
