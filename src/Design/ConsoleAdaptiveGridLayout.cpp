/*
 * Places items in equal-width columns whose number follows the width at hand. Measuring and
 * placing share one routine, arrange(), so the height reported for a width is the height the rows
 * take when placed at that width. Empty items are filtered out afresh on each pass, and a change
 * to the list or to the balancing mode calls invalidate(), so that sizes Qt has cached are asked
 * for again.
 */
#include "Design/ConsoleAdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

// The clamps keep the divisor in columnCount() at one or more.
ConsoleAdaptiveGridLayout::ConsoleAdaptiveGridLayout(int minimumColumnWidth, int columnSpacing,
                                                     int rowSpacing, QWidget* parent)
    : QLayout(parent), m_minimumColumnWidth(std::max(1, minimumColumnWidth)),
      m_columnSpacing(std::max(0, columnSpacing)), m_rowSpacing(std::max(0, rowSpacing))
{
    setContentsMargins(0, 0, 0, 0);
}

ConsoleAdaptiveGridLayout::~ConsoleAdaptiveGridLayout()
{
    // The layout owns its items, though not the widgets they hold. takeAt(0) returns null once the
    // list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

int ConsoleAdaptiveGridLayout::columnCount(int width) const
{
    // Columns need one gap fewer than their number, so one gap is added to the width before
    // dividing: with a minimum of 200 and a gap of 10, a width of 620 gives 630 / 210 = 3 columns,
    // while 619 gives 2.
    return std::max(1, (width + m_columnSpacing) / (m_minimumColumnWidth + m_columnSpacing));
}

void ConsoleAdaptiveGridLayout::setBalancesRows(bool balances)
{
    if (balances == m_balancesRows)
        return;
    m_balancesRows = balances;
    invalidate();
}

int ConsoleAdaptiveGridLayout::columnsFor(int width, qsizetype itemCount) const
{
    const int fitting = columnCount(width);
    // With no items, rows would be 0 and the last division would divide by it.
    if (!m_balancesRows || itemCount == 0)
        return fitting;
    // Both divisions round up. Five items where four fit need (5 + 3) / 4 = 2 rows, then (5 + 1) /
    // 2 = 3 columns: a row of three and one of two.
    const qsizetype rows = (itemCount + fitting - 1) / fitting;
    return int((itemCount + rows - 1) / rows);
}

void ConsoleAdaptiveGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int ConsoleAdaptiveGridLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* ConsoleAdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* ConsoleAdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations ConsoleAdaptiveGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool ConsoleAdaptiveGridLayout::hasHeightForWidth() const
{
    return true;
}

int ConsoleAdaptiveGridLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // The zero height is harmless, as arrange() reads only the left, top and width of its
    // rectangle.
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() +
           margins.bottom();
}

QSize ConsoleAdaptiveGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = m_minimumColumnWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize ConsoleAdaptiveGridLayout::minimumSize() const
{
    // One column wide; the height follows the width through heightForWidth. A one-column
    // height as the minimum would make a scroll area that holds a wide grid scroll on into
    // blank space.
    int tallest = 0;
    for (const QLayoutItem* item : visibleItems())
        tallest = std::max(tallest, item->minimumSize().height());
    const QMargins margins = contentsMargins();
    return {m_minimumColumnWidth + margins.left() + margins.right(),
            tallest + margins.top() + margins.bottom()};
}

void ConsoleAdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

QList<QLayoutItem*> ConsoleAdaptiveGridLayout::visibleItems() const
{
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            visible.append(item);
    return visible;
}

int ConsoleAdaptiveGridLayout::arrange(const QRect& rect, bool apply) const
{
    const QList<QLayoutItem*> items = visibleItems();
    if (items.isEmpty())
        return 0;
    const int columns = columnsFor(rect.width(), items.size());
    // Rounding down can leave up to columns - 1 pixels free at the right edge.
    const int columnWidth = std::max(1, (rect.width() - (columns - 1) * m_columnSpacing) / columns);
    int top = rect.top();
    for (qsizetype rowStart = 0; rowStart < items.size(); rowStart += columns) {
        const qsizetype rowEnd = std::min<qsizetype>(rowStart + columns, items.size());
        int rowHeight = 0;
        for (qsizetype index = rowStart; index < rowEnd; ++index) {
            const QLayoutItem* item = items.at(index);
            const int height = item->hasHeightForWidth() ? item->heightForWidth(columnWidth)
                                                         : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        if (apply) {
            for (qsizetype index = rowStart; index < rowEnd; ++index) {
                const int column = int(index - rowStart);
                items.at(index)->setGeometry(
                    QRect(rect.left() + column * (columnWidth + m_columnSpacing), top, columnWidth,
                          rowHeight));
            }
        }
        top += rowHeight + m_rowSpacing;
    }
    // Each row adds a gap after itself, so the last one is taken off again.
    return top - m_rowSpacing - rect.top();
}
