/*
 * Names the chart tabs and declares the texts that go with each; a tab leaves as its raw id and
 * comes back through fromRawValue.
 */
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The four chart tabs of the laboratory's stage.
enum class NimboLaboratoryTab
{
    trajectoryAndFan,
    competingEstimators,
    accuracyAndCalibration,
    regimesAndReversion
};

namespace NimboLaboratoryTabs {

// The order of the tab strip. A tab missing here is neither offered there nor found by
// fromRawValue.
constexpr std::array<NimboLaboratoryTab, 4> allCases{
    NimboLaboratoryTab::trajectoryAndFan, NimboLaboratoryTab::competingEstimators,
    NimboLaboratoryTab::accuracyAndCalibration, NimboLaboratoryTab::regimesAndReversion};

QString rawValue(NimboLaboratoryTab tab); // "trajectory_fan", ...
std::optional<NimboLaboratoryTab> fromRawValue(QStringView text);
QString title(NimboLaboratoryTab tab);
QString systemImage(NimboLaboratoryTab tab);

} // namespace NimboLaboratoryTabs
