#include "NimboLaboratory/NimboForecastLaboratory.h"

#include "NimboLaboratory/NimboLabClient.h"
#include "NimboLaboratory/NimboLabViewModel.h"

NimboForecastLaboratory::NimboForecastLaboratory(const LaboratoryContext& context)
    : m_viewModel(std::make_unique<NimboLabViewModel>(std::make_shared<NimboLabHTTPClient>(
          context.transport, std::nullopt, true, NimboLabHTTPClient::TokenProvider(),
          context.authHeaders)))
{
    m_viewModel->setFilePanelPresenter(context.filePanels);
    m_viewModel->setPasteboardWriter(context.clipboard);
}

NimboForecastLaboratory::~NimboForecastLaboratory() = default;

void NimboForecastLaboratory::saveSnapshot(SavedResearchStore& vault, const NoticeCallback& notice)
{
    m_viewModel->saveToConsoleLibrary(vault, notice);
}

bool NimboForecastLaboratory::restoreSnapshot(const ResearchArtifactEnvelope& envelope)
{
    return m_viewModel->restoreFromConsoleArtifact(envelope);
}

void NimboForecastLaboratory::refresh()
{
    m_viewModel->refreshAnalysis();
}
