#include "Architecture/ConsoleServiceClient.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "Platform/HttpReasonPhrase.h"
#include "Platform/JsonCodec.h"
#include "Platform/TextExcerpt.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QUrlQuery>
#include <algorithm>

namespace {

const QString refusedEndpointText = QStringLiteral("The service endpoint is not allowed.");

// The session token and the recovery key restore the account anywhere, as a bearer token grants
// what it grants: they travel only where the connection is encrypted.
bool carriesSecret(const QString& headerName)
{
    for (const QString& secret : {IdentityHeaders::authSession(), IdentityHeaders::passKey(),
                                  QStringLiteral("Authorization")})
        if (headerName.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Over plain http (a research server on the loopback interface, or whatever listens on its port
// when that server is down) the request carries the client id alone.
AuthHeaders identityFor(const QUrl& url, AuthHeaders identity)
{
    if (url.scheme() != QLatin1String("https"))
        identity.removeIf([](const auto& header) { return carriesSecret(header.key()); });
    return identity;
}

} // namespace

std::optional<QString> ServiceReply::errorMessage() const
{
    return Json::Lenient::text(Json::Lenient::documentObject(body), QStringLiteral("error"));
}

std::optional<QString> ServiceReply::errorCode() const
{
    return Json::Lenient::text(Json::Lenient::documentObject(body), QStringLiteral("error_code"));
}

namespace {

// How many bytes at the end of a body's kept start belong to a character that the cut split: the
// start of a UTF-8 sequence whose remaining bytes were left out.
qsizetype splitCharacterBytes(const QByteArray& start)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, start.size()); ++back) {
        const auto byte = uchar(start.at(start.size() - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the sequence's lead
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// The charset named by the reply's Content-Type ("text/html; charset=ISO-8859-1"), in lower
// case and without quotes; empty when it names none.
QByteArray charsetOf(const HttpHeaderList& headers)
{
    for (const auto& [name, value] : headers) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) != 0)
            continue;
        const QList<QByteArray> parameters = value.split(';');
        for (qsizetype i = 1; i < parameters.size(); ++i) {
            const QByteArray parameter = parameters.at(i).trimmed();
            const qsizetype equals = parameter.indexOf('=');
            if (equals < 0 || parameter.first(equals).trimmed().toLower() != "charset")
                continue;
            QByteArray charset = parameter.sliced(equals + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.sliced(1, charset.size() - 2);
            return charset.toLower();
        }
    }
    return {};
}

// A decoder for the body's charset; UTF-8 where none is named, or one this system does not know.
QStringDecoder decoderFor(const QByteArray& charset)
{
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.constData());
        if (named.isValid())
            return named;
    }
    return QStringDecoder(QStringDecoder::Utf8);
}

struct BodyText
{
    QString text;
    qint64 bytesNotInText = 0;
    // Bytes that are not valid in the charset stand as replacement characters.
    bool hasInvalidBytes = false;
};

std::optional<BodyText> readBodyText(const ServiceReply& reply)
{
    if (reply.body.isEmpty())
        return std::nullopt;
    QStringDecoder decoder = decoderFor(charsetOf(reply.headers));
    const bool utf8 = QByteArrayView(decoder.name()).compare("UTF-8", Qt::CaseInsensitive) == 0;
    const qsizetype split =
        utf8 && reply.bodyBytesLeftOut > 0 ? splitCharacterBytes(reply.body) : 0;
    QString text = decoder(QByteArrayView(reply.body).chopped(split));
    return BodyText{std::move(text), reply.bodyBytesLeftOut + split, decoder.hasError()};
}

} // namespace

std::optional<QString> ServiceReply::bodyText() const
{
    std::optional<BodyText> read = readBodyText(*this);
    if (!read || read->hasInvalidBytes)
        return std::nullopt;
    return std::move(read->text);
}

QString ServiceReply::bodyDetails() const
{
    const std::optional<BodyText> read = readBodyText(*this);
    const QString excerpt = read ? TextExcerpt::of(read->text, read->bytesNotInText) : QString();
    // The reason first: an excerpt cut again for the box keeps its count at its end.
    if (!bodyIncomplete)
        return excerpt;
    return excerpt.isEmpty() ? *bodyIncomplete : *bodyIncomplete + QStringLiteral("\n\n") + excerpt;
}

namespace {

// Retry-After's value in seconds from now: a count of seconds, or an HTTP date; none for
// anything else, or a date already past.
std::optional<qint64> retryAfterSeconds(QByteArray value)
{
    value = value.trimmed();
    bool isCount = false;
    const qint64 count = value.toLongLong(&isCount);
    if (isCount)
        return count >= 0 ? std::optional<qint64>(count) : std::nullopt;
    const QDateTime at =
        QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date).toUTC();
    if (!at.isValid())
        return std::nullopt;
    const qint64 seconds = QDateTime::currentDateTimeUtc().secsTo(at);
    return seconds >= 0 ? std::optional<qint64>(seconds) : std::nullopt;
}

} // namespace

std::optional<QString> ServiceReply::retryAdvice() const
{
    if (statusCode != 429 && statusCode != 503)
        return std::nullopt;
    const std::optional<qint64> seconds = retryAfterSeconds(headerValue(headers, "Retry-After"));
    if (!seconds)
        return std::nullopt;
    if (*seconds < 60)
        return *seconds == 1 ? QStringLiteral("Try again in 1 second.")
                             : QStringLiteral("Try again in %1 seconds.").arg(*seconds);
    if (*seconds < 2 * 3600) {
        const qint64 minutes = (*seconds + 59) / 60;
        return minutes == 1 ? QStringLiteral("Try again in 1 minute.")
                            : QStringLiteral("Try again in %1 minutes.").arg(minutes);
    }
    return QStringLiteral("Try again in %1 hours.").arg((*seconds + 3599) / 3600);
}

QString ServiceReply::withRetryAdvice(const QString& message) const
{
    const std::optional<QString> advice = retryAdvice();
    if (!advice)
        return message;
    if (message.isEmpty())
        return *advice;
    const QChar last = message.back();
    const bool ended = last == u'.' || last == u'!' || last == u'?';
    return message + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + *advice;
}

ServiceFailureText ServiceReply::failureText() const
{
    ServiceFailureText text = failureTextWithoutAdvice();
    text.message = withRetryAdvice(text.message);
    return text;
}

ServiceFailureText ServiceReply::failureTextWithoutAdvice() const
{
    using Source = ServiceFailureText::Source;
    // What came of a body that did not come whole is no message: its status says what happened.
    if (bodyIncomplete)
        return {Source::reasonPhrase, HttpReasonPhrase::forStatus(statusCode), bodyDetails()};
    if (const std::optional<QString> message = errorMessage();
        message && HttpReasonPhrase::hasWords(*message))
        return {Source::serviceError, *message, QString()};
    if (const std::optional<QString> text = bodyText();
        text && HttpReasonPhrase::readsAsSentence(*text) && HttpReasonPhrase::hasWords(*text))
        return {Source::bodySentence, text->trimmed(), QString()};
    return {Source::reasonPhrase, HttpReasonPhrase::forStatus(statusCode), bodyDetails()};
}

ConsoleServiceClient::ConsoleServiceClient(HttpTransport& transport, QUrl baseURL,
                                           EndpointPolicy policy)
    : m_transport(transport), m_baseURL(std::move(baseURL)), m_policy(std::move(policy))
{
    if (!m_policy)
        m_policy = &LiveConsoleQuantTransport::isAllowedBaseURL;
}

QUrl ConsoleServiceClient::joinedURL(const QUrl& base, const QString& path,
                                     ServicePathPlacement placement)
{
    if (placement == ServicePathPlacement::fromOrigin)
        return base.resolved(QUrl(path.startsWith(u'/') ? path : u'/' + path));
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    QString tail = path;
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    QUrl url = base;
    url.setPath(basePath + u'/' + tail);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl ConsoleServiceClient::endpointURL(const QString& path, ServicePathPlacement placement) const
{
    return joinedURL(m_baseURL, path, placement);
}

HttpHeaderList ConsoleServiceClient::requestHeaders(bool hasBody, const AuthHeaders& identity,
                                                    bool acceptsJSON)
{
    HttpHeaderList headers;
    if (acceptsJSON)
        headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    if (hasBody)
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    QStringList names = identity.keys();
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QByteArray raw = name.toUtf8();
        headers.removeIf(
            [&](const auto& pair) { return pair.first.compare(raw, Qt::CaseInsensitive) == 0; });
        headers.append({raw, identity.value(name).toUtf8()});
    }
    return headers;
}

QCoro::Task<ServiceReply> ConsoleServiceClient::send(ServiceRequest request) const
{
    QUrl url = endpointURL(request.path, request.placement);
    if (!request.query.isEmpty()) {
        QUrlQuery query;
        query.setQueryItems(request.query);
        url.setQuery(query);
    }
    if (!url.isValid() || url.isRelative() || !m_policy(url.toString()))
        throw ServiceCallError(ServiceCallError::Kind::refusedEndpoint, refusedEndpointText);

    HttpRequest http;
    http.method = request.method;
    http.url = url;
    http.timeout = request.timeout;
    http.headers =
        requestHeaders(request.body.has_value(),
                       identityFor(url, std::move(request.identityHeaders)), request.acceptsJSON);
    http.body = std::move(request.body);

    HttpResponse response = co_await m_transport.send(std::move(http));
    if (response.transportError)
        throw ServiceCallError(ServiceCallError::Kind::transport, *response.transportError);
    co_return ServiceReply{response.statusCode, std::move(response.headers),
                           std::move(response.body), response.bodyBytesLeftOut,
                           std::move(response.bodyIncomplete)};
}
