/*
 * Builds session replies as JSON from a plain struct, so that a test names only the fields it
 * cares about; anonymous() takes the same path through json() with `authenticated` turned off.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Session records as the account endpoints send them.
namespace IdentityReplies {

struct Session
{
    bool authenticated = true;
    std::optional<QString> accountId;
    std::optional<QString> displayName;
    std::optional<QString> email;
    std::optional<QString> passKey;
    std::optional<QString> sessionToken;
    QStringList providers;

    QJsonObject json() const
    {
        // The subject derives from the provider's name: "x" gives "x-subject", so a provider
        // listed twice yields two equal entries. No providers leave an empty array, not a missing
        // key.
        QJsonArray identities;
        for (const QString& provider : providers)
            identities.append(
                QJsonObject{{QStringLiteral("provider"), provider},
                            {QStringLiteral("subject"), provider + QStringLiteral("-subject")}});
        QJsonObject object{{QStringLiteral("authenticated"), authenticated},
                           {QStringLiteral("email_is_private_relay"), false},
                           {QStringLiteral("identities"), identities},
                           {QStringLiteral("watchlist"), QJsonArray()}};
        // An unset value leaves its key out altogether instead of sending null; a value set to an
        // empty string is still sent.
        const auto setOptional = [&object](const char* key, const std::optional<QString>& value) {
            if (value)
                object.insert(QString::fromLatin1(key), *value);
        };
        setOptional("account_id", accountId);
        setOptional("display_name", displayName);
        setOptional("email", email);
        setOptional("pass_key", passKey);
        setOptional("session_token", sessionToken);
        return object;
    }
};

inline QJsonObject anonymous()
{
    Session session;
    session.authenticated = false;
    return session.json();
}

} // namespace IdentityReplies
