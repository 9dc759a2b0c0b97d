#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// An HTTP proxy named by a proxy variable.
struct HttpProxy
{
    QString host;
    quint16 port = 0;
    // "user:password" from the proxy's address, for its Basic authentication; empty for none.
    QByteArray credentials;

    // How messages name the proxy: its host and port, never its credentials.
    QString displayName() const;
    bool operator==(const HttpProxy&) const = default;
};

// How one request leaves the console: straight to its server, through a proxy, or not at all
// when the variable that applies names a proxy the console cannot use (a user behind a
// mandatory proxy must not see the request leave another way).
struct HttpProxyRoute
{
    std::optional<HttpProxy> proxy;
    std::optional<QString> refusal;
};

// The proxy variables, read as Linux command-line tools (curl) read them:
// - http targets use http_proxy, https targets https_proxy or HTTPS_PROXY; all_proxy or
//   ALL_PROXY stand in for either. The lower-case name is read first; an empty value counts as
//   unset. HTTP_PROXY is never read: a CGI program finds a request's "Proxy:" header in it, so
//   curl ignores it, and the console does too (its plain-http targets are on loopback anyway).
// - A proxy's address may leave out the scheme ("proxy.corp:3128" is http) and the port (1080,
//   as curl assumes). Only http proxies are used; https tunnels through them with CONNECT.
// - no_proxy or NO_PROXY: a list of host names, domains (a name matches itself and every name
//   under it; a leading dot is ignored), IP addresses and CIDR ranges, separated by commas or
//   spaces, matched without regard to case; "*" matches every host. Loopback names are not
//   exempt unless listed, as in curl.
class HttpProxySettings
{
public:
    // One environment variable's value; absent when it is not set. The transport reads the
    // process's environment; tests hand in their own, so the environment running them plays no
    // part.
    using Environment = std::function<std::optional<QString>(const QString& name)>;

    // No proxy: every request goes straight to its server.
    HttpProxySettings() = default;

    static HttpProxySettings fromEnvironment(const Environment& environment);
    static HttpProxySettings fromProcessEnvironment();

    HttpProxyRoute routeFor(const QUrl& target) const;

private:
    // The variable that applies to a scheme, with the proxy it names or why it cannot be used.
    struct Variable
    {
        QString name;
        std::optional<HttpProxy> proxy;
        QString refusal;
    };

    static std::optional<Variable> firstSet(const Environment& environment,
                                            std::initializer_list<const char*> names);
    bool bypasses(const QString& host) const;

    std::optional<Variable> m_http;
    std::optional<Variable> m_https;
    QStringList m_noProxy;
};
