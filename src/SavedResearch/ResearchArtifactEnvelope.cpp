#include "SavedResearch/ResearchArtifactEnvelope.h"

#include "Platform/Iso8601.h"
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

bool ResearchArtifactEnvelope::digestMatches() const
{
    return computeDigest(laboratoryId, parametersJSON, responseJSON) == contentSHA256;
}

QUuid ResearchArtifactEnvelope::IdText::read(const Json::Reader& reader)
{
    return Json::readRecognisedText(
        reader,
        [](const QString& text) {
            return isCanonicalUuidText(text) ? std::optional(QUuid::fromString(text))
                                             : std::nullopt;
        },
        "is not a UUID");
}

QJsonValue ResearchArtifactEnvelope::IdText::write(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

ConsoleDestination ResearchArtifactEnvelope::DestinationText::read(const Json::Reader& reader)
{
    return Json::readRecognisedText(reader, ConsoleDestinations::fromRawValue,
                                    "is not a console destination");
}

QJsonValue ResearchArtifactEnvelope::DestinationText::write(ConsoleDestination destination)
{
    return ConsoleDestinations::rawValue(destination);
}

QDateTime ResearchArtifactEnvelope::VaultDate::read(const Json::Reader& reader)
{
    return Json::readRecognisedText(
        reader,
        [](const QString& text) {
            return Iso8601::parse(text, Iso8601::FractionalSeconds::Rejected,
                                  Iso8601::Zone::UtcOnly);
        },
        "is not a date like 2025-03-14T09:26:53Z");
}

QJsonValue ResearchArtifactEnvelope::VaultDate::write(const QDateTime& instant)
{
    return Iso8601::format(instant);
}
