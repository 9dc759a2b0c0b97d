/*
 * Connects the modeler's view model to a live client built on the context's transport and
 * authentication headers, and forwards handoffs and refreshes to it. A handoff applies its
 * structure or lone prompt first and its perspective last.
 */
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
    // An absent prompt and an empty one are treated alike from here on.
    const QString handedPrompt = prompt.value_or(QString());
    if (inputs) {
        // The prompt comes with the structure: it is what a snapshot of it records.
        modeler.adoptHandedStructure(*inputs, standInSpotNotice, handedPrompt);
        // Figures over a spot nobody gave mean little: the stage with the spot field comes
        // first.
        modeler.setSelectedTab(standInSpotNotice ? ModelerWorkspaceTab::scenario
                                                 : ModelerWorkspaceTab::surface);
    } else if (!handedPrompt.isEmpty()) {
        // Without a structure only the prompt field changes, and a handoff with no prompt leaves
        // its present text alone.
        modeler.setPromptInput(handedPrompt);
    }
    // An absent perspective keeps the current one, while automatic is turned into time before it
    // reaches the view model.
    if (perspective)
        modeler.setPerspective(*perspective == ModelerPerspective::automatic
                                   ? ModelerPerspective::time
                                   : *perspective);
}

void ModelerLaboratory::refresh()
{
    viewModel().renderAuthoritativeSurface();
}
