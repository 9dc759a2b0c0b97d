#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Json {
class Reader;
}

// One sign-in provider linked to the account.
struct ConnectedIdentityProvider
{
    QString provider;
    std::optional<QString> email;
    std::optional<QString> subject;

    // provider + "-" + (subject, else email, else "linked"); only absence falls through.
    QString id() const;

    QJsonObject toJson() const;
    static ConnectedIdentityProvider fromJson(const Json::Reader& object);

    friend bool operator==(const ConnectedIdentityProvider&,
                           const ConnectedIdentityProvider&) = default;
};

// The account session as the research service reports it.
struct ConsoleIdentitySnapshot
{
    bool authenticated = false;
    std::optional<QString> authMethod;
    std::optional<QString> accountId;
    std::optional<QString> passKey;
    std::optional<QString> displayName;
    std::optional<QString> email;
    bool emailIsPrivateRelay = false;
    QList<ConnectedIdentityProvider> identities;
    QStringList watchlist;
    std::optional<QString> sessionToken;

    QJsonObject toJson() const;
    // Throws Json::DecodeError naming the key that is missing or of the wrong type.
    static ConsoleIdentitySnapshot fromJson(const Json::Reader& object);

    friend bool operator==(const ConsoleIdentitySnapshot&,
                           const ConsoleIdentitySnapshot&) = default;
};

// The reply of the browser sign-in start.
struct StartResp
{
    QString authorizeURL;

    static StartResp fromJson(const Json::Reader& object);
};
