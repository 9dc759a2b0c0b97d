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

LiveConsoleQuantTransport::LiveConsoleQuantTransport(const std::optional<QString>& baseUrlText,
                                                     HttpTransport& transport)
    : m_baseURL(resolveStandardBaseURL(baseUrlText)), m_transport(transport)
{
}

QString LiveConsoleQuantTransport::productionHost()
{
    return QStringLiteral(YARVO_PRODUCTION_HOST).toLower();
}

QString LiveConsoleQuantTransport::authenticationHost()
{
    return QStringLiteral(YARVO_AUTHENTICATION_HOST).toLower();
}

QUrl LiveConsoleQuantTransport::productionOrigin()
{
    return QUrl(QStringLiteral("https://") + productionHost());
}

const QSet<QString>& LiveConsoleQuantTransport::allowedHosts()
{
    static const QSet<QString> hosts{productionHost(), authenticationHost(), loopbackAddress,
                                     loopbackName};
    return hosts;
}

bool LiveConsoleQuantTransport::isAllowedBaseURL(const QString& urlText)
{
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty() || !allowedHosts().contains(host))
        return false;
    const QString scheme = schemeAsWritten(urlText);
    if ((host == loopbackAddress || host == loopbackName) && scheme == QLatin1String("http"))
        return true;
    return scheme == QLatin1String("https");
}

QUrl LiveConsoleQuantTransport::resolveStandardBaseURL(const std::optional<QString>& baseUrlText)
{
    if (baseUrlText && isAllowedBaseURL(*baseUrlText))
        return QUrl(*baseUrlText);
    if (qEnvironmentVariableIsSet("YARVO_CONSOLE_API_BASE_URL")) {
        const QString fromEnvironment = qEnvironmentVariable("YARVO_CONSOLE_API_BASE_URL");
        if (isAllowedBaseURL(fromEnvironment))
            return QUrl(fromEnvironment);
    }
    return productionOrigin();
}
