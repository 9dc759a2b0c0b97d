#pragma once

#include "Architecture/ConsoleDestination.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>

namespace Json {
class Reader;
}

// One saved research snapshot, whichever laboratory made it: what it was asked and what it
// answered as JSON text, a few display fields, and a SHA-256 digest over the laboratory id and
// the two texts. It is the element of the library file and the whole of an exported file.
struct ResearchArtifactEnvelope
{
    QString schemaVersion = QStringLiteral("1.0");
    QUuid id;
    QString laboratoryId;
    ConsoleDestination destination = ConsoleDestination::intelligence;
    QString title;
    QString subtitle;
    QString notes;
    QDateTime createdAt;
    QString parametersJSON;
    QString responseJSON;
    QMap<QString, QString> summaryMetrics;
    QString contentSHA256;

    // SHA-256 of laboratoryId + "\n" + parametersJSON + "\n" + responseJSON, lower-case hex.
    static QString computeDigest(const QString& laboratoryId, const QString& parametersJSON,
                                 const QString& responseJSON);

    // The common recipe of every laboratory's save: schema "1.0", a new id, empty notes,
    // created now (to the whole second, as it will be stored) and the digest of the two texts.
    static ResearchArtifactEnvelope
    make(const QString& laboratoryId, ConsoleDestination destination, const QString& title,
         const QString& subtitle, const QString& parametersJSON, const QString& responseJSON,
         const QMap<QString, QString>& summaryMetrics,
         const QDateTime& createdAt = QDateTime::currentDateTimeUtc());

    QJsonObject toJson() const;
    // Throws Json::DecodeError naming the key when any of the twelve keys is missing or wrong.
    static ResearchArtifactEnvelope fromJson(const Json::Reader& object);

    bool digestMatches() const;

    // The id as stored: 36 characters, upper case.
    QString idText() const;

    friend bool operator==(const ResearchArtifactEnvelope&,
                           const ResearchArtifactEnvelope&) = default;
};
