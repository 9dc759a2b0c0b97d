#pragma once

#include "PositionAttribution/AttributionConnectionMode.h"

#include <QString>
#include <optional>

// Where the figures on the laboratory's screen come from. The connection mode alone says where
// the next request would go, not what is shown: a bundled exhibit stays on screen under a live
// endpoint until the service has answered.
enum class PositionFiguresSource
{
    none,
    bundledPreset,    // an exhibit of the console's own preset resource, replayed
    servicePreset,    // an exhibit the research service sent with its preset list
    liveService,      // computed by the research service for this request
    serviceReplay,    // an imported record the service replayed and verified
    importedRecord,   // an imported record shown as saved, without the service
    restoredSnapshot, // a research library snapshot shown as saved
};

// The header's source badge: what it says, its tone and the longer account behind it.
struct PositionSourceStatus
{
    enum class Tone
    {
        live,     // the figures were computed by the service, which answers
        replayed, // the figures were not computed by the service for this screen
        failed,   // the service's last answer was a failure
    };

    QString label; // "Bundled Preset · yarvo.example", "Live Service · 127.0.0.1", ...
    Tone tone = Tone::replayed;
    QString detail; // what the figures are and the state of the service, in sentences

    bool operator==(const PositionSourceStatus&) const = default;
};

namespace PositionFigures {

// "Bundled Preset", "Service Preset", "Live Service", "Service Replay", "Imported Record",
// "Restored Snapshot", "No Report".
QString title(PositionFiguresSource source);
bool computedByService(PositionFiguresSource source);

// What a snapshot of figures not computed by the service says of them ("Bundled preset exhibit",
// "Imported record, not recomputed", ...); none for figures the service computed.
std::optional<QString> snapshotOrigin(PositionFiguresSource source);

// The badge for the figures on screen, the connection and the service's last failure (none once
// the service has answered again): "<figures> · <host>", or "· Offline", or "· Service Error".
PositionSourceStatus status(PositionFiguresSource source, const AttributionConnectionMode& mode,
                            const std::optional<QString>& serviceFailure);

} // namespace PositionFigures
