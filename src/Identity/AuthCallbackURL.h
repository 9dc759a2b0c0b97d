#pragma once

#include <QString>
#include <optional>

class QUrl;

// The address through which a browser sign-in returns to the console:
// yarvo-mac://auth?ticket=<one-time ticket>.
namespace AuthCallbackURL {

// Scheme "yarvo-mac" and host "auth", both compared lower-cased.
bool isAuthCallback(const QUrl& url);

// The percent-decoded value of the first query item named exactly "ticket" (case-sensitive);
// absent when there is no query, no such item, or its value is empty.
std::optional<QString> ticket(const QUrl& url);

} // namespace AuthCallbackURL
