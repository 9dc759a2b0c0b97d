#pragma once

#include "support/ShownToolTip.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <optional>

// What a user could meet in a text the console shows or writes that did not come as the text it
// is: a control character other than a line feed, a direction control left to reorder what
// stands after it, and, where Qt guesses whether text is HTML (a tool tip), markup drawn as
// formatting, a link or a picture. Empty when the text is clean.
namespace ShownTextCheck {

// Whether a line's direction controls each stand inside an isolate that the line closes, so
// none reorders what follows the line's outside text: every embedding, override and direction
// mark inside an isolate, every span closed within the line, no closing mark without its
// opening one.
inline std::optional<QString> directionFault(QStringView line)
{
    int isolates = 0;
    QList<bool> open; // true for an isolate, false for an embedding or override
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        const bool embedding = u >= 0x202A && u <= 0x202E && u != 0x202C;
        const bool mark = u == 0x200E || u == 0x200F || u == 0x061C;
        if ((embedding || mark) && isolates == 0)
            return QStringLiteral("U+%1 outside any isolate").arg(int(u), 4, 16);
        if (embedding) {
            open.append(false);
        } else if (u >= 0x2066 && u <= 0x2068) {
            ++isolates;
            open.append(true);
        } else if (u == 0x202C) {
            if (open.isEmpty() || open.last())
                return QStringLiteral("U+202C closing nothing");
            open.removeLast();
        } else if (u == 0x2069) {
            if (isolates == 0)
                return QStringLiteral("U+2069 closing nothing");
            while (!open.takeLast()) {
            }
            --isolates;
        }
    }
    if (!open.isEmpty())
        return QStringLiteral("a direction control left open");
    return std::nullopt;
}

inline QStringList faults(const QString& text)
{
    QStringList found;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != u'\n') {
            found << QStringLiteral("control character U+%1")
                         .arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        }
    for (const QString& line : text.split(u'\n'))
        if (const std::optional<QString> fault = directionFault(line)) {
            found << *fault;
            break;
        }
    return found;
}

// The parts of a text that Qt's rich-text guess would draw as more than text.
inline QStringList richParts(const QString& text)
{
    QStringList parts;
    if (!Qt::mightBeRichText(text))
        return parts;
    QTextDocument document;
    document.setHtml(text);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isImageFormat())
                parts << QStringLiteral("a picture");
            if (format.isAnchor())
                parts << QStringLiteral("a link");
            if (format.fontWeight() > QFont::Normal || format.fontItalic())
                parts << QStringLiteral("formatted text");
        }
    parts.removeDuplicates();
    return parts;
}

// A text shown where Qt guesses: nothing drawn as more than text, and what it reads as clean.
inline QStringList richSinkFaults(const QString& text)
{
    return richParts(text) + faults(shownToolTip(text));
}

} // namespace ShownTextCheck
