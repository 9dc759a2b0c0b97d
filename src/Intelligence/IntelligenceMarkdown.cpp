#include "Intelligence/IntelligenceMarkdown.h"

#include <QStringTokenizer>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace IntelligenceMarkdown {

namespace {

using Block = IntelligenceMarkdownBlock;

constexpr int maximumHeadingLevel = 4;

Block blockOf(Block::Kind kind)
{
    Block block;
    block.kind = kind;
    return block;
}

// Spaces and tabs: Unicode space separators and the tab, never line breaks.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start]))
        ++start;
    while (end > start && isBlank(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

bool isDivider(QStringView line)
{
    const QStringView t = trimmed(line);
    return t == u"---" || t == u"***" || t == u"___";
}

struct Heading
{
    int level;
    QString text;
};

std::optional<Heading> headingInfo(QStringView line)
{
    const QStringView t = trimmed(line);
    int level = 0;
    while (level < maximumHeadingLevel && level < t.size() && t[level] == u'#')
        ++level;
    if (level == 0)
        return std::nullopt;
    const QStringView rest = t.mid(level);
    if (rest.isEmpty() || rest.front() != u' ')
        return std::nullopt;
    const QStringView text = trimmed(rest);
    if (text.isEmpty())
        return std::nullopt;
    return Heading{level, text.toString()};
}

struct ListItem
{
    bool ordered;
    IntelligenceMarkdownListItem item;
};

// Every code point before the dot has a numeric value (Unicode digits of any script, and
// numerals such as Roman ones), as an ordered item's number may be written.
bool isNumeric(QStringView text)
{
    for (const char32_t codePoint : text.toUcs4())
        if (!QChar::isNumber(codePoint))
            return false;
    return true;
}

std::optional<ListItem> listInfo(QStringView line)
{
    const QStringView t = trimmed(line);
    for (const QStringView bullet : {u"- ", u"* ", u"\u2022 "})
        if (t.startsWith(bullet))
            return ListItem{false, {QStringLiteral("\u2022"), trimmed(t.mid(2)).toString()}};
    const qsizetype dot = t.indexOf(u'.');
    if (dot <= 0 || dot + 1 >= t.size() || t[dot + 1] != u' ' || !isNumeric(t.left(dot)))
        return std::nullopt;
    return ListItem{true, {t.left(dot + 1).toString(), trimmed(t.mid(dot + 2)).toString()}};
}

bool isPipeRow(QStringView line)
{
    const QStringView t = trimmed(line);
    if (!t.contains(u'|'))
        return false;
    if (t.startsWith(u'|'))
        return true;
    return t.split(u'|', Qt::SkipEmptyParts).size() >= 2;
}

bool isTableSeparator(QStringView line)
{
    const QStringView t = trimmed(line);
    if (!t.contains(u'-') || !t.contains(u'|'))
        return false;
    for (const QChar c : t)
        if (c != u'|' && c != u'-' && c != u':' && c != u' ')
            return false;
    return true;
}

// An opening code fence: three or more backticks or tildes, then perhaps a language word. A
// backtick fence whose rest holds a backtick is inline code on one line ("```x```"), no fence.
struct Fence
{
    QChar marker;
    qsizetype length;
    // Blank characters before the fence; content lines lose up to as many of their own.
    qsizetype indent;
    QString language;
};

std::optional<Fence> openingFence(QStringView line)
{
    qsizetype indent = 0;
    while (indent < line.size() && isBlank(line[indent]))
        ++indent;
    const QStringView t = line.mid(indent);
    if (t.isEmpty() || (t.front() != u'`' && t.front() != u'~'))
        return std::nullopt;
    qsizetype length = 0;
    while (length < t.size() && t[length] == t.front())
        ++length;
    if (length < 3)
        return std::nullopt;
    const QStringView info = trimmed(t.mid(length));
    if (t.front() == u'`' && info.contains(u'`'))
        return std::nullopt;
    qsizetype word = 0;
    while (word < info.size() && !isBlank(info[word]))
        ++word;
    return Fence{t.front(), length, indent, info.left(word).toString()};
}

// The closing fence: the same character at least as many times, and nothing else.
bool closesFence(QStringView line, const Fence& fence)
{
    const QStringView t = trimmed(line);
    qsizetype length = 0;
    while (length < t.size() && t[length] == fence.marker)
        ++length;
    return length >= fence.length && length == t.size();
}

QString codeLine(QStringView line, const Fence& fence)
{
    qsizetype strip = 0;
    while (strip < fence.indent && strip < line.size() && isBlank(line[strip]))
        ++strip;
    return line.mid(strip).toString();
}

// The source's lines, one after another, each seen through a view (a line ends at a line feed;
// a carriage return right before it is no content), with the next one in sight.
class Lines
{
public:
    explicit Lines(QStringView source) : m_source(source) { m_next = lineAt(0, m_afterNext); }

    bool atEnd() const { return m_start > m_source.size(); }
    QStringView current() const { return m_current; }
    // The line after the current one; null at the end.
    std::optional<QStringView> next() const
    {
        if (m_nextStart > m_source.size())
            return std::nullopt;
        return m_next;
    }
    void advance()
    {
        m_start = m_nextStart;
        m_current = m_next;
        m_nextStart = m_afterNext;
        if (m_nextStart <= m_source.size())
            m_next = lineAt(m_nextStart, m_afterNext);
    }
    // Lines from the current one to the end.
    qsizetype remaining() const
    {
        if (atEnd())
            return 0;
        return m_source.mid(m_start).count(u'\n') + 1;
    }

private:
    QStringView lineAt(qsizetype start, qsizetype& after) const
    {
        const qsizetype feed = m_source.indexOf(u'\n', start);
        if (feed < 0) {
            after = m_source.size() + 1;
            return m_source.mid(start);
        }
        after = feed + 1;
        QStringView line = m_source.mid(start, feed - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        return line;
    }

    QStringView m_source;
    // The first line is made current by the first advance().
    qsizetype m_start = -1;
    QStringView m_current;
    qsizetype m_nextStart = 0;
    QStringView m_next;
    qsizetype m_afterNext = 0;
};

// "1 line", "5 lines".
QString counted(qsizetype count, QLatin1StringView noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

bool startsTable(QStringView line, const std::optional<QStringView>& next)
{
    return isPipeRow(line) && next && isTableSeparator(*next);
}

// Builds the blocks and keeps count of everything the limits bound.
class Reader
{
public:
    Reader(QStringView source, const IntelligenceMarkdownLimits& limits)
        : m_lines(source), m_limits(limits)
    {
        m_lines.advance();
    }

    IntelligenceMarkdownReading read()
    {
        while (!m_lines.atEnd() && !m_stopped) {
            if (m_entries >= m_limits.entries) {
                m_linesLeftOut = m_lines.remaining();
                break;
            }
            readBlock();
        }
        return {std::move(m_blocks), omissions()};
    }

private:
    void readBlock()
    {
        const QStringView line = m_lines.current();
        const QStringView t = trimmed(line);
        if (t.isEmpty()) {
            m_lines.advance();
            return;
        }
        if (const auto fence = openingFence(line))
            return readCode(*fence);
        if (isDivider(t)) {
            add(blockOf(Block::Kind::divider));
            m_lines.advance();
            return;
        }
        if (const auto heading = headingInfo(t)) {
            Block block = blockOf(Block::Kind::heading);
            block.level = heading->level;
            block.text = takeText(withinBlock(heading->text));
            add(std::move(block));
            m_lines.advance();
            return;
        }
        if (startsTable(line, m_lines.next()))
            return readTable();
        if (const auto first = listInfo(line))
            return readList(first->ordered);
        readParagraph();
    }

    void readCode(const Fence& fence)
    {
        Block block = blockOf(Block::Kind::code);
        block.language = fence.language;
        QStringList code;
        qsizetype room = m_limits.blockCharacters;
        m_lines.advance();
        while (!m_lines.atEnd() && !m_stopped && !closesFence(m_lines.current(), fence)) {
            // Lines past the block's length are passed over to the closing fence.
            if (room > 0)
                code.append(takeText(withinRoom(codeLine(m_lines.current(), fence), room)));
            m_lines.advance();
        }
        m_lines.advance(); // the closing fence, when there is one
        block.text = code.join(u'\n');
        add(std::move(block));
    }

    void readTable()
    {
        Block block = blockOf(Block::Kind::table);
        block.headers = splitCells(m_lines.current());
        m_lines.advance();
        m_lines.advance();
        while (!m_lines.atEnd() && !m_stopped && isPipeRow(m_lines.current())) {
            // Rows past the limit are only counted, so that the note can say how many.
            if (m_tableRows >= m_limits.tableRows)
                ++m_rowsLeftOut;
            else
                block.rows.append(splitCells(m_lines.current()));
            ++m_tableRows;
            m_lines.advance();
        }
        add(std::move(block));
    }

    void readList(bool ordered)
    {
        Block block = blockOf(Block::Kind::bulletList);
        block.ordered = ordered;
        // Each item counts as an entry; the list is counted as its items.
        while (!m_lines.atEnd() && !m_stopped &&
               m_entries + block.items.size() < m_limits.entries) {
            auto item = listInfo(m_lines.current());
            if (!item || item->ordered != ordered)
                break;
            item->item.text = takeText(withinBlock(item->item.text));
            block.items.append(std::move(item->item));
            m_lines.advance();
        }
        const int items = int(block.items.size());
        add(std::move(block));
        m_entries += items - 1;
    }

    void readParagraph()
    {
        qsizetype room = m_limits.blockCharacters;
        QStringList pieces{takeText(withinRoom(trimmed(m_lines.current()), room))};
        m_lines.advance();
        while (!m_lines.atEnd() && !m_stopped) {
            const QStringView line = m_lines.current();
            const QStringView next = trimmed(line);
            if (next.isEmpty() || isDivider(next) || headingInfo(next) || listInfo(next) ||
                openingFence(next) || startsTable(line, m_lines.next()))
                break;
            // Lines past the paragraph's length are passed over to its end.
            if (room > 0)
                pieces.append(takeText(withinRoom(next, room)));
            m_lines.advance();
        }
        Block block = blockOf(Block::Kind::paragraph);
        block.text = pieces.join(u' ');
        add(std::move(block));
    }

    void add(Block block)
    {
        block.id = int(m_blocks.size());
        m_blocks.append(std::move(block));
        ++m_entries;
    }

    QStringView withinBlock(QStringView text)
    {
        qsizetype room = m_limits.blockCharacters;
        return withinRoom(text, room);
    }

    // As much of the text as the room left in its block takes (a joining space counted), the
    // room then the less.
    QStringView withinRoom(QStringView text, qsizetype& room)
    {
        if (text.size() > room) {
            text = text.left(std::max<qsizetype>(0, room));
            m_blocksCut = true;
        }
        room -= text.size() + 1;
        return text;
    }

    // The text as far as the answer's characters reach; what is cut stops the reading.
    QString takeText(QStringView text)
    {
        const qsizetype room = m_limits.characters - m_characters;
        if (text.size() > room) {
            text = text.left(std::max<qsizetype>(0, room));
            m_stopped = true;
            m_charactersCut = true;
        }
        m_characters += text.size();
        return text.toString();
    }

    QStringList splitCells(QStringView line)
    {
        QStringView t = trimmed(line);
        if (t.startsWith(u'|'))
            t = t.mid(1);
        if (t.endsWith(u'|'))
            t.chop(1);
        QStringList cells;
        for (const QStringView cell : t.tokenize(u'|')) {
            if (cells.size() >= m_limits.columns) {
                m_columnsCut = true;
                break;
            }
            QStringView text = trimmed(cell);
            if (text.size() > m_limits.cellCharacters) {
                text = text.left(m_limits.cellCharacters);
                m_cellsCut = true;
            }
            cells.append(takeText(text));
        }
        return cells;
    }

    QStringList omissions() const
    {
        QStringList notes;
        if (m_linesLeftOut > 0)
            notes.append(QStringLiteral("This answer is cut after its first %1 blocks "
                                        "(paragraphs, headings, list items, tables, code and "
                                        "dividers); left out: %2.")
                             .arg(m_limits.entries)
                             .arg(counted(m_linesLeftOut, QLatin1StringView("line"))));
        if (m_blocksCut)
            notes.append(QStringLiteral("Paragraphs, headings, list items and code longer than "
                                        "%1 characters are cut short.")
                             .arg(m_limits.blockCharacters));
        if (m_charactersCut)
            notes.append(QStringLiteral("This answer is cut after the first %1 characters of "
                                        "its text; the rest is left out.")
                             .arg(m_limits.characters));
        if (m_rowsLeftOut > 0)
            notes.append(QStringLiteral("Only the first %1 table rows are shown; left out: %2.")
                             .arg(m_limits.tableRows)
                             .arg(counted(m_rowsLeftOut, QLatin1StringView("row"))));
        if (m_columnsCut)
            notes.append(QStringLiteral("Table columns after the first %1 are left out.")
                             .arg(m_limits.columns));
        if (m_cellsCut)
            notes.append(QStringLiteral("Table cells longer than %1 characters are cut short.")
                             .arg(m_limits.cellCharacters));
        return notes;
    }

    Lines m_lines;
    IntelligenceMarkdownLimits m_limits;
    QList<Block> m_blocks;
    int m_entries = 0;
    int m_tableRows = 0;
    qsizetype m_characters = 0;
    // The characters ran out: nothing more is read.
    bool m_stopped = false;
    bool m_charactersCut = false;
    bool m_blocksCut = false;
    qsizetype m_linesLeftOut = 0;
    qsizetype m_rowsLeftOut = 0;
    bool m_columnsCut = false;
    bool m_cellsCut = false;
};

} // namespace

IntelligenceMarkdownReading read(QStringView source, const IntelligenceMarkdownLimits& limits)
{
    return Reader(source, limits).read();
}

QList<IntelligenceMarkdownBlock> parse(const QString& source)
{
    return read(source).blocks;
}

qreal headingPointSize(int level)
{
    switch (level) {
    case 1:
        return 17;
    case 2:
        return 15;
    default:
        return 13.5;
    }
}

} // namespace IntelligenceMarkdown
