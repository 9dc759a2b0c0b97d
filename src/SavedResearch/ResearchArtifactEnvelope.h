#pragma once

#include "Architecture/ConsoleDestination.h"
#include "Platform/JsonRecord.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>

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

    bool digestMatches() const;

    // What an envelope from outside may hold, far above anything a laboratory saves: the texts
    // outside the digest are shown in the drawer or kept in the library as they stand, and the
    // JSON texts hold at most a service's reply. A refusal names the first field over its limit;
    // none when every field is within bounds.
    std::optional<QString> oversizedField() const;

    friend bool operator==(const ResearchArtifactEnvelope&,
                           const ResearchArtifactEnvelope&) = default;

    // The id as the standard 36-character text, read in either case and written in capitals.
    struct IdText
    {
        static QUuid read(const Json::Reader& reader);
        static QJsonValue write(const QUuid& id);
    };
    // One of the seven raw values, exactly.
    struct DestinationText
    {
        static ConsoleDestination read(const Json::Reader& reader);
        static QJsonValue write(ConsoleDestination destination);
    };
    // Whole seconds in UTC with "Z", the one form the vault writes and reads back.
    struct VaultDate
    {
        static QDateTime read(const Json::Reader& reader);
        static QJsonValue write(const QDateTime& instant);
    };

    // Every key written and every key required; other keys are ignored.
    static constexpr auto jsonFields()
    {
        using E = ResearchArtifactEnvelope;
        return std::tuple{Json::field("schema_version", &E::schemaVersion),
                          Json::field<IdText>("id", &E::id),
                          Json::field("laboratory_id", &E::laboratoryId),
                          Json::field<DestinationText>("destination", &E::destination),
                          Json::field("title", &E::title),
                          Json::field("subtitle", &E::subtitle),
                          Json::field("notes", &E::notes),
                          Json::field<VaultDate>("created_at", &E::createdAt),
                          Json::field("parameters_json", &E::parametersJSON),
                          Json::field("response_json", &E::responseJSON),
                          Json::field("summary_metrics", &E::summaryMetrics),
                          Json::field("content_sha256", &E::contentSHA256)};
    }
};
