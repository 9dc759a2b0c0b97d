#include "Design/ConsoleElision.h"

namespace ConsoleElision {

QString firstWord(const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    return space < 0 ? text : text.left(space) + QChar(0x2026);
}

} // namespace ConsoleElision
