/*
 * Recognises the browser sign-in's return address and reads the ticket out of it; the two checks
 * are independent, so ticket() accepts a URL of any scheme.
 */
#include "Identity/AuthCallbackURL.h"

#include <QUrl>
#include <QUrlQuery>

namespace AuthCallbackURL {

bool isAuthCallback(const QUrl& url)
{
    return url.scheme().toLower() == QLatin1String("yarvo-mac") &&
           url.host().toLower() == QLatin1String("auth");
}

std::optional<QString> ticket(const QUrl& url)
{
    if (!url.hasQuery())
        return std::nullopt;
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name != QLatin1String("ticket"))
            continue;
        // An empty first ticket ends the search: "?ticket=&ticket=abc" gives nothing.
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace AuthCallbackURL
