/*
 * Turns timestamp text into instants and back; a text that parse refuses is merely absent there
 * and becomes a decoding failure in read.
 */
#include "PositionAttribution/AttributionDateCodec.h"

#include "Platform/Iso8601.h"

std::optional<QDateTime> AttributionDateCodec::parse(QStringView text)
{
    return Iso8601::parse(text, Iso8601::FractionalSeconds::Allowed, Iso8601::Zone::AnyOffset);
}

QString AttributionDateCodec::format(const QDateTime& instant)
{
    return Json::MillisecondDates::write(instant);
}

QDateTime AttributionDateCodec::read(const Json::Reader& reader)
{
    const QString text = reader.toString(); // a number or null fails as a type mismatch
    if (const auto instant = parse(text))
        return *instant;
    // fail throws, so no value is returned on this path.
    reader.fail(QStringLiteral("Invalid ISO-8601 timestamp: ") + text);
}
