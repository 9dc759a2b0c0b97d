#pragma once

#include <QLayout>
#include <QList>

// A grid whose columns adapt to the width: as many columns as fit at a minimum width (at least
// one), sharing the width equally, filled row by row in the order the items were added. Each
// row is as tall as its tallest item; hidden widgets take no cell.
class ConsoleAdaptiveGridLayout : public QLayout
{
public:
    ConsoleAdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing,
                              QWidget* parent = nullptr);
    ~ConsoleAdaptiveGridLayout() override;

    int minimumColumnWidth() const { return m_minimumColumnWidth; }
    // How many columns a content width holds.
    int columnCount(int width) const;

    // Never more columns than items, so a short list shares the whole width, and rows as even
    // as the items allow: six items where five columns fit make two rows of three, not five
    // and one. Off by default.
    void setBalancesRows(bool balances);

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
    // The columns the visible items take on a content width.
    int columnsFor(int width, qsizetype itemCount) const;
    // Lays the visible items out in `rect` and returns the height they take; only measures
    // when `apply` is false.
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> visibleItems() const;

    QList<QLayoutItem*> m_items;
    int m_minimumColumnWidth;
    int m_columnSpacing;
    int m_rowSpacing;
    bool m_balancesRows = false;
};
