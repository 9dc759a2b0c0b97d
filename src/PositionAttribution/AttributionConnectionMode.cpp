#include "PositionAttribution/AttributionConnectionMode.h"

QString AttributionConnectionMode::statusLabel() const
{
    if (kind == Kind::offlineBundledReplay)
        return QStringLiteral("Offline Bundled Replay \u00b7 Synthetic Exhibits");
    const QString host = baseURL.host();
    return QStringLiteral("Live Backend \u00b7 ") +
           (host.isEmpty() ? QStringLiteral("localhost") : host);
}
