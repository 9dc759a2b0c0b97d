/*
 * Holds the records that the account endpoints' JSON replies decode into. Each record lists its
 * wire names and members in jsonFields(), which the JSON codec reads, so a new field needs both a
 * member and an entry there. Optional members keep an absent value apart from an empty one, and
 * the code that reads them relies on that difference.
 */
#pragma once

#include "Platform/JsonRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One sign-in provider linked to the account.
struct ConnectedIdentityProvider
{
    QString provider;
    std::optional<QString> email;
    std::optional<QString> subject;

    // provider + "-" + (subject, else email, else "linked"); only absence falls through.
    QString id() const;

    friend bool operator==(const ConnectedIdentityProvider&,
                           const ConnectedIdentityProvider&) = default;
    static constexpr auto jsonFields()
    {
        using P = ConnectedIdentityProvider;
        return std::tuple{Json::field("provider", &P::provider), Json::field("email", &P::email),
                          Json::field("subject", &P::subject)};
    }
};

// The account session as the research service reports it.
struct ConsoleIdentitySnapshot
{
    bool authenticated = false;
    std::optional<QString> authMethod;
    std::optional<QString> accountId;
    // A non-empty key replaces the stored recovery key when a fetched or newly established session
    // is applied; an absent or empty one leaves the stored key alone.
    std::optional<QString> passKey;
    std::optional<QString> displayName;
    std::optional<QString> email;
    bool emailIsPrivateRelay = false;
    QList<ConnectedIdentityProvider> identities;
    QStringList watchlist;
    // Kept as a secret only when a sign-in or restore establishes the session; a plain session
    // refresh does not store it.
    std::optional<QString> sessionToken;

    // Compares every member, including the order of identities and watchlist, so
    // ConsoleIdentityStore::setSession signals a change when any of them differs.
    friend bool operator==(const ConsoleIdentitySnapshot&,
                           const ConsoleIdentitySnapshot&) = default;
    static constexpr auto jsonFields()
    {
        using S = ConsoleIdentitySnapshot;
        return std::tuple{Json::field("authenticated", &S::authenticated),
                          Json::field("auth_method", &S::authMethod),
                          Json::field("account_id", &S::accountId),
                          Json::field("pass_key", &S::passKey),
                          Json::field("display_name", &S::displayName),
                          Json::field("email", &S::email),
                          Json::field("email_is_private_relay", &S::emailIsPrivateRelay),
                          Json::field("identities", &S::identities),
                          Json::field("watchlist", &S::watchlist),
                          Json::field("session_token", &S::sessionToken)};
    }
};

// The reply of the browser sign-in start.
struct StartResp
{
    QString authorizeURL;

    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("authorize_url", &StartResp::authorizeURL)};
    }
};
