/*
 * Turns the proxy environment variables into a decision for each request: go direct, go through
 * one http proxy, or be refused. The variables are read when the settings are built, and parsed
 * into an optional entry per target scheme plus a list of exempt hosts. A variable that is set but
 * unusable is kept with its refusal text, so it only matters once a request would need that proxy.
 */
#include "Platform/HttpProxySettings.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

// The port curl assumes for a proxy whose address names none.
constexpr quint16 defaultProxyPort = 1080;

QString hostAndPort(const QString& host, int port)
{
    // An IPv6 address has colons of its own, so brackets keep the port apart: "::1" with 3128
    // reads "[::1]:3128".
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return shownHost + u':' + QString::number(port);
}

std::optional<QString> processVariable(const QString& name)
{
    const QByteArray key = name.toLatin1();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

QStringList noProxyEntries(const std::optional<QString>& value)
{
    // A run of separators counts as one, so "a.com, B.org" gives "a.com" and "b.org". Lower-casing
    // here lets the matching below compare exactly.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return value ? value->toLower().split(separators, Qt::SkipEmptyParts) : QStringList();
}

bool matchesAddress(const QHostAddress& address, QString entry)
{
    entry.remove(u'[').remove(u']');
    if (entry.contains(u'/')) {
        const std::pair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
        return !subnet.first.isNull() && address.isInSubnet(subnet);
    }
    const QHostAddress listed(entry);
    return !listed.isNull() && listed.isEqual(address);
}

bool matchesName(const QString& name, QString entry)
{
    if (entry.startsWith(u'.'))
        entry.remove(0, 1);
    if (entry.endsWith(u'.'))
        entry.chop(1);
    // The dot in front keeps the match on a label boundary: "corp.com" covers "a.corp.com" but not
    // "mycorp.com".
    return !entry.isEmpty() && (name == entry || name.endsWith(u'.' + entry));
}

} // namespace

QString HttpProxy::displayName() const
{
    return hostAndPort(host, port);
}

HttpProxySettings HttpProxySettings::fromEnvironment(const Environment& environment)
{
    HttpProxySettings settings;
    settings.m_http = firstSet(environment, {"http_proxy", "all_proxy", "ALL_PROXY"});
    settings.m_https =
        firstSet(environment, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
    std::optional<QString> noProxy = environment(QStringLiteral("no_proxy"));
    if (!noProxy || noProxy->trimmed().isEmpty())
        noProxy = environment(QStringLiteral("NO_PROXY"));
    settings.m_noProxy = noProxyEntries(noProxy);
    return settings;
}

HttpProxySettings HttpProxySettings::fromProcessEnvironment()
{
    return fromEnvironment(&processVariable);
}

std::optional<HttpProxySettings::Variable>
HttpProxySettings::firstSet(const Environment& environment,
                            std::initializer_list<const char*> names)
{
    // The first variable that is not blank decides, even when it proves unusable: a bad
    // https_proxy leads to a refusal, not to a try of all_proxy.
    for (const char* name : names) {
        const std::optional<QString> value = environment(QLatin1String(name));
        if (!value || value->trimmed().isEmpty())
            continue;
        Variable variable{QLatin1String(name), std::nullopt, {}};
        QString text = value->trimmed();
        // This must precede parsing, or "proxy.corp:3128" would be read with "proxy.corp" as its
        // scheme.
        if (!text.contains(QLatin1String("://")))
            text.prepend(QLatin1String("http://"));
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            // The value is not repeated: it may hold a password.
            variable.refusal = QStringLiteral("The proxy variable %1 does not hold an address the "
                                              "console can read; the request was not sent.")
                                   .arg(variable.name);
        } else if (url.scheme() != QLatin1String("http")) {
            variable.refusal =
                QStringLiteral("The proxy %1://%2 named by %3 is not an http proxy, the only kind "
                               "the console uses; the request was not sent.")
                    .arg(url.scheme(), hostAndPort(url.host(), url.port(defaultProxyPort)),
                         variable.name);
        } else {
            HttpProxy proxy{url.host(), quint16(url.port(defaultProxyPort)), {}};
            // Decoded because the address carries escapes: "p%40ss" stands for the password
            // "p@ss".
            if (!url.userName().isEmpty() || !url.password().isEmpty())
                proxy.credentials =
                    (url.userName(QUrl::FullyDecoded) + u':' + url.password(QUrl::FullyDecoded))
                        .toUtf8();
            variable.proxy = std::move(proxy);
        }
        return variable;
    }
    return std::nullopt;
}

HttpProxyRoute HttpProxySettings::routeFor(const QUrl& target) const
{
    const std::optional<Variable>& variable =
        target.scheme() == QLatin1String("https") ? m_https : m_http;
    // Exemptions come before the refusal, so an unusable proxy does not block a host that no_proxy
    // lists.
    if (!variable || bypasses(target.host()))
        return {};
    if (!variable->proxy)
        return {std::nullopt, variable->refusal};
    return {variable->proxy, std::nullopt};
}

bool HttpProxySettings::bypasses(const QString& host) const
{
    QString name = host.toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    const QHostAddress address(name);
    for (const QString& entry : m_noProxy) {
        if (entry == u'*')
            return true;
        if (address.isNull() ? matchesName(name, entry) : matchesAddress(address, entry))
            return true;
    }
    return false;
}
