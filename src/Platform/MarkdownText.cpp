#include "Platform/MarkdownText.h"

#include <algorithm>

namespace MarkdownText {

namespace {

bool isLineBreak(QChar character)
{
    // The line endings of Markdown, and the separators some viewers break lines at.
    return character == u'\n' || character == u'\r' || character == QChar(0x2028) ||
           character == QChar(0x2029) || character == QChar(0x0085);
}

// The text on one line: each line break (a CR LF pair counting as one) becomes a space.
QString onOneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) {
            line.append(text[i]);
            continue;
        }
        line.append(u' ');
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return line;
}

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

} // namespace

QString codeSpan(const QString& text)
{
    QString content = onOneLine(text);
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
