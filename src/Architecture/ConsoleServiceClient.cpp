#include "Architecture/ConsoleServiceClient.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "Platform/JsonCodec.h"

#include <QStringDecoder>
#include <QUrlQuery>
#include <algorithm>

namespace {

const QString refusedEndpointText = QStringLiteral("The service endpoint is not allowed.");

// The session token and the recovery key restore the account anywhere, as a bearer token grants
// what it grants: they travel only where the connection is encrypted.
bool carriesSecret(const QString& headerName)
{
    for (const QLatin1StringView secret :
         {QLatin1StringView("X-Yarvo-Auth-Session"), QLatin1StringView("X-Modeler-Pass-Key"),
          QLatin1StringView("Authorization")})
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

std::optional<QString> ServiceReply::bodyText() const
{
    if (body.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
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
                           std::move(response.body)};
}
