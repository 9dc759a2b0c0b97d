#pragma once

#include <QLayout>
#include <QList>

// A row of two groups: the leading group from the left edge, the trailing group against the
// right edge, at least `minimumGap` apart, every item at its size hint and centred in its row.
// When the width cannot hold both groups, the trailing group takes a row of its own below the
// leading one, still against the right edge; a group wider than the width wraps item by item.
// Rows are as tall as their tallest item and `spacing` apart; hidden widgets take no room.
// A shrinking trailing item (text that elides) first gives up width down to its minimum, so the
// groups share one row as long as they fit with it at that minimum. A shrinking leading item
// (a strip whose titles elide) asks no more than its minimum of the row's width either.
class ConsoleWrappingRowLayout : public QLayout
{
public:
    ConsoleWrappingRowLayout(int spacing, int minimumGap, QWidget* parent = nullptr);
    ~ConsoleWrappingRowLayout() override;

    // addWidget() and addShrinkingWidget() append to the leading group; the others to the
    // trailing group.
    void addShrinkingWidget(QWidget* widget);
    void addTrailingWidget(QWidget* widget);
    void addShrinkingTrailingWidget(QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Row;

    // How the visible items fall into rows on a content width.
    QList<Row> rows(int width) const;
    // The width of items side by side on a content width, with the spacing between them.
    int rowWidth(const QList<QLayoutItem*>& items, int width) const;
    // The items' widths when they must share `room`: shrinking items give up width evenly,
    // each down to its minimum; the others keep theirs.
    QList<int> fittedWidths(const QList<QLayoutItem*>& items, int width, int room) const;
    int itemSpan(const QLayoutItem* item, int width, bool tightest) const;
    int rowHeight(const Row& row, int width) const;
    // The height of the rows stacked `spacing` apart.
    int blockHeight(const QList<Row>& rows, int width) const;

    QList<QLayoutItem*> m_leading;
    QList<QLayoutItem*> m_trailing;
    QList<const QLayoutItem*> m_shrinking;
    int m_minimumGap;
};
