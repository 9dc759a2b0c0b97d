/*
 * Decides whether a base URL may be used by testing its host against one fixed set and then its
 * scheme. Hosts are lower-cased on both sides, while the scheme is compared exactly as typed.
 */
#include "Architecture/LiveConsoleQuantTransport.h"

namespace {

const QString loopbackAddress = QStringLiteral("127.0.0.1");
const QString loopbackName = QStringLiteral("localhost");

// The scheme exactly as written: the text before the first ':'.
QString schemeAsWritten(const QString& urlText)
{
    const qsizetype colon = urlText.indexOf(u':');
    return colon < 0 ? QString() : urlText.left(colon);
}

} // namespace

namespace LiveConsoleQuantTransport {

QString productionHost()
{
    return QStringLiteral(YARVO_PRODUCTION_HOST).toLower();
}

QString authenticationHost()
{
    return QStringLiteral(YARVO_AUTHENTICATION_HOST).toLower();
}

QUrl productionOrigin()
{
    return QUrl(QStringLiteral("https://") + productionHost());
}

const QSet<QString>& allowedHosts()
{
    static const QSet<QString> hosts{productionHost(), authenticationHost(), loopbackAddress,
                                     loopbackName};
    return hosts;
}

bool isAllowedBaseURL(const QString& urlText)
{
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString host = url.host().toLower();
    // The whole host must match, so a subdomain of an allowed host is refused. The port is not
    // examined.
    if (host.isEmpty() || !allowedHosts().contains(host))
        return false;
    const QString scheme = schemeAsWritten(urlText);
    if ((host == loopbackAddress || host == loopbackName) && scheme == QLatin1String("http"))
        return true;
    return scheme == QLatin1String("https");
}

} // namespace LiveConsoleQuantTransport
