#include "Design/ConsoleElision.h"

namespace ConsoleElision {

QString firstWord(const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    return space < 0 ? text : text.left(space) + QChar(0x2026);
}

QString firstWordWithin(const QString& text, int maximumCharacters)
{
    const QString word = firstWord(text);
    const qsizetype wordLength = word.endsWith(QChar(0x2026)) ? word.size() - 1 : word.size();
    if (wordLength <= maximumCharacters)
        return word;
    // Never between the two halves of a character outside the basic plane.
    qsizetype cut = maximumCharacters;
    if (word.at(cut - 1).isHighSurrogate())
        --cut;
    return word.left(cut) + QChar(0x2026);
}

} // namespace ConsoleElision
