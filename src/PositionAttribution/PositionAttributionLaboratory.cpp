/*
 * Wires the laboratory together: the view model gets a client factory built on the console's
 * transport and identity headers, and refresh asks it to evaluate the position again.
 */
#include "PositionAttribution/PositionAttributionLaboratory.h"

#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"

PositionAttributionLaboratory::PositionAttributionLaboratory(const LaboratoryContext& context)
    : ViewModelLaboratory(std::make_unique<PositionWorkspaceViewModel>(
          HTTPPositionAttributionClient::factory(context.transport, context.authHeaders))),
      m_filePanels(context.filePanels)
{
}

// Defined here because the header only forward-declares the view model.
PositionAttributionLaboratory::~PositionAttributionLaboratory() = default;

void PositionAttributionLaboratory::refresh()
{
    viewModel().evaluatePosition();
}

QStringList PositionAttributionLaboratory::snapshotMetricOrder() const
{
    return PositionWorkspaceViewModel::snapshotMetricOrder();
}
