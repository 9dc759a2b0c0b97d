#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The three stages of the assistant screen, in tab-strip order.
enum class IntelligenceWorkspaceTab
{
    transcript,
    epistemic,
    starters
};

namespace IntelligenceWorkspaceTabs {

constexpr std::array<IntelligenceWorkspaceTab, 3> allCases{IntelligenceWorkspaceTab::transcript,
                                                           IntelligenceWorkspaceTab::epistemic,
                                                           IntelligenceWorkspaceTab::starters};

// The tab's title is its raw value: "Conversation & Exhibits", "Epistemic & Citations",
// "Research Starters".
QString rawValue(IntelligenceWorkspaceTab tab);
std::optional<IntelligenceWorkspaceTab> fromRawValue(QStringView text);

} // namespace IntelligenceWorkspaceTabs
