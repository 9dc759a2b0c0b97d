#include "Design/ConsoleWrappingRowLayout.h"

#include <QWidget>

#include <algorithm>

namespace {

// The width an item takes in a row `available` wide: its size hint, or the whole row when the
// hint is wider, never below its minimum.
int itemWidth(const QLayoutItem* item, int available)
{
    return std::max(item->minimumSize().width(), std::min(item->sizeHint().width(), available));
}

int itemHeight(const QLayoutItem* item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

QList<QLayoutItem*> visibleItems(const QList<QLayoutItem*>& items)
{
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : items)
        if (!item->isEmpty())
            visible.append(item);
    return visible;
}

// The width of items side by side: their widths and the spacing between them. An item given no
// width (a shrinking item at a minimum of nothing) takes no spacing either.
int spacedWidth(const QList<int>& widths, int spacing)
{
    int total = 0;
    int shown = 0;
    for (const int width : widths) {
        total += width;
        shown += width > 0 ? 1 : 0;
    }
    return total + spacing * std::max(0, shown - 1);
}

// Splits items into runs that fit side by side on the width, in order; every run holds at
// least one item.
QList<QList<QLayoutItem*>> runs(const QList<QLayoutItem*>& items, int width, int spacing)
{
    QList<QList<QLayoutItem*>> split;
    int used = 0;
    for (QLayoutItem* item : items) {
        const int span = itemWidth(item, width);
        if (split.isEmpty() || used + spacing + span > width) {
            split.append(QList<QLayoutItem*>());
            used = -spacing;
        }
        split.last().append(item);
        used += spacing + span;
    }
    return split;
}

} // namespace

// One row of items: some from the left edge, some against the right edge.
struct ConsoleWrappingRowLayout::Row
{
    QList<QLayoutItem*> left;
    QList<QLayoutItem*> right;
};

ConsoleWrappingRowLayout::ConsoleWrappingRowLayout(int spacing, int minimumGap, QWidget* parent)
    : QLayout(parent), m_minimumGap(std::max(0, minimumGap))
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(std::max(0, spacing));
}

ConsoleWrappingRowLayout::~ConsoleWrappingRowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ConsoleWrappingRowLayout::addTrailingWidget(QWidget* widget)
{
    addChildWidget(widget);
    m_trailing.append(new QWidgetItem(widget));
    invalidate();
}

void ConsoleWrappingRowLayout::addShrinkingWidget(QWidget* widget)
{
    addWidget(widget);
    m_shrinking.append(m_leading.last());
}

void ConsoleWrappingRowLayout::addShrinkingTrailingWidget(QWidget* widget)
{
    addTrailingWidget(widget);
    m_shrinking.append(m_trailing.last());
}

void ConsoleWrappingRowLayout::addItem(QLayoutItem* item)
{
    m_leading.append(item);
    invalidate();
}

int ConsoleWrappingRowLayout::count() const
{
    return int(m_leading.size() + m_trailing.size());
}

QLayoutItem* ConsoleWrappingRowLayout::itemAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return index < m_leading.size() ? m_leading.at(index) : m_trailing.at(index - m_leading.size());
}

QLayoutItem* ConsoleWrappingRowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = index < m_leading.size() ? m_leading.takeAt(index)
                                                 : m_trailing.takeAt(index - m_leading.size());
    m_shrinking.removeAll(item);
    invalidate();
    return item;
}

Qt::Orientations ConsoleWrappingRowLayout::expandingDirections() const
{
    // The gap between the groups takes whatever width is left.
    return Qt::Horizontal;
}

bool ConsoleWrappingRowLayout::hasHeightForWidth() const
{
    return true;
}

int ConsoleWrappingRowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int contentWidth = width - margins.left() - margins.right();
    return blockHeight(rows(contentWidth), contentWidth) + margins.top() + margins.bottom();
}

QSize ConsoleWrappingRowLayout::sizeHint() const
{
    // Both groups side by side on one row.
    const QList<QLayoutItem*> leading = visibleItems(m_leading);
    const QList<QLayoutItem*> trailing = visibleItems(m_trailing);
    int width = rowWidth(leading, QLAYOUTSIZE_MAX) + rowWidth(trailing, QLAYOUTSIZE_MAX);
    if (!leading.isEmpty() && !trailing.isEmpty())
        width += m_minimumGap;
    const QMargins margins = contentsMargins();
    width += margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize ConsoleWrappingRowLayout::minimumSize() const
{
    // Every item on a row of its own; the true height follows the width (heightForWidth).
    QSize widest(0, 0);
    for (const QLayoutItem* item : visibleItems(m_leading + m_trailing))
        widest = widest.expandedTo(
            {itemSpan(item, QLAYOUTSIZE_MAX, true), item->minimumSize().height()});
    return widest.grownBy(contentsMargins());
}

void ConsoleWrappingRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect content = rect.marginsRemoved(contentsMargins());
    const int width = content.width();
    const QList<Row> placed = rows(width);
    // A taller rectangle centres the rows, as a box layout centres a single row.
    int top = content.top() + std::max(0, (content.height() - blockHeight(placed, width)) / 2);
    for (const Row& row : placed) {
        const int height = rowHeight(row, width);
        int left = content.left();
        const auto place = [&](QLayoutItem* item, int span) {
            const int itemTall = std::min(itemHeight(item, span), height);
            item->setGeometry(QRect(left, top + (height - itemTall) / 2, span, itemTall));
            left += span + spacing();
        };
        for (QLayoutItem* item : row.left)
            place(item, itemWidth(item, width));
        const int leftEnd = left - (row.left.isEmpty() ? 0 : spacing());
        const int room = content.left() + width - leftEnd - (row.left.isEmpty() ? 0 : m_minimumGap);
        const QList<int> widths = fittedWidths(row.right, width, room);
        left = content.left() + width - spacedWidth(widths, spacing());
        for (qsizetype i = 0; i < row.right.size(); ++i) {
            place(row.right[i], widths[i]);
            if (widths[i] == 0)
                left -= spacing(); // nothing shown there, and no spacing after it
        }
        top += height + spacing();
    }
}

QList<ConsoleWrappingRowLayout::Row> ConsoleWrappingRowLayout::rows(int width) const
{
    const QList<QLayoutItem*> leading = visibleItems(m_leading);
    const QList<QLayoutItem*> trailing = visibleItems(m_trailing);
    QList<int> tightestWidths;
    for (const QLayoutItem* item : trailing)
        tightestWidths.append(itemSpan(item, width, true));
    const int tightest = spacedWidth(tightestWidths, spacing());
    if (!leading.isEmpty() && !trailing.isEmpty() &&
        rowWidth(leading, width) + m_minimumGap + tightest <= width)
        return {Row{leading, trailing}};

    // Each group on rows of its own.
    QList<Row> placed;
    for (const QList<QLayoutItem*>& run : runs(leading, width, spacing()))
        placed.append(Row{run, {}});
    for (const QList<QLayoutItem*>& run : runs(trailing, width, spacing()))
        placed.append(Row{{}, run});
    return placed;
}

int ConsoleWrappingRowLayout::rowWidth(const QList<QLayoutItem*>& items, int width) const
{
    if (items.isEmpty())
        return 0;
    int total = spacing() * int(items.size() - 1);
    for (const QLayoutItem* item : items)
        total += itemWidth(item, width);
    return total;
}

int ConsoleWrappingRowLayout::itemSpan(const QLayoutItem* item, int width, bool tightest) const
{
    if (tightest && m_shrinking.contains(item))
        return std::min(item->minimumSize().width(), width);
    return itemWidth(item, width);
}

QList<int> ConsoleWrappingRowLayout::fittedWidths(const QList<QLayoutItem*>& items, int width,
                                                  int room) const
{
    QList<int> widths;
    for (const QLayoutItem* item : items)
        widths.append(itemWidth(item, width));
    // Every shrinking item gives up the same width until it reaches its minimum.
    for (int excess = spacedWidth(widths, spacing()) - room; excess > 0;
         excess = spacedWidth(widths, spacing()) - room) {
        int giving = 0;
        for (qsizetype i = 0; i < items.size(); ++i)
            giving += widths[i] > itemSpan(items[i], width, true) ? 1 : 0;
        if (giving == 0)
            break;
        const int share = (excess + giving - 1) / giving;
        for (qsizetype i = 0; i < items.size() && excess > 0; ++i) {
            const int less = std::min({share, excess, widths[i] - itemSpan(items[i], width, true)});
            widths[i] -= less;
            excess -= less;
        }
    }
    return widths;
}

int ConsoleWrappingRowLayout::rowHeight(const Row& row, int width) const
{
    int height = 0;
    for (const QLayoutItem* item : row.left + row.right)
        height = std::max(height, itemHeight(item, itemWidth(item, width)));
    return height;
}

int ConsoleWrappingRowLayout::blockHeight(const QList<Row>& rows, int width) const
{
    if (rows.isEmpty())
        return 0;
    int height = spacing() * int(rows.size() - 1);
    for (const Row& row : rows)
        height += rowHeight(row, width);
    return height;
}
