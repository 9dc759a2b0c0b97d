/*
 * Measures a table once, at construction, and styles its body rows on demand. The constructor
 * parses every header, widens each column to its widest cell and fixes both row heights, so the
 * geometry is settled before anything is drawn. Body cells stay as source text until row() parses
 * them and keeps the result in a bounded cache.
 */
#include "Intelligence/Views/IntelligenceMarkdownTableModel.h"

#include "Design/ConsoleFont.h"
#include "Intelligence/Views/IntelligenceTextLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal tablePoints = 12.5;
// Rows whose styling is remembered; many screens' worth.
constexpr int rememberedRows = 600;

int ceilToInt(qreal value)
{
    return int(std::ceil(value));
}

// Whether a cell may hold inline Markdown; one that cannot is drawn as written.
bool mayBeStyled(const QString& cell)
{
    // A cell such as 2*3 passes and merely costs a parse. A character the parser acts on must be
    // listed here, or the column is measured from the raw text while row() still parses it.
    return std::any_of(cell.begin(), cell.end(), [](QChar c) {
        return c == u'*' || c == u'_' || c == u'`' || c == u'~' || c == u'[' || c == u'<' ||
               c == u'\\';
    });
}

} // namespace

IntelligenceMarkdownTableModel::IntelligenceMarkdownTableModel(const QStringList& headers,
                                                               QList<QStringList> rows)
    : m_rows(std::move(rows)), m_headerFont(ConsoleFont::system(tablePoints, QFont::DemiBold)),
      m_cellFont(ConsoleFont::monospaced(tablePoints)), m_styledRows(rememberedRows)
{
    m_characterWidth = QFontMetricsF(m_cellFont).horizontalAdvance(u'0');
    m_headers.reserve(headers.size());
    m_columnWidths.reserve(headers.size());
    for (const QString& header : headers) {
        m_headers.append(IntelligenceInlineMarkdown::parse(header));
        m_columnWidths.append(widthOf(m_headers.last(), m_headerFont));
    }
    // With 3 headers, a row of 5 cells widens columns 0 to 2 only, and a short row leaves the
    // remaining columns alone.
    for (const QStringList& row : std::as_const(m_rows))
        for (qsizetype c = 0; c < std::min(row.size(), headers.size()); ++c)
            m_columnWidths[c] = std::max(m_columnWidths[c], widthOf(row[c]));
    m_headerHeight = ceilToInt(QFontMetricsF(m_headerFont).height());
    m_rowHeight = ceilToInt(QFontMetricsF(m_cellFont).height());
}

int IntelligenceMarkdownTableModel::widthOf(const Cell& cell, const QFont& base)
{
    qreal width = 0;
    for (const IntelligenceInlineRun& run : cell)
        width += QFontMetricsF(IntelligenceTextLayout::styledFont(run, base))
                     .horizontalAdvance(run.text);
    return ceilToInt(width);
}

int IntelligenceMarkdownTableModel::widthOf(const QString& cell) const
{
    // A monospaced cell of plain Latin text is as wide as its characters; the metrics are asked
    // only for the others.
    if (mayBeStyled(cell))
        return widthOf(IntelligenceInlineMarkdown::parse(cell), m_cellFont);
    // At an advance of 7.5, a cell of 5 characters measures 37.5 and takes 38.
    if (std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.unicode() < 0x100; }))
        return ceilToInt(m_characterWidth * cell.size());
    return ceilToInt(QFontMetricsF(m_cellFont).horizontalAdvance(cell));
}

const QList<IntelligenceMarkdownTableModel::Cell>&
IntelligenceMarkdownTableModel::row(int row) const
{
    if (const QList<Cell>* styled = m_styledRows.object(row))
        return *styled;
    const QStringList& written = m_rows[row];
    auto* styled = new QList<Cell>;
    styled->reserve(m_headers.size());
    for (qsizetype c = 0; c < m_headers.size(); ++c)
        styled->append(c < written.size() ? IntelligenceInlineMarkdown::parse(written[c]) : Cell());
    // The cache owns the row from here and may delete it on a later insert, so a returned
    // reference must not be kept while other rows are asked for. Each insert costs 1, so the limit
    // counts rows.
    m_styledRows.insert(row, styled);
    return *styled;
}
