#include "Intelligence/IntelligenceMarkdown.h"

#include <QStringView>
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

QStringList splitCells(QStringView line)
{
    QStringView t = trimmed(line);
    if (t.startsWith(u'|'))
        t = t.mid(1);
    if (t.endsWith(u'|'))
        t.chop(1);
    QStringList cells;
    for (const QStringView cell : t.split(u'|'))
        cells.append(trimmed(cell).toString());
    return cells;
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

bool startsTable(const QStringList& lines, qsizetype i)
{
    return isPipeRow(lines[i]) && i + 1 < lines.size() && isTableSeparator(lines[i + 1]);
}

} // namespace

QList<IntelligenceMarkdownBlock> parse(const QString& source)
{
    const QStringList lines =
        QString(source).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    QList<Block> blocks;
    const auto add = [&blocks](Block block) {
        block.id = int(blocks.size());
        blocks.append(std::move(block));
    };

    qsizetype i = 0;
    while (i < lines.size()) {
        const QStringView line = lines[i];
        const QStringView t = trimmed(line);
        if (t.isEmpty()) {
            ++i;
            continue;
        }
        if (const auto fence = openingFence(line)) {
            Block block = blockOf(Block::Kind::code);
            block.language = fence->language;
            QStringList code;
            ++i;
            while (i < lines.size() && !closesFence(lines[i], *fence))
                code.append(codeLine(lines[i++], *fence));
            ++i; // the closing fence, when there is one
            block.text = code.join(u'\n');
            add(std::move(block));
            continue;
        }
        if (isDivider(t)) {
            add(blockOf(Block::Kind::divider));
            ++i;
            continue;
        }
        if (const auto heading = headingInfo(t)) {
            Block block = blockOf(Block::Kind::heading);
            block.level = heading->level;
            block.text = heading->text;
            add(std::move(block));
            ++i;
            continue;
        }
        if (startsTable(lines, i)) {
            Block block = blockOf(Block::Kind::table);
            block.headers = splitCells(line);
            i += 2;
            while (i < lines.size() && isPipeRow(lines[i]))
                block.rows.append(splitCells(lines[i++]));
            add(std::move(block));
            continue;
        }
        if (const auto first = listInfo(line)) {
            Block block = blockOf(Block::Kind::bulletList);
            block.ordered = first->ordered;
            block.items.append(first->item);
            ++i;
            while (i < lines.size()) {
                const auto next = listInfo(lines[i]);
                if (!next || next->ordered != block.ordered)
                    break;
                block.items.append(next->item);
                ++i;
            }
            add(std::move(block));
            continue;
        }
        QStringList pieces{t.toString()};
        ++i;
        while (i < lines.size()) {
            const QStringView next = trimmed(lines[i]);
            if (next.isEmpty() || isDivider(next) || headingInfo(next) || listInfo(next) ||
                openingFence(next) || startsTable(lines, i))
                break;
            pieces.append(next.toString());
            ++i;
        }
        Block block = blockOf(Block::Kind::paragraph);
        block.text = pieces.join(u' ');
        add(std::move(block));
    }
    return blocks;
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
