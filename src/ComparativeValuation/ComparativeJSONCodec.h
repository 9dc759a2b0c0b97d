#pragma once

#include "Platform/JsonRecord.h"

// The laboratory's codec: every comparative payload is read strictly by its field table, with
// timestamps read with or without fractional seconds, and written indented with sorted keys and
// timestamps in whole seconds. Reading throws Json::DecodeError naming the failing key path;
// writing throws Json::EncodeError for a number that is not finite.
namespace ComparativeJSONCodec {

template <typename T> T decode(const QByteArray& bytes)
{
    return Json::decode<T, Json::WholeSecondDates>(bytes);
}

template <typename T> T decode(const Json::Reader& reader)
{
    return Json::decode<T, Json::WholeSecondDates>(reader);
}

template <typename T> QJsonValue encodeValue(const T& value)
{
    return Json::encode<T, Json::WholeSecondDates>(value);
}

template <typename T> QByteArray encode(const T& value)
{
    return Json::encodePretty<T, Json::WholeSecondDates>(value);
}

} // namespace ComparativeJSONCodec
