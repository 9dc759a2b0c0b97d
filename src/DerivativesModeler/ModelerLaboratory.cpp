#include "DerivativesModeler/ModelerLaboratory.h"

#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/ModelerWorkspaceTab.h"
#include "DerivativesModeler/NativeModelerViewModel.h"

ModelerLaboratory::ModelerLaboratory(const LaboratoryContext& context)
    : ViewModelLaboratory(std::make_unique<NativeModelerViewModel>(
          std::make_shared<LiveNativeModelerClient>(context.transport), context.authHeaders))
{
}

ModelerLaboratory::~ModelerLaboratory() = default;

void ModelerLaboratory::takeHandoff(const std::optional<ModelerInputs>& inputs,
                                    const std::optional<ModelerPerspective>& perspective,
                                    const std::optional<QString>& prompt,
                                    const std::optional<QString>& standInSpotNotice)
{
    NativeModelerViewModel& modeler = viewModel();
    if (inputs) {
        modeler.adoptHandedStructure(*inputs, standInSpotNotice);
        // Figures over a spot nobody gave mean little: the stage with the spot field comes
        // first.
        modeler.setSelectedTab(standInSpotNotice ? ModelerWorkspaceTab::scenario
                                                 : ModelerWorkspaceTab::surface);
    }
    if (perspective)
        modeler.setPerspective(*perspective == ModelerPerspective::automatic
                                   ? ModelerPerspective::time
                                   : *perspective);
    if (prompt && !prompt->isEmpty())
        modeler.setPromptInput(*prompt);
}

void ModelerLaboratory::refresh()
{
    viewModel().renderAuthoritativeSurface();
}
