/*
 * Supplies a short phrase for any HTTP status code, and tests whether a given text is fit to show
 * as an error message. The two text tests are independent: one looks at length and shape, the
 * other at whether there is anything to read. Nothing is kept between calls except the phrase
 * table, which is built on first use and only read afterwards.
 */
#include "Platform/HttpReasonPhrase.h"

#include <QHash>

#include <algorithm>

namespace HttpReasonPhrase {

QString forStatus(int statusCode)
{
    static const QHash<int, QString> phrases{
        {100, QStringLiteral("Continue")},
        {101, QStringLiteral("Switching Protocols")},
        {200, QStringLiteral("OK")},
        {201, QStringLiteral("Created")},
        {202, QStringLiteral("Accepted")},
        {204, QStringLiteral("No Content")},
        {301, QStringLiteral("Moved Permanently")},
        {302, QStringLiteral("Found")},
        {303, QStringLiteral("See Other")},
        {304, QStringLiteral("Not Modified")},
        {307, QStringLiteral("Temporary Redirect")},
        {308, QStringLiteral("Permanent Redirect")},
        {400, QStringLiteral("Bad Request")},
        {401, QStringLiteral("Unauthorized")},
        {402, QStringLiteral("Payment Required")},
        {403, QStringLiteral("Forbidden")},
        {404, QStringLiteral("Not Found")},
        {405, QStringLiteral("Method Not Allowed")},
        {406, QStringLiteral("Not Acceptable")},
        {408, QStringLiteral("Request Timeout")},
        {409, QStringLiteral("Conflict")},
        {410, QStringLiteral("Gone")},
        {411, QStringLiteral("Length Required")},
        {412, QStringLiteral("Precondition Failed")},
        {413, QStringLiteral("Content Too Large")},
        {414, QStringLiteral("URI Too Long")},
        {415, QStringLiteral("Unsupported Media Type")},
        {416, QStringLiteral("Range Not Satisfiable")},
        {417, QStringLiteral("Expectation Failed")},
        {421, QStringLiteral("Misdirected Request")},
        {422, QStringLiteral("Unprocessable Content")},
        {425, QStringLiteral("Too Early")},
        {426, QStringLiteral("Upgrade Required")},
        {428, QStringLiteral("Precondition Required")},
        {429, QStringLiteral("Too Many Requests")},
        {431, QStringLiteral("Request Header Fields Too Large")},
        {451, QStringLiteral("Unavailable For Legal Reasons")},
        {500, QStringLiteral("Internal Server Error")},
        {501, QStringLiteral("Not Implemented")},
        {502, QStringLiteral("Bad Gateway")},
        {503, QStringLiteral("Service Unavailable")},
        {504, QStringLiteral("Gateway Timeout")},
        {505, QStringLiteral("HTTP Version Not Supported")},
        {511, QStringLiteral("Network Authentication Required")},
    };
    if (const auto found = phrases.constFind(statusCode); found != phrases.constEnd())
        return *found;
    // A code without a phrase of its own is named by its class: 418 / 100 is 4, so "Client Error".
    // Codes outside 100 to 599, such as 0 or 600, give "Unknown Status".
    switch (statusCode / 100) {
    case 1:
        return QStringLiteral("Informational");
    case 2:
        return QStringLiteral("Success");
    case 3:
        return QStringLiteral("Redirection");
    case 4:
        return QStringLiteral("Client Error");
    case 5:
        return QStringLiteral("Server Error");
    default:
        return QStringLiteral("Unknown Status");
    }
}

// Empty or blank text passes, as no check here rejects it; hasWords is the test that tells it
// apart.
bool readsAsSentence(const QString& text)
{
    // Longer than two lines of a banner is no sentence of an error any more.
    constexpr qsizetype longestSentence = 200;
    // Trimming comes first so that a line break at the end does not count: "Not allowed\n" passes,
    // while "Not\nallowed" fails. The length is also taken after trimming, in UTF-16 units, and
    // exactly 200 still passes.
    const QString trimmed = text.trimmed();
    if (trimmed.size() > longestSentence || trimmed.contains(u'\n') || trimmed.contains(u'\r'))
        return false;
    // These characters open HTML or XML, a JSON object and a JSON array. Only the first character
    // is looked at, so a plain sentence in brackets, such as "[busy] try later", is turned down
    // too.
    return !trimmed.startsWith(u'<') && !trimmed.startsWith(u'{') && !trimmed.startsWith(u'[');
}

bool hasWords(const QString& text)
{
    // By code point: a letter beyond the first plane is two UTF-16 units, neither a letter.
    const QList<uint> codePoints = text.toUcs4();
    // One letter or digit in any script is enough: "404" has words, while "--- !" and empty text
    // have none.
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [](uint codePoint) { return QChar::isLetterOrNumber(char32_t(codePoint)); });
}

} // namespace HttpReasonPhrase
