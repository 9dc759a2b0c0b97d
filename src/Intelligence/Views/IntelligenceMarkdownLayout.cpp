/*
 * Turns Markdown source into a flat list of entries and gives each a top and a height at one
 * width. The reading is adopted first, then setWidth() has to supply a positive width before
 * buildSome() lays entries out from front to back. Only entries below m_built have valid places. A
 * new width replaces text heights with estimates, counted in m_estimates, and measure() or
 * refineSome() makes them exact again. Text layouts, table models and the estimates all go by
 * entry index, so entries must not be inserted or reordered once adopted.
 */
#include "Intelligence/Views/IntelligenceMarkdownLayout.h"

#include "Design/ConsoleFont.h"
#include "Intelligence/IntelligenceInlineMarkdown.h"
#include "Intelligence/Views/IntelligenceMarkdownTable.h"
#include "Intelligence/Views/IntelligenceMarkdownTableModel.h"
#include "Intelligence/Views/IntelligenceTextLayout.h"
#include "Platform/OffThread.h"
#include "Platform/OutsideText.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

using Kind = IntelligenceMarkdownLayout::Kind;

// An answer this short is read at once: less than a millisecond, and its first frame shows it.
constexpr qsizetype readAtOnceCharacters = 16000;
constexpr int listSpacing = 6;
constexpr qreal paragraphLineSpacing = 4;
constexpr qreal itemLineSpacing = 3.5;
constexpr int markerSpacing = 9;
constexpr int dividerHeight = 7;
constexpr int codeInset = 12;
constexpr qreal codePoints = 12.5;
// The table's plate shows its hairline around the scrolling grid.
constexpr int tablePlateMargin = 1;
// Text layouts kept for entries drawn lately: several screens' worth.
constexpr qsizetype keptTextLayouts = 256;

qreal lineSpacingOf(Kind kind)
{
    switch (kind) {
    case Kind::paragraph:
        return paragraphLineSpacing;
    case Kind::listItem:
        return itemLineSpacing;
    default:
        return 0;
    }
}

// This space goes above the heading only: textOffset() moves the text down by it and fixedHeight()
// counts it once.
int headingPadding(int level)
{
    return level <= 2 ? 6 : 3;
}

} // namespace

IntelligenceMarkdownLayout::IntelligenceMarkdownLayout(const QString& source, QObject* parent)
    : QObject(parent)
{
    // A short source is adopted before the constructor returns and readingArrived is not emitted
    // for it, so an owner checks isRead() as well as connecting to the signal.
    if (source.size() <= readAtOnceCharacters) {
        adopt(IntelligenceMarkdown::read(source));
        return;
    }
    // A long answer is read on a worker; the window keeps answering meanwhile.
    connect(&m_reader, &QFutureWatcherBase::finished, this, [this] {
        // Adopted before the signal goes out, so receivers already find isRead() true and the
        // entries in place.
        adopt(m_reader.result());
        emit readingArrived();
    });
    // Set after the connection is made, so an early finish is not missed. The lambda holds its own
    // copy of the source, because the worker may still run when the caller's string is gone.
    m_reader.setFuture(OffThread::run([source] { return IntelligenceMarkdown::read(source); }));
}

IntelligenceMarkdownLayout::~IntelligenceMarkdownLayout() = default;

// Appends to m_entries without clearing it, so it is meant to run once for each layout.
void IntelligenceMarkdownLayout::adopt(IntelligenceMarkdownReading reading)
{
    m_reading = std::move(reading);
    for (qsizetype b = 0; b < m_reading.blocks.size(); ++b) {
        const IntelligenceMarkdownBlock& block = m_reading.blocks[b];
        Entry entry;
        entry.block = int(b);
        switch (block.kind) {
        case IntelligenceMarkdownBlock::Kind::heading:
            entry.kind = Kind::heading;
            break;
        case IntelligenceMarkdownBlock::Kind::paragraph:
            entry.kind = Kind::paragraph;
            break;
        // A list becomes one entry per item, so long lists can be built in slices too. Three items
        // in block 4 give three entries with block 4 and items 0, 1 and 2; an empty list gives
        // none. The continue skips the shared append below.
        case IntelligenceMarkdownBlock::Kind::bulletList:
            entry.kind = Kind::listItem;
            for (qsizetype i = 0; i < block.items.size(); ++i) {
                entry.item = int(i);
                m_entries.append(entry);
            }
            continue;
        case IntelligenceMarkdownBlock::Kind::table:
            entry.kind = Kind::table;
            break;
        case IntelligenceMarkdownBlock::Kind::code:
            entry.kind = Kind::code;
            break;
        case IntelligenceMarkdownBlock::Kind::divider:
            entry.kind = Kind::divider;
            break;
        }
        m_entries.append(entry);
    }
    m_read = true;
}

int IntelligenceMarkdownLayout::gapBefore(int index) const
{
    if (index == 0)
        return 0;
    const Entry& previous = m_entries[index - 1];
    const Entry& entry = m_entries[index];
    // The block is compared as well as the kind, because two lists in a row are separate blocks
    // and get the full 11 points between them, not 6.
    const bool sameList = previous.kind == Kind::listItem && entry.kind == Kind::listItem &&
                          previous.block == entry.block;
    return sameList ? listSpacing : blockSpacing;
}

// Each top is derived from the entry before it, so a changed height means placing everything after
// it again, and the entries before index must already be right. Heights of 20 and 30 with a gap of
// 11 give tops 0 and 31.
void IntelligenceMarkdownLayout::placeFrom(int index)
{
    for (int i = std::max(0, index); i < m_built; ++i) {
        Entry& entry = m_entries[i];
        entry.top = i == 0 ? 0 : m_entries[i - 1].top + m_entries[i - 1].height + gapBefore(i);
    }
}

int IntelligenceMarkdownLayout::height() const
{
    if (m_built == 0)
        return 0;
    const Entry& last = m_entries[m_built - 1];
    return last.top + last.height;
}

int IntelligenceMarkdownLayout::estimatedHeight(int width) const
{
    // At another width the total is added up from estimates without touching any entry, so asking
    // does not disturb what is laid out.
    if (width == m_width)
        return height();
    int total = 0;
    for (int i = 0; i < m_built; ++i)
        total += gapBefore(i) + estimate(m_entries[i], width);
    return total;
}

// A binary search, which works because bottoms only grow down the list. A y in the gap after an
// entry gives the next one. Below everything the result is m_built, which is not a built entry, so
// check it before indexing.
int IntelligenceMarkdownLayout::entryAt(int y) const
{
    const auto found =
        std::partition_point(m_entries.begin(), m_entries.begin() + m_built,
                             [y](const Entry& entry) { return entry.top + entry.height <= y; });
    return int(found - m_entries.begin());
}

// All items of a list share the widest marker's column, so their texts line up. It is rounded up
// because textOffset() cuts it to an int, and it does not depend on the width, so it stays cached
// through resizes.
qreal IntelligenceMarkdownLayout::markerColumn(int block) const
{
    if (const auto found = m_markerColumns.constFind(block); found != m_markerColumns.constEnd())
        return *found;
    const QFontMetricsF metrics(ConsoleFont::body());
    qreal widest = 0;
    for (const IntelligenceMarkdownListItem& item : m_reading.blocks[block].items)
        widest = std::max(widest, metrics.horizontalAdvance(item.marker));
    widest = std::ceil(widest);
    m_markerColumns.insert(block, widest);
    return widest;
}

QPoint IntelligenceMarkdownLayout::textOffset(int index) const
{
    const Entry& entry = m_entries[index];
    switch (entry.kind) {
    case Kind::heading:
        return QPoint(0, headingPadding(blockOf(index).level));
    case Kind::listItem:
        return QPoint(int(markerColumn(entry.block)) + markerSpacing, 0);
    case Kind::code:
        return QPoint(codeInset, codeInset);
    default:
        return QPoint(0, 0);
    }
}

qreal IntelligenceMarkdownLayout::textWidth(int index) const
{
    const int width = m_width;
    switch (m_entries[index].kind) {
    case Kind::listItem:
        return width - textOffset(index).x();
    case Kind::code:
        return width - 2 * codeInset;
    default:
        return width;
    }
}

int IntelligenceMarkdownLayout::fixedHeight(int index) const
{
    switch (m_entries[index].kind) {
    case Kind::heading:
        return headingPadding(blockOf(index).level);
    case Kind::code:
        return 2 * codeInset;
    case Kind::divider:
        return dividerHeight;
    default:
        return 0;
    }
}

QString IntelligenceMarkdownLayout::marker(int index) const
{
    const Entry& entry = m_entries[index];
    return entry.kind == Kind::listItem ? blockOf(index).items[entry.item].marker : QString();
}

std::shared_ptr<const IntelligenceMarkdownTableModel>
IntelligenceMarkdownLayout::tableModel(int index)
{
    if (m_entries[index].kind != Kind::table)
        return nullptr;
    // The lookup inserts a null pointer on first use, which the next step fills. Cells do not
    // depend on the answer's width, so the model survives setWidth().
    auto& model = m_tables[index];
    if (!model)
        model = std::make_shared<IntelligenceMarkdownTableModel>(blockOf(index).headers,
                                                                 blockOf(index).rows);
    return model;
}

int IntelligenceMarkdownLayout::tableHeight(int index)
{
    const QSize grid = IntelligenceMarkdownTable::sizeFor(*tableModel(index));
    // In an answer 400 wide the plate leaves 398 for the grid, so a grid of 399 scrolls and needs
    // room for the bar.
    const bool scrolls = grid.width() > m_width - 2 * tablePlateMargin;
    return 2 * tablePlateMargin + grid.height() + (scrolls ? m_scrollBarExtent : 0);
}

// The entry must be an element of m_entries, not a copy, since its index is worked out from its
// address. Tables, dividers and text not measured yet keep the height they have.
int IntelligenceMarkdownLayout::estimate(const Entry& entry, int width) const
{
    if (!holdsText(entry.kind) || entry.measuredWidth <= 0)
        return entry.height;
    // As many lines as the text needs at the width it was measured at, spread over the new
    // width; the line height stays.
    const int index = int(&entry - m_entries.data());
    const int fixed = fixedHeight(index);
    const qreal spacing = lineSpacingOf(entry.kind);
    const qreal perLine = (entry.measuredHeight - fixed + spacing) / std::max(1, entry.lines);
    // Insets and marker columns are the same at both widths, so the text width changes by the
    // plain difference. The floor of 1 keeps the division valid when a narrow answer leaves
    // nothing between the insets.
    const qreal newWidth = std::max<qreal>(1, textWidth(index) + width - m_width);
    const int lines = std::max(1, int(std::lround(entry.lines * entry.measuredWidth / newWidth)));
    return fixed + int(std::ceil(lines * perLine - spacing));
}

void IntelligenceMarkdownLayout::setWidth(int width)
{
    if (width == m_width || width <= 0)
        return;
    // Estimates first, each from the entry's own lines at the old width.
    QList<int> heights(m_built);
    for (int i = 0; i < m_built; ++i)
        heights[i] = estimate(m_entries[i], width);
    // Changed only after the loop above, because estimate() takes m_width as the old width; from
    // here textWidth() answers for the new one.
    m_width = width;
    m_estimates = 0;
    for (int i = 0; i < m_built; ++i) {
        Entry& entry = m_entries[i];
        // A table's height is plain arithmetic, so it is exact at once. A divider matches neither
        // branch and keeps its height.
        if (entry.kind == Kind::table) {
            entry.height = tableHeight(i);
            entry.exact = true;
        } else if (holdsText(entry.kind)) {
            // Exact equality works here because both sides come from textWidth(), which gives the
            // same value for the same width.
            entry.exact = entry.measuredWidth == textWidth(i);
            entry.height = entry.exact ? entry.measuredHeight : heights[i];
            m_estimates += entry.exact ? 0 : 1;
        }
    }
    placeFrom(0);
}

bool IntelligenceMarkdownLayout::measure(int index)
{
    const bool changed = measureOnly(index);
    if (changed)
        placeFrom(index);
    return changed;
}

bool IntelligenceMarkdownLayout::measureOnly(int index)
{
    const int before = m_entries[index].height;
    // The reference stays valid throughout, since neither tableHeight() nor textLayout() adds
    // entries.
    Entry& entry = m_entries[index];
    if (entry.kind == Kind::table) {
        entry.height = tableHeight(index);
    } else if (entry.kind == Kind::divider) {
        entry.height = dividerHeight;
    } else {
        const IntelligenceTextLayout* text = textLayout(index);
        entry.height = fixedHeight(index) + int(std::ceil(text->height()));
        entry.lines = text->lineCount();
        entry.measuredHeight = entry.height;
        entry.measuredWidth = textWidth(index);
    }
    // Only a built entry was counted as an estimate. Without the index check, an entry measured
    // for the first time by buildSome() would push the count below zero.
    if (!entry.exact && index < m_built && holdsText(entry.kind))
        --m_estimates;
    entry.exact = true;
    return entry.height != before;
}

bool IntelligenceMarkdownLayout::buildSome(const QElapsedTimer& clock, qint64 milliseconds,
                                           int untilHeight)
{
    // False here means not ready rather than finished; isComplete() tells the two apart.
    if (!m_read || m_width <= 0)
        return false;
    const int first = m_built;
    // The first entry is built even when the time is already spent, so repeated calls always get
    // further.
    while (m_built < entryCount() &&
           (m_built == first || (clock.elapsed() < milliseconds && height() < untilHeight))) {
        m_entries[m_built].exact = false; // not built yet: no estimate to count
        // Measured while its index still equals m_built, so it is not taken for a counted
        // estimate, and placed only after the increment, because placeFrom() stops at m_built.
        measureOnly(m_built);
        ++m_built;
        placeFrom(m_built - 1);
    }
    return m_built > first;
}

int IntelligenceMarkdownLayout::refineSome(const QElapsedTimer& clock, qint64 milliseconds,
                                           int anchor)
{
    int shift = 0;
    int firstChanged = -1;
    for (int i = 0; i < m_built && m_estimates > 0 && clock.elapsed() < milliseconds; ++i) {
        if (m_entries[i].exact)
            continue;
        const int before = m_entries[i].height;
        // Tops are left alone during the loop, so each entry is judged in the same coordinates as
        // anchor. With anchor 500, an entry at 300 that grows from 100 to 120 adds 20 to the
        // shift; one that crosses the anchor adds nothing.
        const bool above = m_entries[i].top + before <= anchor;
        if (measureOnly(i)) {
            if (above)
                shift += m_entries[i].height - before;
            if (firstChanged < 0)
                firstChanged = i;
        }
    }
    // One pass from the first change replaces placing the rest again after each entry.
    if (firstChanged >= 0)
        placeFrom(firstChanged);
    return shift;
}

// The cache owns the result and may drop it when other entries are asked for, so use the pointer
// at once and do not store it.
IntelligenceTextLayout* IntelligenceMarkdownLayout::textLayout(int index)
{
    const Entry& entry = m_entries[index];
    if (!holdsText(entry.kind))
        return nullptr;
    // Marked before the cache is searched, so the entry now asked for has the highest count and
    // cannot be the one evicted below. A counter, unlike a clock, gives no ties.
    m_textUse.insert(index, ++m_uses);
    if (const auto found = m_texts.constFind(index); found != m_texts.constEnd()) {
        (*found)->layOut(textWidth(index));
        return found->get();
    }
    const IntelligenceMarkdownBlock& block = blockOf(index);
    std::shared_ptr<IntelligenceTextLayout> text;
    switch (entry.kind) {
    case Kind::heading:
        text = std::make_shared<IntelligenceTextLayout>(
            IntelligenceInlineMarkdown::parse(block.text),
            ConsoleFont::system(IntelligenceMarkdown::headingPointSize(block.level),
                                QFont::DemiBold));
        break;
    case Kind::listItem:
        text = std::make_shared<IntelligenceTextLayout>(
            IntelligenceInlineMarkdown::parse(block.items[entry.item].text), ConsoleFont::body(),
            itemLineSpacing);
        break;
    case Kind::code: {
        // The lines as written, tabs kept: never Markdown, and shown as plain text.
        IntelligenceInlineRun run;
        run.text = OutsideText::document(block.text);
        text = std::make_shared<IntelligenceTextLayout>(QList<IntelligenceInlineRun>{run},
                                                        ConsoleFont::monospaced(codePoints));
        break;
    }
    default:
        text =
            std::make_shared<IntelligenceTextLayout>(IntelligenceInlineMarkdown::parse(block.text),
                                                     ConsoleFont::body(), paragraphLineSpacing);
        break;
    }
    // Both hashes lose the same key, which keeps them in step. The search compares use counts, as
    // a QHash iterator yields values.
    if (m_texts.size() >= keptTextLayouts) {
        // The layout asked for longest ago goes.
        const auto oldest = std::min_element(m_textUse.begin(), m_textUse.end());
        m_texts.remove(oldest.key());
        m_textUse.erase(oldest);
    }
    m_texts.insert(index, text);
    text->layOut(textWidth(index));
    return text.get();
}
