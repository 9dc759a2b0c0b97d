#pragma once

#include "Platform/JsonRecord.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The one timestamp rule of the position wire format: read with or without fractional seconds,
// always with a zone ("Z" or "+hh:mm"); written in UTC with exactly three fractional digits,
// "2026-11-26T16:34:07.250Z". Every reader and writer of the laboratory's records goes through
// it: service bodies and replies, the preset resource, imports, exports and vault snapshots.
struct AttributionDateCodec
{
    // Absent when the text is in neither form (no zone, a bare date, any other layout).
    static std::optional<QDateTime> parse(QStringView text);
    // The millisecond form.
    static QString format(const QDateTime& instant);

    // The date rule of Json::decode and Json::encode.
    static QDateTime read(const Json::Reader& reader);
    static QString write(const QDateTime& instant) { return format(instant); }

    // A record from a document; throws Json::DecodeError naming the failing key path.
    template <typename T> static T decode(const QByteArray& document)
    {
        return Json::decode<T, AttributionDateCodec>(document);
    }
    template <typename T> static T decode(const Json::Reader& reader)
    {
        return Json::decode<T, AttributionDateCodec>(reader);
    }
    // Indented with sorted keys (exports, snapshots) or compact (request bodies); throws
    // Json::EncodeError for a number that is not finite.
    template <typename T> static QByteArray encodePretty(const T& value)
    {
        return Json::encodePretty<T, AttributionDateCodec>(value);
    }
    template <typename T> static QByteArray encodeCompact(const T& value)
    {
        return Json::encodeCompact<T, AttributionDateCodec>(value);
    }
    template <typename T> static QJsonValue encode(const T& value)
    {
        return Json::encode<T, AttributionDateCodec>(value);
    }
};
