#pragma once

#include <QHash>
#include <QString>
#include <functional>

// Header names to values that every laboratory request carries (the account identity). The
// composition root hands every laboratory the same provider; it returns an empty set once the
// identity store is gone.
using AuthHeaders = QHash<QString, QString>;
using AuthHeaderProvider = std::function<AuthHeaders()>;
// A laboratory's confirmation of a save, shown as the console notice.
using NoticeCallback = std::function<void(const QString&)>;

// The identity's headers, each sent only when the identity holds its value, and the credentials
// the service issues.
namespace IdentityHeaders {

// The client id the identity store creates on first start.
inline QString clientSession()
{
    return QStringLiteral("X-Modeler-Session");
}
// A session token of a signed-in account.
inline QString authSession()
{
    return QStringLiteral("X-Yarvo-Auth-Session");
}
// A recovery key.
inline QString passKey()
{
    return QStringLiteral("X-Modeler-Pass-Key");
}

// Every recovery key starts with the product's three-letter key prefix and "_pass_", fixed
// together with the service (a build setting).
inline QString recoveryKeyPrefix()
{
    return QStringLiteral(YARVO_RECOVERY_KEY_PREFIX);
}
// The product's key prefix and "_" ("yrv_"), which starts every credential the service issues.
inline QString credentialPrefix()
{
    return recoveryKeyPrefix().section(u'_', 0, 0) + u'_';
}

} // namespace IdentityHeaders
