#include "SavedResearch/ResearchArtifactEnvelope.h"

#include "Platform/Iso8601.h"
#include "Platform/JsonCodec.h"
#include "Platform/Sha256.h"

#include <QRegularExpression>

namespace {

bool isCanonicalUuidText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

QString ResearchArtifactEnvelope::computeDigest(const QString& laboratoryId,
                                                const QString& parametersJSON,
                                                const QString& responseJSON)
{
    const QString joined = laboratoryId + u'\n' + parametersJSON + u'\n' + responseJSON;
    return Sha256::hexDigest(joined.toUtf8());
}

ResearchArtifactEnvelope ResearchArtifactEnvelope::make(
    const QString& laboratoryId, ConsoleDestination destination, const QString& title,
    const QString& subtitle, const QString& parametersJSON, const QString& responseJSON,
    const QMap<QString, QString>& summaryMetrics, const QDateTime& createdAt)
{
    ResearchArtifactEnvelope envelope;
    envelope.id = QUuid::createUuid();
    envelope.laboratoryId = laboratoryId;
    envelope.destination = destination;
    envelope.title = title;
    envelope.subtitle = subtitle;
    envelope.createdAt = createdAt.toUTC().addMSecs(-createdAt.time().msec());
    envelope.parametersJSON = parametersJSON;
    envelope.responseJSON = responseJSON;
    envelope.summaryMetrics = summaryMetrics;
    envelope.contentSHA256 = computeDigest(laboratoryId, parametersJSON, responseJSON);
    return envelope;
}

QString ResearchArtifactEnvelope::idText() const
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool ResearchArtifactEnvelope::digestMatches() const
{
    return computeDigest(laboratoryId, parametersJSON, responseJSON) == contentSHA256;
}

QJsonObject ResearchArtifactEnvelope::toJson() const
{
    QJsonObject metrics;
    for (auto it = summaryMetrics.begin(); it != summaryMetrics.end(); ++it)
        metrics.insert(it.key(), it.value());
    return Json::ObjectBuilder()
        .set(QStringLiteral("schema_version"), schemaVersion)
        .set(QStringLiteral("id"), idText())
        .set(QStringLiteral("laboratory_id"), laboratoryId)
        .set(QStringLiteral("destination"), ConsoleDestinations::rawValue(destination))
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("subtitle"), subtitle)
        .set(QStringLiteral("notes"), notes)
        .set(QStringLiteral("created_at"), Iso8601::format(createdAt))
        .set(QStringLiteral("parameters_json"), parametersJSON)
        .set(QStringLiteral("response_json"), responseJSON)
        .set(QStringLiteral("summary_metrics"), metrics)
        .set(QStringLiteral("content_sha256"), contentSHA256);
}

ResearchArtifactEnvelope ResearchArtifactEnvelope::fromJson(const Json::Reader& object)
{
    if (!object.isObject())
        object.fail(QStringLiteral("Expected one research snapshot object"));
    ResearchArtifactEnvelope envelope;
    envelope.schemaVersion = object.string(QStringLiteral("schema_version"));

    const Json::Reader idValue = object.at(QStringLiteral("id"));
    const QString idText = idValue.toString();
    if (!isCanonicalUuidText(idText))
        idValue.fail(QStringLiteral("\"%1\" is not a UUID").arg(idText));
    envelope.id = QUuid::fromString(idText);

    envelope.laboratoryId = object.string(QStringLiteral("laboratory_id"));

    const Json::Reader destinationValue = object.at(QStringLiteral("destination"));
    const auto destination = ConsoleDestinations::fromRawValue(destinationValue.toString());
    if (!destination)
        destinationValue.fail(
            QStringLiteral("\"%1\" is not a console destination").arg(destinationValue.toString()));
    envelope.destination = *destination;

    envelope.title = object.string(QStringLiteral("title"));
    envelope.subtitle = object.string(QStringLiteral("subtitle"));
    envelope.notes = object.string(QStringLiteral("notes"));

    const Json::Reader createdValue = object.at(QStringLiteral("created_at"));
    // The vault writes whole seconds in UTC and reads back exactly that form.
    const auto createdAt = Iso8601::parse(
        createdValue.toString(), Iso8601::FractionalSeconds::Rejected, Iso8601::Zone::UtcOnly);
    if (!createdAt)
        createdValue.fail(QStringLiteral("\"%1\" is not a date like 2025-03-14T09:26:53Z")
                              .arg(createdValue.toString()));
    envelope.createdAt = *createdAt;

    envelope.parametersJSON = object.string(QStringLiteral("parameters_json"));
    envelope.responseJSON = object.string(QStringLiteral("response_json"));

    const Json::Reader metricsValue = object.at(QStringLiteral("summary_metrics"));
    const QJsonObject metrics = metricsValue.toObject();
    for (auto it = metrics.begin(); it != metrics.end(); ++it)
        envelope.summaryMetrics.insert(
            it.key(), Json::Reader(it.value(), metricsValue.path() + u'.' + it.key()).toString());

    envelope.contentSHA256 = object.string(QStringLiteral("content_sha256"));
    return envelope;
}
