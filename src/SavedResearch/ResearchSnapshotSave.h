#pragma once

#include "SavedResearch/ResearchArtifactEnvelope.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class QObject;
class SavedResearchStore;

// The one recipe by which every laboratory saves a snapshot: its request and its answer encoded
// as JSON text, an envelope made of them and the laboratory's display fields, and the envelope
// written to the research library. The laboratory words the outcome in its own sentences, once
// the library file was written or failed.
struct ResearchSnapshotSave
{
    // What the laboratory shows of the snapshot in the library.
    struct Labels
    {
        QString laboratoryId;
        ConsoleDestination destination = ConsoleDestination::intelligence;
        QString title;
        QString subtitle;
        QMap<QString, QString> summaryMetrics;
    };

    enum class Failure
    {
        none,
        encoding, // a text could not be encoded (nothing was written)
        writing,  // the library file could not be written
    };

    // The envelope as it was written, on success.
    std::optional<ResearchArtifactEnvelope> saved;
    Failure failure = Failure::none;
    // Why nothing was saved: the encoder's or the library's own words.
    QString reason;

    // The laboratory's sentence for a save that failed: `failed` ("Could not save snapshot: ")
    // before an encoder's reason; the library's own sentence alone, since it already says what
    // could not be saved.
    QString failureSentence(const QString& failed) const
    {
        return failure == Failure::writing ? reason : failed + reason;
    }

    using Done = std::function<void(const ResearchSnapshotSave&)>;

    // `parameters` and `response` give the encoded JSON bytes; they may throw ConsoleError. They
    // are called at once, so they read the laboratory's state as it stands. The library is
    // written off the window's thread; `done` hears the outcome once it is known (an encoding
    // failure at once), unless `context` (when given) is gone by then.
    static void write(SavedResearchStore& store, const Labels& labels,
                      const std::function<QByteArray()>& parameters,
                      const std::function<QByteArray()>& response, const QObject* context,
                      Done done);

    // Encoded JSON as the library keeps it: the bytes as UTF-8 text, "{}" should they not be
    // UTF-8.
    static QString vaultText(const QByteArray& bytes);
};
