#include "Platform/OutsideText.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace OutsideText {

namespace {

constexpr char16_t leftToRightEmbedding = 0x202A;
constexpr char16_t rightToLeftOverride = 0x202E;
constexpr char16_t popDirectionalFormatting = 0x202C;
constexpr char16_t leftToRightIsolate = 0x2066;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char16_t ellipsis = 0x2026;

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0x0085);
}

// C0, DEL and C1: nothing a reader should see or a tool should meet in a text file.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

bool opensEmbedding(QChar c)
{
    return c.unicode() >= leftToRightEmbedding && c.unicode() <= rightToLeftOverride &&
           c.unicode() != popDirectionalFormatting;
}

bool opensIsolate(QChar c)
{
    return c.unicode() >= leftToRightIsolate && c.unicode() <= firstStrongIsolate;
}

bool holdsDirectionControl(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return isDirectionControl(c.unicode()); });
}

// The embeddings and isolates of the text closed where they were left open, and the closing
// marks that close nothing dropped.
QString balanced(const QString& text)
{
    QString result;
    result.reserve(text.size() + 4);
    QList<char16_t> open; // the closing mark each open span needs, innermost last
    for (const QChar c : text) {
        if (opensEmbedding(c)) {
            open.append(popDirectionalFormatting);
        } else if (opensIsolate(c)) {
            open.append(popDirectionalIsolate);
        } else if (c.unicode() == popDirectionalFormatting) {
            if (open.isEmpty() || open.last() != popDirectionalFormatting)
                continue; // an isolate's inside never closes what is outside it
            open.removeLast();
        } else if (c.unicode() == popDirectionalIsolate) {
            if (!open.contains(popDirectionalIsolate))
                continue;
            // An isolate's closing mark also closes the embeddings opened inside it.
            while (open.last() != popDirectionalIsolate)
                result.append(QChar(open.takeLast()));
            open.removeLast();
        }
        result.append(c);
    }
    while (!open.isEmpty())
        result.append(QChar(open.takeLast()));
    return result;
}

// Whether the whole text is one isolate: it opens with a first-strong isolate whose closing
// mark is its last character.
bool isOneIsolate(const QString& text)
{
    if (text.size() < 2 || text.front() != QChar(firstStrongIsolate) ||
        text.back() != QChar(popDirectionalIsolate))
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (opensIsolate(text[i]))
            ++depth;
        else if (text[i].unicode() == popDirectionalIsolate && --depth == 0)
            return i == text.size() - 1;
    }
    return false;
}

// Control characters dropped; line breaks and tabs handed to `keep` to decide what they become.
template <typename Keep> QString dropControls(const QString& text, Keep keep)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isLineBreak(c) || c == u'\t') {
            const bool crlf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
            keep(result, crlf ? QStringLiteral("\r\n") : QString(c));
            if (crlf)
                ++i;
        } else if (!isControl(c)) {
            result.append(c);
        }
    }
    return result;
}

} // namespace

bool isDirectionControl(char32_t character)
{
    return (character >= 0x202A && character <= 0x202E) ||
           (character >= 0x2066 && character <= 0x2069) || character == 0x200E ||
           character == 0x200F || character == 0x061C;
}

QString isolated(const QString& line)
{
    if (!holdsDirectionControl(line))
        return line;
    const QString closed = balanced(line);
    if (isOneIsolate(closed))
        return closed;
    return QChar(firstStrongIsolate) + closed + QChar(popDirectionalIsolate);
}

QString plain(const QString& text)
{
    const QString lines = dropControls(
        text, [](QString& into, const QString& brk) { into.append(brk == u"\t" ? u' ' : u'\n'); });
    if (!holdsDirectionControl(lines))
        return lines;
    QStringList parts = lines.split(u'\n');
    for (QString& part : parts)
        part = isolated(part);
    return parts.join(u'\n');
}

QString oneLine(const QString& text)
{
    return isolated(dropControls(text, [](QString& into, const QString&) { into.append(u' '); }));
}

namespace {

// The text on one line, cut after `characters` with "…" (never inside a character drawn as one).
QString cutLine(const QString& text, qsizetype characters)
{
    const QString line =
        dropControls(text, [](QString& into, const QString&) { into.append(u' '); }).trimmed();
    if (line.size() <= characters)
        return isolated(line);
    // Cut at the last boundary between characters drawn as one at or before the limit.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    graphemes.setPosition(characters);
    const qsizetype cut = graphemes.isAtBoundary()
                              ? characters
                              : std::max<qsizetype>(0, graphemes.toPreviousBoundary());
    return isolated(line.left(cut).trimmed()) + QChar(ellipsis);
}

} // namespace

QString title(const QString& text)
{
    return cutLine(text, titleCharacters);
}

QString quoted(const QString& value)
{
    return cutLine(value, quotedCharacters);
}

QString document(const QString& text)
{
    const QString kept = dropControls(text, [](QString& into, const QString& brk) {
        into.append(brk == u"\u0085" ? QStringLiteral("\n") : brk);
    });
    if (!holdsDirectionControl(kept))
        return kept;
    QStringList lines = kept.split(u'\n');
    for (QString& line : lines) {
        const bool crlf = line.endsWith(u'\r');
        line = isolated(crlf ? line.chopped(1) : line) + (crlf ? QStringLiteral("\r") : QString());
    }
    return lines.join(u'\n');
}

} // namespace OutsideText
