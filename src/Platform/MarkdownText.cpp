#include "Platform/MarkdownText.h"

#include "Platform/OutsideText.h"

#include <QRegularExpression>

#include <algorithm>

namespace MarkdownText {

namespace {

qsizetype longestBackquoteRun(const QString& text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar character : text) {
        run = character == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A fence of three or more backquotes (with none in the text after them) or tildes, after up to
// `indent` spaces; empty when the line is no fence.
QString fenceOf(QStringView line, int indent)
{
    static const QRegularExpression fence(QStringLiteral("^( *)(`{3,}(?=[^`]*$)|~{3,})"));
    const QRegularExpressionMatch match = fence.match(line);
    return match.hasMatch() && match.capturedLength(1) <= indent ? match.captured(2) : QString();
}

// The fence a line opens a code block with. Only one at the start of the line counts: an
// indented one may belong to a list item, whose end (at a line less indented) ends the block
// too, and the text after it would be read as HTML again.
QString openingFence(QStringView line)
{
    return fenceOf(line, 0);
}

// Whether `line` closes the block `opening` opened: a fence of the same character, at least as
// long, after up to three spaces and with nothing but blanks after it.
bool closesFence(QStringView line, const QString& opening)
{
    const QString fence = fenceOf(line, 3);
    return !fence.isEmpty() && fence.front() == opening.front() && fence.size() >= opening.size() &&
           line.trimmed().size() == fence.size();
}

// A line of Markdown text with its "<" and "&" that HTML would read written as references.
// A line holding a direction control is set apart whole, its isolate first: a heading's, a list
// item's or a quote's marks are moved in front of the isolate, so the line keeps its block.
QString blockMarksFirst(const QString& line)
{
    static const QRegularExpression isolatedMarks(
        QStringLiteral("^\\x{2068}((?: {0,3}(?:#{1,6} +|[-*+] +|\\d{1,9}[.)] +|> ?))+)"));
    const QRegularExpressionMatch marks = isolatedMarks.match(line);
    if (!marks.hasMatch())
        return line;
    return marks.captured(1) + QChar(0x2068) + line.mid(marks.capturedEnd(0));
}

QString withoutHtml(const QString& line)
{
    // A tag, a closing tag, a comment, a declaration or a processing instruction.
    static const QRegularExpression tagOpening(QStringLiteral("<(?=[A-Za-z/!?])"));
    static const QRegularExpression reference(
        QStringLiteral("&(?=#[0-9]{1,7};|#[xX][0-9A-Fa-f]{1,6};|[A-Za-z][A-Za-z0-9]{0,31};)"));
    QString result = line;
    result.replace(reference, QStringLiteral("&amp;"));
    result.replace(tagOpening, QStringLiteral("&lt;"));
    return result;
}

} // namespace

QString document(const QString& text)
{
    QStringList lines = OutsideText::document(text).split(u'\n');
    QString openFence; // the fence of the code block the line stands in; empty outside one
    for (QString& line : lines) {
        if (!openFence.isEmpty()) {
            if (closesFence(line, openFence))
                openFence.clear();
            continue;
        }
        openFence = openingFence(line);
        if (openFence.isEmpty())
            line = withoutHtml(blockMarksFirst(line));
    }
    return lines.join(u'\n');
}

QString codeSpan(const QString& text)
{
    QString content = OutsideText::oneLine(text);
    const QString fence(longestBackquoteRun(content) + 1, u'`');
    // A renderer takes one space off each end of a span that has one at both ends (and is not
    // all spaces), and a backquote at an end would join the fence: a space on each side keeps
    // the text as it is.
    const bool spaceAtBothEnds =
        content.startsWith(u' ') && content.endsWith(u' ') &&
        std::any_of(content.cbegin(), content.cend(), [](QChar c) { return c != u' '; });
    if (content.startsWith(u'`') || content.endsWith(u'`') || spaceAtBothEnds)
        content = u' ' + content + u' ';
    return fence + content + fence;
}

QString tableCell(const QString& text)
{
    QString cell = codeSpan(text);
    cell.replace(u'|', QStringLiteral("\\|"));
    return cell;
}

} // namespace MarkdownText
