/*
 * Connects the Intelligence view model to the services of its laboratory context and passes
 * requests to open the modeler on to a handler set from outside. The handler and the context's
 * callbacks are optional and are tested before each call.
 */
#include "Intelligence/IntelligenceLaboratory.h"

#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "Intelligence/NativeIntelligenceViewModel.h"

IntelligenceLaboratory::IntelligenceLaboratory(const LaboratoryContext& context)
    : ViewModelLaboratory(std::make_unique<NativeIntelligenceViewModel>(
          std::make_shared<LiveNativeIntelligenceClient>(context.transport), context.authHeaders,
          context.refreshAccountSession)),
      m_refreshAccountSession(context.refreshAccountSession), m_notice(context.notice)
{
}

IntelligenceLaboratory::~IntelligenceLaboratory() = default;

void IntelligenceLaboratory::setModelerHandoff(IntelligenceOpenModeler handoff)
{
    m_modelerHandoff = std::move(handoff);
}

void IntelligenceLaboratory::openInModeler(const std::optional<ModelerInputs>& inputs,
                                           const std::optional<ModelerPerspective>& perspective,
                                           const std::optional<QString>& prompt,
                                           const IntelligenceHandoffNotice& notice) const
{
    // Until setModelerHandoff() has supplied a handler, the request is dropped without effect.
    if (m_modelerHandoff)
        m_modelerHandoff(inputs, perspective, prompt, notice);
}

void IntelligenceLaboratory::refresh()
{
    if (m_refreshAccountSession)
        m_refreshAccountSession();
    // Does not depend on the session callback: with none set, the notice is still posted.
    if (m_notice)
        m_notice(QStringLiteral("Refreshed Intelligence session state."));
}
