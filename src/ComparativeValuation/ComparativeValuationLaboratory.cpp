#include "ComparativeValuation/ComparativeValuationLaboratory.h"

#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"

ComparativeValuationLaboratory::ComparativeValuationLaboratory(const LaboratoryContext& context)
    : ViewModelLaboratory(std::make_unique<ComparativeValuationViewModel>(
          URLSessionComparativeValuationClient::factory(context.transport, context.authHeaders),
          context.userDefaults)),
      m_filePanels(context.filePanels)
{
    // The window's notice of a restore names what was restored; once the user changes its
    // scenario, the notice would speak of a scenario no longer on screen.
    QObject::connect(&viewModel(), &ComparativeValuationViewModel::restoredScenarioEdited,
                     &viewModel(), [this] { tellDisplayReplaced(); });
}

ComparativeValuationLaboratory::~ComparativeValuationLaboratory() = default;

void ComparativeValuationLaboratory::refresh()
{
    viewModel().evaluate();
}
