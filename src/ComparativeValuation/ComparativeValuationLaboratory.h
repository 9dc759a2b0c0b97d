#pragma once

#include "Architecture/Laboratory.h"

#include <memory>

class ComparativeValuationViewModel;

// The comparative valuation laboratory as the console registers it: its view model, which asks
// for a fresh client on its active base URL before every request, snapshots of the current
// valuation, and the refresh that runs the valuation again.
class ComparativeValuationLaboratory final
    : public ViewModelLaboratory<ComparativeValuationViewModel>
{
public:
    static constexpr DestinationPresentation presentation{
        .destination = ConsoleDestination::comparativeValuation,
        .title = u"Comparative Valuation",
        .systemSymbol = u"scale.3d",
        .subtitle = u"Multi-Engine Option Valuation",
        .railGroup = u"Quantitative Labs",
    };
    // The starting target of the laboratory, trimmed; the URLs typed into it go to the client
    // factory.
    static constexpr ServiceEndpointRule endpointRule{
        .variables = {ServiceEndpoints::consoleVariable},
        .trimsValue = true,
    };

    explicit ComparativeValuationLaboratory(const LaboratoryContext& context);
    ~ComparativeValuationLaboratory() override;

    // The panels of the screen's two exports.
    const std::shared_ptr<FilePanelPresenter>& filePanels() const { return m_filePanels; }

    void refresh() override;

private:
    std::shared_ptr<FilePanelPresenter> m_filePanels;
};

// The laboratory's screen, from its views library, exporting through the console's panels. The core
// never calls it.
QWidget* makeLaboratoryScreen(ComparativeValuationLaboratory& laboratory);
