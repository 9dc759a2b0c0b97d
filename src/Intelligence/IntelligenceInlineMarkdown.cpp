/*
 * Turns one block of text into styled runs in two passes. The parser first walks the text left to
 * right, gathering plain characters in a buffer and flushing them into a node before it adds a
 * code span, link or delimiter node, so the nodes stay in text order. It then matches closing
 * delimiter runs with earlier openers and marks the nodes between them. Last, parse() turns the
 * nodes into runs, printing delimiters that found no partner and merging neighbours of equal
 * style.
 */
#include "Intelligence/IntelligenceInlineMarkdown.h"

#include "Platform/OutsideText.h"

#include <QStringView>
#include <vector>

namespace IntelligenceInlineMarkdown {

namespace {

// Bit flags, so that nested pairs can add their styles to the same node.
enum Style
{
    strongStyle = 0x1,
    emphasisStyle = 0x2,
    codeStyle = 0x4,
    strikethroughStyle = 0x8
};

// Text, or a run of "*", "_" or "~" that may still open or close a style.
struct Node
{
    // Stays empty for a delimiter node, whose visible text is rebuilt from its character and
    // remaining count.
    QString text;
    int style = 0;
    std::optional<QUrl> link;

    bool isDelimiter = false;
    QChar delimiter;
    // What is left after pairing; the original count is kept beside it because the
    // multiple-of-three rule needs the length as written.
    int count = 0;
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
};

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && c.isPrint() && !c.isLetterOrNumber() && c != u' ';
}

bool isPunctuation(QChar c)
{
    return isAsciiPunctuation(c) || c.isPunct() || c.isSymbol();
}

// The text's start and end count as white space.
bool isWhite(QStringView text, qsizetype index)
{
    return index < 0 || index >= text.size() || text[index].isSpace();
}

bool isPunctuationAt(QStringView text, qsizetype index)
{
    return index >= 0 && index < text.size() && isPunctuation(text[index]);
}

class Parser
{
public:
    // Only a view is held, so the caller's string must outlive the parser.
    Parser(QStringView text, bool linksAllowed) : m_text(text), m_linksAllowed(linksAllowed) {}

    std::vector<Node> run()
    {
        qsizetype i = 0;
        while (i < m_text.size()) {
            const QChar c = m_text[i];
            // Tested first, so an escaped "*" goes to the buffer and never becomes a delimiter. A
            // backslash before anything else, such as a letter, falls through and is kept as text.
            if (c == u'\\' && i + 1 < m_text.size() && isAsciiPunctuation(m_text[i + 1])) {
                m_buffer.append(m_text[i + 1]);
                i += 2;
            } else if (c == u'`') {
                i = codeSpan(i);
            } else if (c == u'[' && m_linksAllowed) {
                i = inlineLink(i);
            } else if (c == u'<' && m_linksAllowed) {
                i = autolink(i);
            } else if (c == u'*' || c == u'_' || c == u'~') {
                i = delimiterRun(i);
            } else {
                m_buffer.append(c);
                ++i;
            }
        }
        // The text after the last markup is still in the buffer and must become a node before
        // styles are resolved.
        flush();
        resolveStyles();
        // The nodes are moved out, so a parser is good for one run.
        return std::move(m_nodes);
    }

private:
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        Node node;
        node.text = std::move(m_buffer);
        m_nodes.push_back(std::move(node));
        m_buffer.clear();
    }

    qsizetype runLength(qsizetype start, QChar c) const
    {
        qsizetype end = start;
        while (end < m_text.size() && m_text[end] == c)
            ++end;
        return end - start;
    }

    // A span between two equally long runs of backticks; without a closing run the backticks
    // are text.
    qsizetype codeSpan(qsizetype start)
    {
        const qsizetype ticks = runLength(start, u'`');
        qsizetype search = start + ticks;
        // Runs of another length are skipped whole and belong to the content: in "``a`b``" the
        // single backtick at 3 is passed over, the pair at 5 closes, and the span holds "a`b".
        while (search < m_text.size()) {
            const qsizetype found = m_text.indexOf(u'`', search);
            if (found < 0)
                break;
            const qsizetype length = runLength(found, u'`');
            if (length == ticks) {
                QString content = m_text.mid(start + ticks, found - start - ticks).toString();
                // One space is dropped from each end, which lets a span begin or end with a
                // backtick; content made only of spaces is kept as it is.
                const bool allSpaces = content.count(u' ') == content.size();
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ') &&
                    !allSpaces)
                    content = content.mid(1, content.size() - 2);
                flush();
                Node node;
                node.text = content;
                node.style = codeStyle;
                m_nodes.push_back(std::move(node));
                return found + length;
            }
            search = found + length;
        }
        // The whole opening run becomes text at once, so no shorter part of it is tried as an
        // opener.
        m_buffer.append(m_text.mid(start, ticks));
        return start + ticks;
    }

    // [text](destination "optional title"); anything else leaves the bracket as text.
    qsizetype inlineLink(qsizetype start)
    {
        // Counts nested brackets, beginning with the opening one itself, so the match is the "]"
        // that brings the depth back to zero. A backslash hides the character after it from the
        // count.
        qsizetype depth = 0;
        qsizetype close = -1;
        for (qsizetype i = start; i < m_text.size(); ++i) {
            const QChar c = m_text[i];
            if (c == u'\\') {
                ++i;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close < 0 || close + 1 >= m_text.size() || m_text[close + 1] != u'(') {
            // On every failure only the bracket is consumed; parsing resumes right behind it, so
            // styles and links in the rest are still found.
            m_buffer.append(u'[');
            return start + 1;
        }
        qsizetype i = close + 2;
        const auto skipSpaces = [&] {
            while (i < m_text.size() && (m_text[i] == u' ' || m_text[i] == u'\t'))
                ++i;
        };
        skipSpaces();
        QString destination;
        if (i < m_text.size() && m_text[i] == u'<') {
            const qsizetype end = m_text.indexOf(u'>', i + 1);
            if (end < 0 || m_text.mid(i + 1, end - i - 1).contains(u'<')) {
                m_buffer.append(u'[');
                return start + 1;
            }
            destination = m_text.mid(i + 1, end - i - 1).toString();
            i = end + 1;
        } else {
            // Balanced parentheses belong to the destination. In "(a(b)c)" the inner ")" finds the
            // counter at 1 and is kept; the last finds it at 0 and ends the address "a(b)c".
            int parentheses = 0;
            while (i < m_text.size() && !m_text[i].isSpace()) {
                const QChar c = m_text[i];
                if (c == u'(')
                    ++parentheses;
                else if (c == u')' && parentheses-- == 0)
                    break;
                destination.append(c);
                ++i;
            }
        }
        skipSpaces();
        // A title is only stepped over; its text is not kept.
        if (i < m_text.size() && (m_text[i] == u'"' || m_text[i] == u'\'')) {
            const qsizetype end = m_text.indexOf(m_text[i], i + 1);
            if (end < 0) {
                m_buffer.append(u'[');
                return start + 1;
            }
            i = end + 1;
            skipSpaces();
        }
        if (i >= m_text.size() || m_text[i] != u')') {
            m_buffer.append(u'[');
            return start + 1;
        }
        flush();
        const std::optional<QUrl> link = openableLink(destination);
        // The label is parsed with links off, so links cannot nest. Its nodes join the outer list,
        // where a pair around the whole link can still add its style to them.
        std::vector<Node> inner = Parser(m_text.mid(start + 1, close - start - 1), false).run();
        for (Node& node : inner) {
            node.link = link;
            m_nodes.push_back(std::move(node));
        }
        return i + 1;
    }

    // <scheme:address>, with no white space or angle bracket inside.
    qsizetype autolink(qsizetype start)
    {
        // Without a ">" the address is empty and the colon is not found, which makes the check
        // below false before front() could touch an empty view.
        const qsizetype end = m_text.indexOf(u'>', start + 1);
        const QStringView address =
            end < 0 ? QStringView() : m_text.mid(start + 1, end - start - 1);
        const qsizetype colon = address.indexOf(u':');
        bool valid = colon >= 2 && colon <= 32 && address.front().isLetter();
        for (qsizetype i = 0; valid && i < colon; ++i) {
            const QChar c = address[i];
            valid =
                c.unicode() < 128 && (c.isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-');
        }
        for (qsizetype i = 0; valid && i < address.size(); ++i)
            valid = !address[i].isSpace() && address[i] != u'<';
        if (!valid) {
            m_buffer.append(u'<');
            return start + 1;
        }
        flush();
        Node node;
        node.text = address.toString();
        // A well-formed address with another scheme, such as "ftp:", loses its angle brackets but
        // stays unlinked text.
        node.link = openableLink(node.text);
        m_nodes.push_back(std::move(node));
        return end + 1;
    }

    qsizetype delimiterRun(qsizetype start)
    {
        const QChar c = m_text[start];
        const qsizetype length = runLength(start, c);
        // Strikethrough takes exactly two tildes; other tilde runs are text.
        if (c == u'~' && length != 2) {
            m_buffer.append(m_text.mid(start, length));
            return start + length;
        }
        const qsizetype before = start - 1;
        const qsizetype after = start + length;
        // A run leans on the text it touches: in "a *b*" the first star has a space before and "b"
        // after, so it can only open; the second has "b" before and the text's end after, so it
        // can only close.
        const bool leftFlanking =
            !isWhite(m_text, after) && (!isPunctuationAt(m_text, after) ||
                                        isWhite(m_text, before) || isPunctuationAt(m_text, before));
        const bool rightFlanking =
            !isWhite(m_text, before) && (!isPunctuationAt(m_text, before) ||
                                         isWhite(m_text, after) || isPunctuationAt(m_text, after));
        flush();
        Node node;
        node.isDelimiter = true;
        node.delimiter = c;
        node.count = node.originalCount = int(length);
        // Underscores inside a word do nothing: in "snake_case" the run flanks both sides with no
        // punctuation next to it, so it can neither open nor close.
        if (c == u'_') {
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuationAt(m_text, before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuationAt(m_text, after));
        } else {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        }
        m_nodes.push_back(std::move(node));
        return after;
    }

    static bool mayPair(const Node& opener, const Node& closer)
    {
        if (opener.delimiter != closer.delimiter || !opener.canOpen || opener.count == 0)
            return false;
        // Runs that can both open and close pair only when their lengths do not add up to a
        // multiple of three, unless both are multiples of three ("*a**b*" is not "a" + "*b").
        if ((opener.canClose || closer.canOpen) &&
            (opener.originalCount + closer.originalCount) % 3 == 0 &&
            (opener.originalCount % 3 != 0 || closer.originalCount % 3 != 0))
            return false;
        return true;
    }

    // Takes closers from left to right and pairs each with the nearest earlier opener, again and
    // again until its characters are used up or no opener fits. For "***a***" the first round uses
    // two from each side for strong, the second the remaining one for emphasis.
    void resolveStyles()
    {
        for (size_t c = 0; c < m_nodes.size(); ++c) {
            if (!m_nodes[c].isDelimiter || !m_nodes[c].canClose)
                continue;
            while (m_nodes[c].count > 0) {
                size_t o = c;
                bool found = false;
                while (o > 0) {
                    --o;
                    if (m_nodes[o].isDelimiter && mayPair(m_nodes[o], m_nodes[c])) {
                        found = true;
                        break;
                    }
                }
                if (!found)
                    break;
                Node& opener = m_nodes[o];
                Node& closer = m_nodes[c];
                const bool tilde = closer.delimiter == u'~';
                // A tilde run is exactly two long, so it is always spent whole.
                const int use = tilde || (opener.count >= 2 && closer.count >= 2) ? 2 : 1;
                const int style = tilde      ? strikethroughStyle
                                  : use == 2 ? strongStyle
                                             : emphasisStyle;
                for (size_t k = o + 1; k < c; ++k) {
                    m_nodes[k].style |= style;
                    // Delimiters inside a pair can no longer pair across its edges.
                    m_nodes[k].canOpen = m_nodes[k].canClose = false;
                }
                opener.count -= use;
                closer.count -= use;
            }
        }
    }

    QStringView m_text;
    bool m_linksAllowed;
    QString m_buffer;
    std::vector<Node> m_nodes;
};

} // namespace

QList<IntelligenceInlineRun> parse(const QString& text)
{
    QList<IntelligenceInlineRun> runs;
    for (const Node& node : Parser(text, true).run()) {
        // The answer's text as plain text, its white space kept: no control characters, and the
        // direction controls of each piece reorder only that piece.
        const QString piece = OutsideText::document(
            node.isDelimiter ? QString(node.count, node.delimiter) : node.text);
        // A fully paired delimiter has a count of 0 and so no text. In "**a*" one star is left
        // over and is shown before the emphasised "a".
        if (piece.isEmpty())
            continue;
        IntelligenceInlineRun run;
        run.text = piece;
        run.strong = node.style & strongStyle;
        run.emphasis = node.style & emphasisStyle;
        run.code = node.style & codeStyle;
        run.strikethrough = node.style & strikethroughStyle;
        run.link = node.link;
        if (!runs.isEmpty()) {
            IntelligenceInlineRun& last = runs.last();
            // Copying the last run and swapping in the new text makes the comparison cover every
            // field except the text. "2 * 3" arrives as three nodes and leaves as one run.
            IntelligenceInlineRun merged = last;
            merged.text = run.text;
            if (merged == run) {
                last.text += run.text;
                continue;
            }
        }
        runs.append(std::move(run));
    }
    return runs;
}

QString plainText(const QList<IntelligenceInlineRun>& runs)
{
    QString text;
    for (const IntelligenceInlineRun& run : runs)
        text += run.text;
    return text;
}

std::optional<QUrl> openableLink(const QString& address)
{
    const QString trimmed = address.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    // Refuses an address with no scheme, including one that begins with the colon.
    if (colon <= 0)
        return std::nullopt;
    const QString scheme = trimmed.left(colon).toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    const QUrl url(trimmed);
    // "http:page" has an accepted scheme but no host, so it is refused here.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace IntelligenceInlineMarkdown
