/*
 * Creates research snapshots, checks them and converts their special fields to and from JSON text.
 * make fills in the id, the time and the digest; digestMatches later recomputes that digest from
 * the stored texts. The nested read and write pairs are the converters that jsonFields names for
 * the id, the destination and the date. None of them checks the digest or the sizes, so code that
 * takes in an envelope has to call digestMatches and oversizedField itself.
 */
#include "SavedResearch/ResearchArtifactEnvelope.h"

#include "Platform/Iso8601.h"
#include "Platform/Sha256.h"

#include <QRegularExpression>

namespace {

// The most characters each text field may hold, and the most summary metrics.
struct TextLimit
{
    // The field's JSON name, quoted in the refusal so that it matches what stands in the file.
    const char* key;
    // A pointer to member lets one loop check all these fields; a new text field is bounded only
    // once it has a row in the table.
    QString ResearchArtifactEnvelope::*field;
    qsizetype most;
};

// Lengths are QString sizes, that is UTF-16 units, so a character outside the basic plane, such as
// an emoji, counts as two. The order of the rows decides which field is named when several are too
// long.
constexpr TextLimit textLimits[] = {
    {"schema_version", &ResearchArtifactEnvelope::schemaVersion, 64},
    {"laboratory_id", &ResearchArtifactEnvelope::laboratoryId, 256},
    {"title", &ResearchArtifactEnvelope::title, 2'000},
    {"subtitle", &ResearchArtifactEnvelope::subtitle, 2'000},
    {"notes", &ResearchArtifactEnvelope::notes, 100'000},
    {"parameters_json", &ResearchArtifactEnvelope::parametersJSON, 16'000'000},
    {"response_json", &ResearchArtifactEnvelope::responseJSON, 64'000'000},
};
constexpr qsizetype mostSummaryMetrics = 64;
constexpr qsizetype mostMetricCharacters = 2'000;

// "\"notes\" holds 120000000 characters, more than the 100000 a snapshot may hold."
QString tooLong(const QString& subject, qsizetype length, qsizetype most)
{
    // The subject is inserted first, so it must not contain place markers such as %2, which the
    // later arguments would fill. The callers pass fixed names only.
    return QStringLiteral("%1 holds %2 characters, more than the %3 a snapshot may hold.")
        .arg(subject)
        .arg(length)
        .arg(most);
}

bool isCanonicalUuidText(const QString& text)
{
    // The whole text: "$" alone would also take a UUID followed by a line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    return pattern.match(text).hasMatch();
}

} // namespace

// The JSON texts are hashed as they stand, so reformatting one, even by a single space, changes
// the digest. Title, subtitle, notes and metrics are outside it and can be edited without breaking
// the match.
QString ResearchArtifactEnvelope::computeDigest(const QString& laboratoryId,
                                                const QString& parametersJSON,
                                                const QString& responseJSON)
{
    // For "lab", "{}" and "[]" the hashed text is "lab\n{}\n[]", with no line break at the end.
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
    // Cuts the milliseconds: 09:26:53.417 becomes 09:26:53.000. The stored form has whole seconds,
    // so with a fraction left in, a snapshot read back would not equal the one that was saved.
    envelope.createdAt = createdAt.toUTC().addMSecs(-createdAt.time().msec());
    envelope.parametersJSON = parametersJSON;
    envelope.responseJSON = responseJSON;
    envelope.summaryMetrics = summaryMetrics;
    // Covers the three texts as they are now; changing one of them afterwards calls for a new
    // digest.
    envelope.contentSHA256 = computeDigest(laboratoryId, parametersJSON, responseJSON);
    return envelope;
}

bool ResearchArtifactEnvelope::digestMatches() const
{
    // The comparison is case-sensitive, so a stored digest in capitals does not match.
    return computeDigest(laboratoryId, parametersJSON, responseJSON) == contentSHA256;
}

// Limits are inclusive: a title of 2000 characters passes and one of 2001 is refused. The text
// fields come first, then the number of metrics, then their keys and values.
std::optional<QString> ResearchArtifactEnvelope::oversizedField() const
{
    for (const TextLimit& limit : textLimits) {
        const qsizetype length = (this->*limit.field).size();
        if (length > limit.most)
            return tooLong(u'"' + QString::fromLatin1(limit.key) + u'"', length, limit.most);
    }
    // Checked before the entries, so the loop below visits 64 metrics at most.
    if (summaryMetrics.size() > mostSummaryMetrics)
        return QStringLiteral("\"summary_metrics\" holds %1 metrics, more than the %2 a snapshot "
                              "may hold.")
            .arg(summaryMetrics.size())
            .arg(mostSummaryMetrics);
    for (auto it = summaryMetrics.begin(); it != summaryMetrics.end(); ++it)
        for (const QString& text : {it.key(), it.value()})
            if (text.size() > mostMetricCharacters)
                return tooLong(QStringLiteral("A summary metric"), text.size(),
                               mostMetricCharacters);
    return std::nullopt;
}

QUuid ResearchArtifactEnvelope::IdText::read(const Json::Reader& reader)
{
    return Json::readRecognisedText(
        reader,
        [](const QString& text) {
            // The pattern goes first because QUuid::fromString is more lenient: it also takes a
            // UUID in braces, and it reports failure as a null id instead of an error.
            return isCanonicalUuidText(text) ? std::optional(QUuid::fromString(text))
                                             : std::nullopt;
        },
        "is not a UUID");
}

QJsonValue ResearchArtifactEnvelope::IdText::write(const QUuid& id)
{
    // Capitals are fixed here because QUuid gives lower-case text; an id read in lower case is
    // therefore written back in capitals.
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
            // Both "09:26:53.5Z" and an offset such as "+01:00" are refused, so each accepted
            // instant has just one spelling.
            return Iso8601::parse(text, Iso8601::FractionalSeconds::Rejected,
                                  Iso8601::Zone::UtcOnly);
        },
        "is not a date like 2025-03-14T09:26:53Z");
}

QJsonValue ResearchArtifactEnvelope::VaultDate::write(const QDateTime& instant)
{
    return Iso8601::format(instant);
}
