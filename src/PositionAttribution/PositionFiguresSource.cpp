/*
 * Turns the origin of the figures on screen, the connection mode and the service's last failure
 * into the wording and tone of a source badge. status() builds the label from title() and the
 * detail from figuresSentence(), with a second half that depends on the connection.
 * snapshotOrigin() stands apart from the badge and words the origin of figures in a snapshot. Each
 * function depends on its arguments alone, so they can be called in any order.
 */
#include "PositionAttribution/PositionFiguresSource.h"

namespace {

const QString separator = QStringLiteral(" \u00b7 ");

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a source is added; title() and snapshotOrigin() need the new case too. The empty string at the
// end is reached only by a value that matches no case.
QString figuresSentence(PositionFiguresSource source)
{
    switch (source) {
    case PositionFiguresSource::none:
        return QStringLiteral("No report is shown yet.");
    case PositionFiguresSource::bundledPreset:
        return QStringLiteral("Figures: a preset exhibit bundled with the console, replayed as "
                              "stored, not computed by the research service.");
    case PositionFiguresSource::servicePreset:
        return QStringLiteral("Figures: a preset exhibit sent by the research service.");
    case PositionFiguresSource::liveService:
        return QStringLiteral("Figures: computed by the research service for this position.");
    case PositionFiguresSource::serviceReplay:
        return QStringLiteral("Figures: an imported research record, replayed and verified by "
                              "the research service.");
    case PositionFiguresSource::importedRecord:
        return QStringLiteral("Figures: an imported research record, shown as saved, not "
                              "recomputed.");
    case PositionFiguresSource::restoredSnapshot:
        return QStringLiteral("Figures: a snapshot restored from the research library, shown as "
                              "saved, not recomputed.");
    }
    return QString();
}

} // namespace

namespace PositionFigures {

QString title(PositionFiguresSource source)
{
    switch (source) {
    case PositionFiguresSource::none:
        return QStringLiteral("No Report");
    case PositionFiguresSource::bundledPreset:
        return QStringLiteral("Bundled Preset");
    case PositionFiguresSource::servicePreset:
        return QStringLiteral("Service Preset");
    case PositionFiguresSource::liveService:
        return QStringLiteral("Live Service");
    case PositionFiguresSource::serviceReplay:
        return QStringLiteral("Service Replay");
    case PositionFiguresSource::importedRecord:
        return QStringLiteral("Imported Record");
    case PositionFiguresSource::restoredSnapshot:
        return QStringLiteral("Restored Snapshot");
    }
    return QString();
}

// Not the complement of snapshotOrigin(): servicePreset counts as computed here and still has an
// origin text, while none is false here and has no origin either.
bool computedByService(PositionFiguresSource source)
{
    return source == PositionFiguresSource::servicePreset ||
           source == PositionFiguresSource::liveService ||
           source == PositionFiguresSource::serviceReplay;
}

std::optional<QString> snapshotOrigin(PositionFiguresSource source)
{
    switch (source) {
    case PositionFiguresSource::bundledPreset:
        return QStringLiteral("Bundled preset exhibit");
    case PositionFiguresSource::servicePreset:
        return QStringLiteral("Service preset exhibit");
    case PositionFiguresSource::importedRecord:
        return QStringLiteral("Imported record, not recomputed");
    case PositionFiguresSource::restoredSnapshot:
        return QStringLiteral("Restored snapshot, not recomputed");
    case PositionFiguresSource::none:
    case PositionFiguresSource::liveService:
    case PositionFiguresSource::serviceReplay:
        break;
    }
    return std::nullopt;
}

// A failure is tested before the mode, so a failed request is reported even when the mode is not
// live. The label and the figures sentence name the source in every branch, since a failure or a
// lost connection does not change what is on screen.
PositionSourceStatus status(PositionFiguresSource source, const AttributionConnectionMode& mode,
                            const std::optional<QString>& serviceFailure)
{
    PositionSourceStatus status;
    QString service;
    if (serviceFailure) {
        status.label = title(source) + separator + QStringLiteral("Service Error");
        status.tone = PositionSourceStatus::Tone::failed;
        service = QStringLiteral("Service: the last request failed: ") + *serviceFailure;
    } else if (!mode.isLive()) {
        // The tone keeps its default, replayed, even for liveService figures: offline, no service
        // stands behind them.
        status.label = title(source) + separator + QStringLiteral("Offline");
        // The reason may be a failure's whole sentence; within the parentheses it ends without
        // its full stop, which would otherwise stand before the closing one.
        QString reason = mode.reason.trimmed();
        // Trimming comes first because a trailing space would hide the full stop from this test.
        // One stop is removed at most: " Timed out. " gives "(Timed out)".
        if (reason.endsWith(u'.'))
            reason.chop(1);
        service = QStringLiteral("Service: offline (") + reason + u')';
    } else {
        status.label = title(source) + separator + mode.host();
        // With no report there are no replayed figures to warn of, so none takes the live tone
        // although computedByService() is false for it.
        const bool live = computedByService(source) || source == PositionFiguresSource::none;
        status.tone =
            live ? PositionSourceStatus::Tone::live : PositionSourceStatus::Tone::replayed;
        service = QStringLiteral("Service: ") + mode.baseURL.toString();
    }
    status.detail = figuresSentence(source) + u'\n' + service;
    return status;
}

} // namespace PositionFigures
