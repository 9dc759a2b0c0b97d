/*
 * Converts modes and datasets to their wire texts and back through the EnumText tables, and gives
 * them separate titles for display that cannot be parsed back.
 */
#include "NimboLaboratory/NimboLabModels.h"

namespace NimboLabModes {

QString rawValue(NimboLabMode mode)
{
    return Json::enumText(mode);
}

std::optional<NimboLabMode> fromRawValue(QStringView text)
{
    return Json::enumValue<NimboLabMode>(text);
}

QString displayName(NimboLabMode mode)
{
    // Without a default label, compilers can warn when a new mode lacks its title. The empty text
    // after the switch serves only values outside the enumeration.
    switch (mode) {
    case NimboLabMode::benchmark:
        return QStringLiteral("242-Origin Benchmark");
    case NimboLabMode::synthetic:
        return QStringLiteral("Synthetic Lab");
    case NimboLabMode::liveEquity:
        return QStringLiteral("Live Equity");
    }
    return QString();
}

} // namespace NimboLabModes

namespace NimboDatasetIDs {

QString rawValue(NimboDatasetID dataset)
{
    return Json::enumText(dataset);
}

std::optional<NimboDatasetID> fromRawValue(QStringView text)
{
    return Json::enumValue<NimboDatasetID>(text);
}

QString shortTitle(NimboDatasetID dataset)
{
    switch (dataset) {
    case NimboDatasetID::panel242Benchmark:
        // The panel joins the two sets below: 148 GOOG origins and 94 SPY origins make 242.
        return QStringLiteral("Panel 242 (GOOG + SPY)");
    case NimboDatasetID::goog20042018Benchmark:
        return QStringLiteral("GOOG (148 Origins)");
    case NimboDatasetID::spy20082018Benchmark:
        return QStringLiteral("SPY (94 Origins)");
    case NimboDatasetID::syntheticRegimeDemo:
        return QStringLiteral("Synthetic Multi-Regime");
    }
    return QString();
}

} // namespace NimboDatasetIDs

QString nimboHorizonKey(qint64 horizonSessions)
{
    // QString::number ignores the user's locale, so 1000 gives "1000" with no group separator.
    return QString::number(horizonSessions);
}
