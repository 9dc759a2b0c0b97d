/*
 * Escapes ampersands on a copy, leaving the caller's string unchanged.
 */
#include "Design/ConsoleActionText.h"

namespace ConsoleActionText {

QString literal(const QString& text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

} // namespace ConsoleActionText
