#pragma once

#include "Architecture/DestinationPresentation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QDateTime;
class QLocale;
struct ResearchArtifactEnvelope;

// What the saved-research drawer shows, apart from how it is drawn: which snapshots pass the
// module filter, and the drawer's texts.
namespace SavedResearchDrawerModel {

// The filter's entries after "All Modules": the console's laboratories among its places, in
// their order (the order they were registered); the vault and the account are not offered.
QList<DestinationPresentation> filterEntries(const QList<DestinationPresentation>& places);

// The snapshots of one destination in the store's order; all of them when no filter is set.
QList<ResearchArtifactEnvelope> filtered(const QList<ResearchArtifactEnvelope>& artifacts,
                                         std::optional<ConsoleDestination> filter);

// "All Modules (3)": counts the whole store, whatever the filter.
QString allModulesEntry(qsizetype storeCount);
// "1 artifact", "0 artifacts", "2 artifacts"
QString artifactCount(qsizetype count);
// "SHA-256: " and the first 20 characters of the digest, always followed by "…".
QString digestExcerpt(const QString& contentSHA256);

// "No saved research snapshots yet." for an empty store, else the no-match message; a store
// whose library file could not be read is not called empty.
QString emptyStateMessage(qsizetype storeCount, bool libraryUnread = false);
// The hint under it; `saveShortcut` is the save command's key as the user presses it.
QString emptyStateHint(const QString& saveShortcut);
// What the drawer says in place of the count and the list while the library file is read.
QString readingMessage();

// The summary metrics as the card lists them. The library keeps them as a JSON object, whose
// keys its writer sorts, so the order a laboratory gave them is gone once saved: the keys of
// `order` (the laboratory's own, when it has one) come first in that order, any other key after
// them in ascending text order.
QList<std::pair<QString, QString>> metricsInDisplayOrder(const ResearchArtifactEnvelope& envelope,
                                                         const QStringList& order);

// The creation time in the locale's date style without weekday ("June 3, 2025") and in its
// short time style ("11:23 AM"), both in the local time zone.
QString createdDate(const QDateTime& createdAt, const QLocale& locale);
QString createdTime(const QDateTime& createdAt, const QLocale& locale);

} // namespace SavedResearchDrawerModel
