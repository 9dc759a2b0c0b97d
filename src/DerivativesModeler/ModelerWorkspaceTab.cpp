/*
 * Maps the tabs to their titles, which double as the stored raw values, and back by searching
 * allCases.
 */
#include "DerivativesModeler/ModelerWorkspaceTab.h"

namespace ModelerWorkspaceTabs {

QString rawValue(ModelerWorkspaceTab tab)
{
    switch (tab) {
    case ModelerWorkspaceTab::scenario:
        return QStringLiteral("Scenario & Inputs");
    case ModelerWorkspaceTab::surface:
        return QStringLiteral("3D Surface & Payoff");
    case ModelerWorkspaceTab::compare:
        return QStringLiteral("Compare & Greeks");
    }
    return {};
}

// The match is exact and case-sensitive, so rewording a title makes texts written earlier
// unreadable.
std::optional<ModelerWorkspaceTab> fromRawValue(QStringView text)
{
    for (ModelerWorkspaceTab tab : allCases)
        if (text == rawValue(tab))
            return tab;
    return std::nullopt;
}

} // namespace ModelerWorkspaceTabs
