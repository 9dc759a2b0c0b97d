/*
 * Turns a session snapshot into the words the account screen shows, with a fallback wherever a
 * value is absent. The functions keep no state and read only what they are given, so they can be
 * called in any order.
 */
#include "Identity/AccountPresentation.h"

#include <QStringList>

namespace AccountPresentation {

bool isSignedIn(const std::optional<ConsoleIdentitySnapshot>& session)
{
    return session && session->authenticated;
}

QString cardTitle(const std::optional<ConsoleIdentitySnapshot>& session)
{
    if (!isSignedIn(session))
        return QStringLiteral("Sign In or Sync Existing Account");
    // Only absence falls through: a display name that is present but empty becomes an empty title,
    // and the e-mail is not tried.
    if (session->displayName)
        return *session->displayName;
    if (session->email)
        return *session->email;
    return QStringLiteral("Signed-In Yarvo Account");
}

QString accountIdText(const ConsoleIdentitySnapshot& session)
{
    return session.accountId.value_or(QStringLiteral("\u2014"));
}

QString emailText(const ConsoleIdentitySnapshot& session)
{
    return session.email.value_or(QStringLiteral("Hidden"));
}

QString connectedProvidersText(const ConsoleIdentitySnapshot& session)
{
    QStringList names;
    for (const ConnectedIdentityProvider& identity : session.identities)
        names.append(capitalized(identity.provider));
    const QString joined = names.join(QStringLiteral(", "));
    // The joined text is tested, so a single identity with an empty provider name also gives
    // "Recovery Key".
    return joined.isEmpty() ? QStringLiteral("Recovery Key") : joined;
}

bool offersLink(const ConsoleIdentitySnapshot& session, const QString& provider)
{
    for (const ConnectedIdentityProvider& identity : session.identities)
        if (identity.provider == provider)
            return false;
    return true;
}

QString capitalized(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    // "gOOGLE drive" is first lowered to "google drive", then becomes "Google Drive".
    for (QChar& character : result) {
        if (character.isSpace()) {
            wordStart = true;
            continue;
        }
        if (wordStart)
            character = character.toUpper();
        wordStart = false;
    }
    return result;
}

} // namespace AccountPresentation
