#pragma once

#include "Intelligence/IntelligenceInlineMarkdown.h"

#include <QCache>
#include <QFont>
#include <QList>
#include <QStringList>

// The cells of one Markdown table, made ready for drawing: the rows are kept as written and a
// row's inline styling is read only when it is first drawn (a few hundred rows are remembered),
// while the column widths are measured once, from the characters alone for a plain cell. Each
// row has as many cells as there are headers (missing ones empty, extra ones dropped). A table
// of thousands of rows thus costs its measuring and what is in view.
class IntelligenceMarkdownTableModel
{
public:
    using Cell = QList<IntelligenceInlineRun>;

    IntelligenceMarkdownTableModel(const QStringList& headers, QList<QStringList> rows);

    int columnCount() const { return int(m_headers.size()); }
    int rowCount() const { return int(m_rows.size()); }
    const Cell& header(int column) const { return m_headers[column]; }
    // The row's cells, styled; read on first use.
    const QList<Cell>& row(int row) const;

    const QFont& headerFont() const { return m_headerFont; }
    const QFont& cellFont() const { return m_cellFont; }
    int columnWidth(int column) const { return m_columnWidths[column]; }
    int headerHeight() const { return m_headerHeight; }
    int rowHeight() const { return m_rowHeight; }

private:
    int widthOf(const QString& cell) const;
    static int widthOf(const Cell& cell, const QFont& base);

    QList<Cell> m_headers;
    QList<QStringList> m_rows;
    QFont m_headerFont;
    QFont m_cellFont;
    QList<int> m_columnWidths;
    int m_headerHeight = 0;
    int m_rowHeight = 0;
    qreal m_characterWidth = 0;
    mutable QCache<int, QList<Cell>> m_styledRows;
};
