#pragma once

#include "Architecture/Laboratory.h"

#include <memory>

class PositionWorkspaceViewModel;

// The position attribution laboratory as the console registers it: its view model, which makes
// its live client through the console's request path at start and for every endpoint the user
// enters, snapshots of the position and its report, and the refresh that evaluates again.
class PositionAttributionLaboratory final : public ViewModelLaboratory<PositionWorkspaceViewModel>
{
public:
    static constexpr DestinationPresentation presentation{
        .destination = ConsoleDestination::positionAttribution,
        .title = u"Position Attribution",
        .systemSymbol = u"chart.bar.doc.horizontal",
        .subtitle = u"Greeks Decomposition & Evolution",
        .railGroup = u"Quantitative Labs",
    };
    // Its own policy judges the choice: a refused endpoint leaves the laboratory offline.
    static constexpr ServiceEndpointRule endpointRule{
        .variables = {ServiceEndpoints::consoleVariable, "YARVO_ATTRIBUTION_API_BASE_URL"},
        .trimsValue = true,
        .judge = ServiceEndpointRule::Judge::laboratoryPolicy,
    };

    explicit PositionAttributionLaboratory(const LaboratoryContext& context);
    ~PositionAttributionLaboratory() override;

    // The panels of the screen's imports and exports.
    const std::shared_ptr<FilePanelPresenter>& filePanels() const { return m_filePanels; }

    void refresh() override;
    QStringList snapshotMetricOrder() const override;

private:
    std::shared_ptr<FilePanelPresenter> m_filePanels;
};

// The laboratory's screen, from its views library, reading and writing through the
// console's panels. The core never calls it.
QWidget* makeLaboratoryScreen(PositionAttributionLaboratory& laboratory);
