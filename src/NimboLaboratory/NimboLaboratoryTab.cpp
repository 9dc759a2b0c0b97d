/*
 * Keeps the id, title and symbol name of each laboratory tab together in one switch, from which
 * the three readers each take their own text. The way back from an id compares it with the id of
 * every listed tab, so both directions rest on the same table.
 */
#include "NimboLaboratory/NimboLaboratoryTab.h"

namespace NimboLaboratoryTabs {

namespace {

struct TabText
{
    const char16_t* rawValue;
    const char16_t* title;
    const char16_t* systemImage;
};

TabText textOf(NimboLaboratoryTab tab)
{
    switch (tab) {
    case NimboLaboratoryTab::trajectoryAndFan:
        return {u"trajectory_fan", u"Trajectory & Fan", u"chart.line.uptrend.xyaxis"};
    case NimboLaboratoryTab::competingEstimators:
        return {u"competing_estimators", u"Competing Estimators", u"chart.bar.xaxis"};
    case NimboLaboratoryTab::accuracyAndCalibration:
        return {u"accuracy_calibration", u"Walk-Forward & Calibration", u"checkmark.shield"};
    case NimboLaboratoryTab::regimesAndReversion:
        return {u"regimes_reversion", u"Regimes & Mean Reversion", u"waveform.path.ecg"};
    }
    // Reached only by a value outside the enumeration, which then reads as empty text.
    return {u"", u"", u""};
}

} // namespace

QString rawValue(NimboLaboratoryTab tab)
{
    return QString::fromUtf16(textOf(tab).rawValue);
}

std::optional<NimboLaboratoryTab> fromRawValue(QStringView text)
{
    // The match is exact and case-sensitive: "trajectory_fan" gives trajectoryAndFan,
    // "Trajectory_Fan" gives none.
    for (const NimboLaboratoryTab tab : allCases)
        if (text == rawValue(tab))
            return tab;
    return std::nullopt;
}

QString title(NimboLaboratoryTab tab)
{
    return QString::fromUtf16(textOf(tab).title);
}

QString systemImage(NimboLaboratoryTab tab)
{
    return QString::fromUtf16(textOf(tab).systemImage);
}

} // namespace NimboLaboratoryTabs
