#include "ComparativeValuation/ComparativeValuationLaboratory.h"

#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"

ComparativeValuationLaboratory::ComparativeValuationLaboratory(const LaboratoryContext& context)
    : m_filePanels(context.filePanels),
      m_viewModel(std::make_unique<ComparativeValuationViewModel>(
          URLSessionComparativeValuationClient::factory(context.transport, context.authHeaders),
          context.userDefaults))
{
}

ComparativeValuationLaboratory::~ComparativeValuationLaboratory() = default;

void ComparativeValuationLaboratory::saveSnapshot(SavedResearchStore& vault,
                                                  const NoticeCallback& notice)
{
    m_viewModel->saveToConsoleLibrary(vault, notice);
}

bool ComparativeValuationLaboratory::restoreSnapshot(const ResearchArtifactEnvelope& envelope)
{
    return m_viewModel->restoreFromConsoleArtifact(envelope);
}

void ComparativeValuationLaboratory::refresh()
{
    m_viewModel->evaluate();
}
