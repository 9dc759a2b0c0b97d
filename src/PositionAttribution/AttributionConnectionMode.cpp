/*
 * Puts the source of the results into words for display: the host of a live service, or one fixed
 * label for the offline replay.
 */
#include "PositionAttribution/AttributionConnectionMode.h"

QString AttributionConnectionMode::host() const
{
    const QString host = baseURL.host();
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QString AttributionConnectionMode::statusLabel() const
{
    if (kind == Kind::offlineBundledReplay)
        return QStringLiteral("Offline Bundled Replay \u00b7 Synthetic Exhibits");
    return QStringLiteral("Live Backend \u00b7 ") + host();
}
