#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The three stages of the modeler screen, in tab-strip order.
enum class ModelerWorkspaceTab
{
    scenario,
    surface,
    compare
};

namespace ModelerWorkspaceTabs {

constexpr std::array<ModelerWorkspaceTab, 3> allCases{
    ModelerWorkspaceTab::scenario, ModelerWorkspaceTab::surface, ModelerWorkspaceTab::compare};

// The tab's title is its raw value: "Scenario & Inputs", "3D Surface & Payoff", "Compare & Greeks".
QString rawValue(ModelerWorkspaceTab tab);
std::optional<ModelerWorkspaceTab> fromRawValue(QStringView text);

} // namespace ModelerWorkspaceTabs
