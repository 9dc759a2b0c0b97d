/*
 * Builds the laboratory's view model over an HTTP client that uses the console's transport and
 * auth headers, connects it to the console's file panels and clipboard, and passes a refresh on to
 * it.
 */
#include "NimboLaboratory/NimboForecastLaboratory.h"

#include "NimboLaboratory/NimboLabClient.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/Clipboard.h"

NimboForecastLaboratory::NimboForecastLaboratory(const LaboratoryContext& context)
    : ViewModelLaboratory(std::make_unique<NimboLabViewModel>(std::make_shared<NimboLabHTTPClient>(
          context.transport, std::nullopt, true, NimboLabHTTPClient::TokenProvider(),
          context.authHeaders)))
{
    viewModel().setFilePanelPresenter(context.filePanels);
    // Without a clipboard no writer is set; the lambda keeps its own copy of the pointer, not a
    // reference to the context.
    if (context.clipboard)
        viewModel().setPasteboardWriter(
            [clipboard = context.clipboard](const QString& text) { clipboard->setText(text); });
}

NimboForecastLaboratory::~NimboForecastLaboratory() = default;

void NimboForecastLaboratory::refresh()
{
    viewModel().refreshAnalysis();
}
