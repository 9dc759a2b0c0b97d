#include "NimboLaboratory/NimboForecastLaboratory.h"

#include "NimboLaboratory/NimboLabClient.h"
#include "NimboLaboratory/NimboLabViewModel.h"

NimboForecastLaboratory::NimboForecastLaboratory(const LaboratoryContext& context)
    : ViewModelLaboratory(std::make_unique<NimboLabViewModel>(std::make_shared<NimboLabHTTPClient>(
          context.transport, std::nullopt, true, NimboLabHTTPClient::TokenProvider(),
          context.authHeaders)))
{
    viewModel().setFilePanelPresenter(context.filePanels);
    viewModel().setPasteboardWriter(context.clipboard);
}

NimboForecastLaboratory::~NimboForecastLaboratory() = default;

void NimboForecastLaboratory::refresh()
{
    viewModel().refreshAnalysis();
}
