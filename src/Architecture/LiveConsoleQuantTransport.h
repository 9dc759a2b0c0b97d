#pragma once

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

class HttpTransport;

// Which research-service endpoints the console may reach, and how a client picks its base URL.
// Only the production host, the authentication host and the two loopback names are allowed;
// plain HTTP only on loopback.
class LiveConsoleQuantTransport
{
public:
    // A base URL given as text: QUrl lower-cases the scheme, and "HTTPS://" must be refused,
    // so the allow-check reads the scheme from the text as written.
    LiveConsoleQuantTransport(const std::optional<QString>& baseUrlText, HttpTransport& transport);

    const QUrl& baseURL() const { return m_baseURL; }
    HttpTransport& transport() const { return m_transport; }

    static const QSet<QString>& allowedHosts();
    static bool isAllowedBaseURL(const QString& urlText);

    static QString productionHost();
    static QString authenticationHost();
    static QUrl productionOrigin();

    // The given URL if allowed, else YARVO_CONSOLE_API_BASE_URL if it parses and is allowed,
    // else the production origin.
    static QUrl resolveStandardBaseURL(const std::optional<QString>& baseUrlText);

private:
    QUrl m_baseURL;
    HttpTransport& m_transport;
};
