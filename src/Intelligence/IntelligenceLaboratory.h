#pragma once

#include "Architecture/Laboratory.h"
#include "Intelligence/IntelligenceScreenActions.h"

#include <memory>

class NativeIntelligenceViewModel;

// The conversational research assistant as the console registers it: its conversation on the
// live chat client, snapshots of the latest turn, and the hand-off of a modeled structure to
// the derivatives modeler, which the composition root carries out.
class IntelligenceLaboratory final : public ViewModelLaboratory<NativeIntelligenceViewModel>
{
public:
    static constexpr DestinationPresentation presentation{
        .destination = ConsoleDestination::intelligence,
        .title = u"Intelligence",
        .systemSymbol = u"bubble.left.and.text.bubble.right",
        .subtitle = u"Native Conversational Quantitative Research",
        .railGroup = u"Workbenches",
    };
    static constexpr ServiceEndpointRule endpointRule = ServiceEndpoints::standardRule;

    // Every completed answer refreshes the account's session.
    explicit IntelligenceLaboratory(const LaboratoryContext& context);
    ~IntelligenceLaboratory() override;

    // Bound by the root once every laboratory exists; until then a hand-off does nothing.
    void setModelerHandoff(IntelligenceOpenModeler handoff);
    void openInModeler(const std::optional<ModelerInputs>& inputs,
                       const std::optional<ModelerPerspective>& perspective,
                       const std::optional<QString>& prompt,
                       const IntelligenceHandoffNotice& notice) const;

    // The account's session is fetched again; the notice says so at once.
    void refresh() override;

private:
    std::function<void()> m_refreshAccountSession;
    NoticeCallback m_notice;
    IntelligenceOpenModeler m_modelerHandoff;
};

// The assistant's screen, from its views library: its hand-off goes through the laboratory to
// the composition root. The core never calls it.
QWidget* makeLaboratoryScreen(IntelligenceLaboratory& laboratory);
