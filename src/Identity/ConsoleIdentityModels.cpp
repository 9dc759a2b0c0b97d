/*
 * Builds a linked provider's identifier from the first value present: "apple" with subject "42"
 * gives "apple-42".
 */
#include "Identity/ConsoleIdentityModels.h"

QString ConnectedIdentityProvider::id() const
{
    if (subject)
        return provider + u'-' + *subject;
    if (email)
        return provider + u'-' + *email;
    return provider + QStringLiteral("-linked");
}
