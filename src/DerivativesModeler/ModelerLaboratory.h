#pragma once

#include "Architecture/Laboratory.h"
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"

#include <QString>
#include <memory>
#include <optional>

class NativeModelerViewModel;

// The derivatives modeler as the console registers it: its view model on the live modeler
// client, snapshots of its scenarios, and the refresh of the service's authoritative surface.
class ModelerLaboratory final : public ViewModelLaboratory<NativeModelerViewModel>
{
public:
    static constexpr DestinationPresentation presentation{
        .destination = ConsoleDestination::modeler,
        .title = u"Derivatives Modeler",
        .systemSymbol = u"cube.transparent",
        .subtitle = u"Standalone BSM Strategy, Surface & Greeks Workbench",
        .railGroup = u"Workbenches",
    };
    static constexpr ServiceEndpointRule endpointRule = ServiceEndpoints::standardRule;

    explicit ModelerLaboratory(const LaboratoryContext& context);
    ~ModelerLaboratory() override;

    // What the assistant hands over: given inputs become scenario A as a new scenario in every
    // field (B derived again, the slice at the spot, the surface tab shown, the old prompt
    // replaced by the one handed with them or by none, and the time view unless a perspective
    // is given); a given perspective is taken, the automatic one as the time view; a non-empty
    // prompt without inputs becomes the prompt, as if typed. Inputs whose
    // underlying stands in for a spot nobody gave come with the notice that says so: they open
    // the scenario tab instead, the spot awaiting the user's entry.
    void takeHandoff(const std::optional<ModelerInputs>& inputs,
                     const std::optional<ModelerPerspective>& perspective,
                     const std::optional<QString>& prompt,
                     const std::optional<QString>& standInSpotNotice = std::nullopt);

    // Asks the service for the authoritative surface of scenario A.
    void refresh() override;
};

// The modeler's screen, from its views library. The core never calls it.
QWidget* makeLaboratoryScreen(ModelerLaboratory& laboratory);
