/*
 * Shortens text either by counting characters, up to the first space, or by measuring it with font
 * metrics and moving the cut back to a word boundary.
 */
#include "Design/ConsoleElision.h"

#include <QFontMetricsF>

namespace ConsoleElision {

QString firstWord(const QString& text)
{
    const qsizetype space = text.indexOf(u' ');
    return space < 0 ? text : text.left(space) + QChar(0x2026);
}

QString firstWordWithin(const QString& text, int maximumCharacters)
{
    const QString word = firstWord(text);
    // The "…" that firstWord() adds does not count towards the limit: "Live…" counts as 4.
    const qsizetype wordLength = word.endsWith(QChar(0x2026)) ? word.size() - 1 : word.size();
    if (wordLength <= maximumCharacters)
        return word;
    // Never between the two halves of a character outside the basic plane.
    qsizetype cut = maximumCharacters;
    if (word.at(cut - 1).isHighSurrogate())
        --cut;
    return word.left(cut) + QChar(0x2026);
}

QString atWord(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    // Without a trailing "…" there is no cut to move.
    if (cut == text || !cut.endsWith(QChar(0x2026)))
        return cut;
    const qsizetype kept = cut.size() - 1; // the characters before "…"
    if (kept <= 0)
        return cut;
    // The cut already falls between two words.
    if (kept < text.size() && (text.at(kept).isSpace() || cut.at(kept - 1).isSpace()))
        return cut.left(kept).trimmed() + QChar(0x2026);
    // "did not c…" keeps 9 characters and has its last space at 7, so it becomes "did not…". With
    // no space after the start, the first word itself was cut and stays so.
    const qsizetype space = cut.lastIndexOf(u' ', kept - 1);
    if (space <= 0)
        return cut;
    return cut.left(space).trimmed() + QChar(0x2026);
}

} // namespace ConsoleElision
