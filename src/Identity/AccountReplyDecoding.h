#pragma once

#include "Architecture/ConsoleQuantError.h"
#include "Platform/JsonRecord.h"

#include <QByteArray>

// The account endpoints' replies decode into their records the same way: a reply that is not
// the record becomes the console's decoding error, in the codec's words.
template <typename Record> Record decodeAccountReply(const QByteArray& reply)
{
    try {
        return Json::decode<Record>(reply);
    } catch (const Json::DecodeError& error) {
        throw ConsoleQuantError::decodingError(error.description());
    }
}
