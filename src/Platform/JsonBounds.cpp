#include "Platform/JsonBounds.h"

#include <cstring>
#include <vector>

namespace Json::Bounds {

namespace {

// Qt's parser refuses a document nested deeper than this; the scan leaves it to the parser.
constexpr std::size_t deepestNesting = 1024;

enum class Mode
{
    refuse, // stop at the first list over its limit
    cut,    // cut every list over its limit and go on
};

// One open list or object.
struct Container
{
    bool isList = false;
    const ListLimit* limit = &otherLists;
    QByteArrayView member; // the member that holds it; empty inside a list or at the top
    qsizetype index = -1;  // its place in the list that holds it
    qsizetype items = 0;
    bool expectsKey = false; // an object between members
    QByteArrayView lastKey;  // an object's member being read
    qsizetype cutFrom = -1;  // where the text of the items beyond the limit begins
    bool rowCut = false;     // a list inside it was cut (reported once for a whole grid)
};

bool isStructural(char c)
{
    switch (c) {
    case '{':
    case '}':
    case '[':
    case ']':
    case ',':
    case ':':
    case '"':
    case ' ':
    case '\t':
    case '\n':
    case '\r':
        return true;
    default:
        return false;
    }
}

// A single pass over the text, keeping no more than the open containers: it counts the items of
// each, and where one goes over its limit it either stops or notes the span of text to leave out.
class Scan
{
public:
    Scan(const QByteArray& text, Mode mode) : m_text(text), m_mode(mode) { m_open.reserve(32); }

    void run()
    {
        const qsizetype size = m_text.size();
        for (qsizetype at = 0; at < size; ++at) {
            const char c = m_text[at];
            switch (c) {
            case ' ':
            case '\t':
            case '\n':
            case '\r':
                break;
            case '"':
                at = string(at);
                break;
            case ':':
                if (!m_open.empty())
                    m_open.back().expectsKey = false;
                break;
            case ',':
                comma(at);
                break;
            case '[':
            case '{':
                if (!open(c == '['))
                    return;
                break;
            case ']':
            case '}':
                close(at);
                break;
            default:
                while (at + 1 < size && !isStructural(m_text[at + 1]))
                    ++at;
                value();
                break;
            }
        }
    }

    QList<Cut> cuts() const { return m_cuts; }

    QByteArray keptText() const
    {
        if (m_spans.isEmpty())
            return m_text;
        QByteArray kept;
        kept.reserve(m_text.size());
        qsizetype from = 0;
        for (const auto& [begin, end] : m_spans) {
            kept.append(m_text.constData() + from, begin - from);
            from = end;
        }
        kept.append(m_text.constData() + from, m_text.size() - from);
        return kept;
    }

private:
    bool skipping() const { return m_skippingLists > 0; }

    // The member name, or the value when it is one; returns where the string ends.
    qsizetype string(qsizetype at)
    {
        const qsizetype begin = at + 1;
        const qsizetype end = closingQuote(begin);
        if (!m_open.empty() && !m_open.back().isList && m_open.back().expectsKey) {
            const qsizetype length = std::min(end, m_text.size()) - begin;
            m_open.back().lastKey = QByteArrayView(m_text).sliced(begin, length);
            return end;
        }
        value();
        return end;
    }

    // The quote that ends a string starting at `begin` (the text's size when none does): the
    // next quote after an even run of backslashes. Found by memchr, not byte by byte: most of a
    // document's text is its strings.
    qsizetype closingQuote(qsizetype begin) const
    {
        const char* const text = m_text.constData();
        const qsizetype size = m_text.size();
        for (qsizetype from = begin; from < size;) {
            const auto* quote =
                static_cast<const char*>(std::memchr(text + from, '"', size - from));
            if (!quote)
                break;
            const qsizetype found = quote - text;
            qsizetype backslashes = 0;
            while (found - backslashes - 1 >= begin && text[found - backslashes - 1] == '\\')
                ++backslashes;
            if (backslashes % 2 == 0)
                return found;
            from = found + 1;
        }
        return size;
    }

    void comma(qsizetype at)
    {
        if (m_open.empty())
            return;
        Container& container = m_open.back();
        if (!container.isList)
            container.expectsKey = true;
        // The comma after the last item that is kept: what follows, up to the bracket, goes.
        if (m_mode == Mode::cut && container.cutFrom < 0 && !skipping() &&
            container.items == container.limit->most) {
            container.cutFrom = at;
            ++m_skippingLists;
        }
    }

    // Counts a value in the container that holds it.
    void value()
    {
        if (!skipping() && ++m_values > documentValues)
            throw TooManyItems(
                QStringLiteral("The document holds more than %1 values, more than any answer "
                               "the console reads.")
                    .arg(documentValues));
        if (m_open.empty())
            return;
        // An item of a list, or the value of an object's member.
        Container& container = m_open.back();
        ++container.items;
        if (container.items > container.limit->most && m_mode == Mode::refuse && !skipping())
            throw TooManyItems(
                QStringLiteral("More than %1 %2, the most the console reads (at %3).")
                    .arg(container.limit->most)
                    .arg(QLatin1StringView(container.limit->items), pathOf(m_open.size())));
    }

    // False when the text nests deeper than the parser reads: the scan ends there.
    bool open(bool isList)
    {
        value();
        if (m_open.size() >= deepestNesting)
            return false;
        Container container;
        container.isList = isList;
        container.expectsKey = !isList;
        if (!m_open.empty()) {
            const Container& parent = m_open.back();
            if (parent.isList) {
                container.index = parent.items - 1;
                // A list inside a list (a grid's row) shares the limit of the list that holds it.
                if (isList)
                    container.limit = parent.limit;
            } else {
                container.member = parent.lastKey;
                container.limit = &limitFor(parent.lastKey);
            }
        }
        m_open.push_back(container);
        return true;
    }

    void close(qsizetype at)
    {
        if (m_open.empty())
            return;
        if (m_open.back().cutFrom >= 0)
            noteCut(at);
        m_open.pop_back();
    }

    void noteCut(qsizetype closingBracket)
    {
        const Container& list = m_open.back(); // or an object
        --m_skippingLists;
        if (list.items <= list.limit->most)
            return; // a comma with no item after it: nothing to cut, and not JSON anyway
        m_spans.append({list.cutFrom, closingBracket});
        // The rows of a grid are cut alike: the first one speaks for them all.
        if (m_open.size() > 1 && list.index >= 0) {
            Container& grid = m_open[m_open.size() - 2];
            if (grid.rowCut)
                return;
            grid.rowCut = true;
        }
        m_cuts.append({pathOf(m_open.size()), list.items, list.limit->most,
                       QString::fromLatin1(list.limit->items)});
    }

    // "visualization.interactive_plot.data[0].z" for the container at this depth.
    QString pathOf(std::size_t depth) const
    {
        QString path;
        for (std::size_t i = 1; i < depth; ++i) {
            const Container& container = m_open[i];
            if (container.index >= 0) {
                path += QStringLiteral("[%1]").arg(container.index);
            } else {
                if (!path.isEmpty())
                    path += u'.';
                path += QString::fromUtf8(container.member);
            }
        }
        return path.isEmpty() ? QStringLiteral("the top level") : path;
    }

    const QByteArray& m_text;
    Mode m_mode;
    std::vector<Container> m_open;
    qsizetype m_values = 0;
    int m_skippingLists = 0;
    QList<std::pair<qsizetype, qsizetype>> m_spans;
    QList<Cut> m_cuts;
};

} // namespace

const ListLimit& limitFor(QByteArrayView key)
{
    for (const ListLimit& limit : lists)
        if (key == QByteArrayView(limit.key))
            return limit;
    return otherLists;
}

void require(const QByteArray& document)
{
    Scan(document, Mode::refuse).run();
}

QString Cut::sentence() const
{
    return QStringLiteral("\u201c%1\u201d holds %2 %3; only the first %4 were read.")
        .arg(path)
        .arg(held)
        .arg(items)
        .arg(kept);
}

Trimmed trimmed(const QByteArray& document)
{
    Scan scan(document, Mode::cut);
    scan.run();
    return {scan.keptText(), scan.cuts()};
}

} // namespace Json::Bounds
