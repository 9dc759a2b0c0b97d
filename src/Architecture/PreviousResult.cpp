/*
 * Joins the two descriptions into one fixed sentence, each inserted exactly as it was given.
 */
#include "Architecture/PreviousResult.h"

namespace PreviousResult {

QString staysUntil(const QString& shown, const QString& awaited)
{
    return QStringLiteral("Previous result: ") + shown + QStringLiteral(" stays on screen until ") +
           awaited + QStringLiteral(" arrives.");
}

} // namespace PreviousResult
