#pragma once

#include <QLayout>
#include <QList>

// A row of two groups: the leading group from the left edge, the trailing group against the
// right edge, at least `minimumGap` apart, every item at its size hint and centred in its row.
// When the width cannot hold both groups, the trailing group takes a row of its own below the
// leading one, still against the right edge; a group wider than the width wraps item by item.
// Rows are as tall as their tallest item and `spacing` apart; hidden widgets take no room.
class ConsoleWrappingRowLayout : public QLayout
{
public:
    ConsoleWrappingRowLayout(int spacing, int minimumGap, QWidget* parent = nullptr);
    ~ConsoleWrappingRowLayout() override;

    // addWidget() appends to the leading group; this appends to the trailing group.
    void addTrailingWidget(QWidget* widget);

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
    int rowHeight(const Row& row, int width) const;
    // The height of the rows stacked `spacing` apart.
    int blockHeight(const QList<Row>& rows, int width) const;

    QList<QLayoutItem*> m_leading;
    QList<QLayoutItem*> m_trailing;
    int m_minimumGap;
};
