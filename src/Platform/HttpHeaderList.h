#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <algorithm>
#include <utility>

// Header fields as name and value, in the order they were sent.
using HttpHeaderList = QList<std::pair<QByteArray, QByteArray>>;

// A field name or a method is a token: letters, digits and a few marks, no spaces or separators
// (RFC 9110, section 5.6.2).
inline bool isHttpToken(QByteArrayView text)
{
    constexpr QByteArrayView marks("!#$%&'*+-.^_`|~");
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [marks](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               marks.contains(c);
    });
}

// The value of the first field named `name`, compared case-insensitively; empty when absent.
inline QByteArray headerValue(const HttpHeaderList& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}
