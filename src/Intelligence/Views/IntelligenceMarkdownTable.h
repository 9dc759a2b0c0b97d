#pragma once

#include "Intelligence/IntelligenceInlineMarkdown.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class IntelligenceMarkdownTableModel;

// A Markdown table drawn as one widget: a semibold header row in secondary ink over a hairline,
// then one line per body row in the monospaced font, 20 points between columns and 9 between
// rows, 12 points in from its edges. Each row shows as many cells as there are headers (missing
// ones empty, extra ones dropped), styled inline; web links in cells open on a click. Only the
// rows in view are painted and styled (IntelligenceMarkdownTableModel), so a table of thousands
// of rows costs what its visible part costs.
// Rows are selected with the mouse (Ctrl+A selects all) and copied as tab-separated lines under
// the header line.
class IntelligenceMarkdownTable : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceMarkdownTable(std::shared_ptr<const IntelligenceMarkdownTableModel> model,
                                       QWidget* parent = nullptr);

    // The size of the whole grid drawn from this model.
    static QSize sizeFor(const IntelligenceMarkdownTableModel& model);

    int columnCount() const;
    int rowCount() const;
    // The text shown in a header or a body cell, without its styling.
    QString headerText(int column) const;
    QString cellText(int row, int column) const;
    // Where a body row is drawn, in widget coordinates.
    QRect rowRect(int row) const;
    // The first character of a cell's link, in widget coordinates; null when it has none.
    QPoint linkPosition(int row, int column) const;

    // The selected body rows as tab-separated lines under the header line; empty without a
    // selection.
    QString selectedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void linkActivated(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    using Cell = QList<IntelligenceInlineRun>;

    int columnLeft(int column) const;
    int rowTop(int row) const;
    static int rowTop(const IntelligenceMarkdownTableModel& model, int row);
    // The body row under a point, clamped to the table; -1 above the first one.
    int rowAt(int y) const;
    int columnAt(int x) const;
    QString linkAt(const QPoint& point) const;
    void paintCell(QPainter& painter, const Cell& cell, const QFont& font, const QRectF& box) const;

    std::shared_ptr<const IntelligenceMarkdownTableModel> m_model;
    QSize m_size;

    int m_selectionAnchor = -1;
    int m_selectionEnd = -1;
    QString m_pressedLink;
};
