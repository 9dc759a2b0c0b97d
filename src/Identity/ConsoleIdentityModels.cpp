#include "Identity/ConsoleIdentityModels.h"

#include "Platform/JsonCodec.h"

#include <QJsonArray>

QString ConnectedIdentityProvider::id() const
{
    if (subject)
        return provider + u'-' + *subject;
    if (email)
        return provider + u'-' + *email;
    return provider + QStringLiteral("-linked");
}

QJsonObject ConnectedIdentityProvider::toJson() const
{
    return Json::ObjectBuilder()
        .set(QStringLiteral("provider"), provider)
        .setOptional(QStringLiteral("email"), email)
        .setOptional(QStringLiteral("subject"), subject);
}

ConnectedIdentityProvider ConnectedIdentityProvider::fromJson(const Json::Reader& object)
{
    ConnectedIdentityProvider entry;
    entry.provider = object.string(QStringLiteral("provider"));
    entry.email = object.optionalString(QStringLiteral("email"));
    entry.subject = object.optionalString(QStringLiteral("subject"));
    return entry;
}

QJsonObject ConsoleIdentitySnapshot::toJson() const
{
    QJsonArray providers;
    for (const ConnectedIdentityProvider& identity : identities)
        providers.append(identity.toJson());
    return Json::ObjectBuilder()
        .set(QStringLiteral("authenticated"), authenticated)
        .setOptional(QStringLiteral("auth_method"), authMethod)
        .setOptional(QStringLiteral("account_id"), accountId)
        .setOptional(QStringLiteral("pass_key"), passKey)
        .setOptional(QStringLiteral("display_name"), displayName)
        .setOptional(QStringLiteral("email"), email)
        .set(QStringLiteral("email_is_private_relay"), emailIsPrivateRelay)
        .set(QStringLiteral("identities"), providers)
        .set(QStringLiteral("watchlist"), QJsonArray::fromStringList(watchlist))
        .setOptional(QStringLiteral("session_token"), sessionToken);
}

ConsoleIdentitySnapshot ConsoleIdentitySnapshot::fromJson(const Json::Reader& object)
{
    ConsoleIdentitySnapshot snapshot;
    snapshot.authenticated = object.boolean(QStringLiteral("authenticated"));
    snapshot.authMethod = object.optionalString(QStringLiteral("auth_method"));
    snapshot.accountId = object.optionalString(QStringLiteral("account_id"));
    snapshot.passKey = object.optionalString(QStringLiteral("pass_key"));
    snapshot.displayName = object.optionalString(QStringLiteral("display_name"));
    snapshot.email = object.optionalString(QStringLiteral("email"));
    snapshot.emailIsPrivateRelay = object.boolean(QStringLiteral("email_is_private_relay"));
    for (const Json::Reader& entry : object.array(QStringLiteral("identities")))
        snapshot.identities.append(ConnectedIdentityProvider::fromJson(entry));
    snapshot.watchlist = object.stringList(QStringLiteral("watchlist"));
    snapshot.sessionToken = object.optionalString(QStringLiteral("session_token"));
    return snapshot;
}

StartResp StartResp::fromJson(const Json::Reader& object)
{
    return StartResp{object.string(QStringLiteral("authorize_url"))};
}
