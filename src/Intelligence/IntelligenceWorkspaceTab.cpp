/*
 * Turns a tab of the assistant screen into its title and a title back into the tab; the second
 * lookup searches with the first, so the titles stand in one place.
 */
#include "Intelligence/IntelligenceWorkspaceTab.h"

namespace IntelligenceWorkspaceTabs {

QString rawValue(IntelligenceWorkspaceTab tab)
{
    switch (tab) {
    case IntelligenceWorkspaceTab::transcript:
        return QStringLiteral("Conversation & Exhibits");
    case IntelligenceWorkspaceTab::epistemic:
        return QStringLiteral("Epistemic & Citations");
    case IntelligenceWorkspaceTab::starters:
        return QStringLiteral("Research Starters");
    }
    return QString();
}

// Compares exactly: another case or an added space gives nullopt.
std::optional<IntelligenceWorkspaceTab> fromRawValue(QStringView text)
{
    for (const IntelligenceWorkspaceTab tab : allCases)
        if (rawValue(tab) == text)
            return tab;
    return std::nullopt;
}

} // namespace IntelligenceWorkspaceTabs
