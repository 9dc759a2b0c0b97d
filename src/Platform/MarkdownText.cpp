#include "Platform/MarkdownText.h"

#include "Platform/OutsideText.h"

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

} // namespace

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
