/*
 * Turns saved snapshots, counts and dates into the lists and English texts a drawer shows. Every
 * function works from its arguments alone and keeps no state between calls, so they can be called
 * in any order. Filtering and metric ordering build new lists and leave the caller's untouched,
 * while dates and times follow the locale passed in.
 */
#include "SavedResearch/SavedResearchDrawerModel.h"

#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Counted in characters; a digest shorter than this is shown whole.
constexpr qsizetype digestExcerptLength = 20;

} // namespace

namespace SavedResearchDrawerModel {

QList<DestinationPresentation> filterEntries(const QList<DestinationPresentation>& places)
{
    QList<DestinationPresentation> entries;
    for (const DestinationPresentation& place : places)
        if (ConsoleDestinations::isLaboratory(place.destination))
            entries.append(place);
    return entries;
}

QList<ResearchArtifactEnvelope> filtered(const QList<ResearchArtifactEnvelope>& artifacts,
                                         std::optional<ConsoleDestination> filter)
{
    // An unset filter must return here, because the loop below dereferences it.
    if (!filter)
        return artifacts;
    QList<ResearchArtifactEnvelope> result;
    for (const ResearchArtifactEnvelope& envelope : artifacts)
        if (envelope.destination == *filter)
            result.append(envelope);
    return result;
}

QString allModulesEntry(qsizetype storeCount)
{
    return QStringLiteral("All Modules (%1)").arg(storeCount);
}

QString artifactCount(qsizetype count)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("artifact")
                                                             : QStringLiteral("artifacts"));
}

QString digestExcerpt(const QString& contentSHA256)
{
    return QStringLiteral("SHA-256: ") + contentSHA256.left(digestExcerptLength) + u'\u2026';
}

QString emptyStateMessage(qsizetype storeCount, bool libraryUnread)
{
    // The unread flag matters only at a count of zero: with 3 snapshots and the flag set, the
    // no-match message is still given.
    if (storeCount == 0 && libraryUnread)
        return QStringLiteral("The saved research library could not be read.");
    return storeCount == 0 ? QStringLiteral("No saved research snapshots yet.")
                           : QStringLiteral("No snapshots match this module filter.");
}

QString readingMessage()
{
    return QStringLiteral("Reading the saved research library\u2026");
}

QString emptyStateHint(const QString& saveShortcut)
{
    return QStringLiteral(
               "Save a snapshot from Intelligence, Modeler, Valuation, Nimbo Lab, or "
               "Position Attribution (%1), or import a previously exported JSON artifact.")
        .arg(saveShortcut);
}

QString createdDate(const QDateTime& createdAt, const QLocale& locale)
{
    // The long date form names the weekday in most locales; the card shows the date alone.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*|[,\\s]*d{4}"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Separators go with the weekday, so "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy"; the single
    // "d" stays because the pattern needs four.
    format.remove(weekday);
    // Converted to local time before the date is taken, since the day can differ: 23:30 UTC is
    // already the next day at UTC+2.
    return locale.toString(createdAt.toLocalTime().date(), format.trimmed());
}

QList<std::pair<QString, QString>> metricsInDisplayOrder(const ResearchArtifactEnvelope& envelope,
                                                         const QStringList& order)
{
    QList<std::pair<QString, QString>> metrics;
    // Keys the envelope lacks are skipped: with `order` b, x and metrics a, b, c, this pass gives
    // b and the next adds a, c. A key repeated in `order` would be listed once per occurrence.
    for (const QString& key : order)
        if (const auto found = envelope.summaryMetrics.constFind(key);
            found != envelope.summaryMetrics.cend())
            metrics.append({key, found.value()});
    for (auto it = envelope.summaryMetrics.cbegin(); it != envelope.summaryMetrics.cend(); ++it)
        if (!order.contains(it.key()))
            metrics.append({it.key(), it.value()}); // the map's ascending order
    return metrics;
}

QString createdTime(const QDateTime& createdAt, const QLocale& locale)
{
    return locale.toString(createdAt.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace SavedResearchDrawerModel
