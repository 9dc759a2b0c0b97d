#include "ComparativeValuation/ComparativeValuationLaboratory.h"

#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"

ComparativeValuationLaboratory::ComparativeValuationLaboratory(const LaboratoryContext& context)
    : ViewModelLaboratory(std::make_unique<ComparativeValuationViewModel>(
          URLSessionComparativeValuationClient::factory(context.transport, context.authHeaders),
          context.userDefaults)),
      m_filePanels(context.filePanels)
{
}

ComparativeValuationLaboratory::~ComparativeValuationLaboratory() = default;

void ComparativeValuationLaboratory::refresh()
{
    viewModel().evaluate();
}
