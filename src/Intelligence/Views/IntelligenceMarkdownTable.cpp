#include "Intelligence/Views/IntelligenceMarkdownTable.h"

#include "Design/ConsoleClipboard.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTheme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int inset = 12;
constexpr int columnSpacing = 20;
constexpr int rowSpacing = 9;
constexpr qreal tablePoints = 12.5;
constexpr qreal selectionOpacity = 0.35;

int ceilToInt(qreal value)
{
    return int(std::ceil(value));
}

} // namespace

IntelligenceMarkdownTable::IntelligenceMarkdownTable(const QStringList& headers,
                                                     const QList<QStringList>& rows,
                                                     QWidget* parent)
    : QWidget(parent), m_headerFont(ConsoleFont::system(tablePoints, QFont::DemiBold)),
      m_cellFont(ConsoleFont::monospaced(tablePoints))
{
    setObjectName(QStringLiteral("markdownTableGrid"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Table of %1 rows").arg(rows.size()));
    m_headers.reserve(headers.size());
    for (const QString& header : headers)
        m_headers.append(IntelligenceInlineMarkdown::parse(header));
    m_rows.reserve(rows.size());
    for (const QStringList& row : rows) {
        QList<Cell> cells;
        cells.reserve(headers.size());
        for (qsizetype c = 0; c < headers.size(); ++c)
            cells.append(c < row.size() ? IntelligenceInlineMarkdown::parse(row[c]) : Cell());
        m_rows.append(std::move(cells));
    }
    measure();
}

QString IntelligenceMarkdownTable::headerText(int column) const
{
    return IntelligenceInlineMarkdown::plainText(m_headers.value(column));
}

QString IntelligenceMarkdownTable::cellText(int row, int column) const
{
    return IntelligenceInlineMarkdown::plainText(m_rows.value(row).value(column));
}

QFont IntelligenceMarkdownTable::runFont(const IntelligenceInlineRun& run, const QFont& base) const
{
    QFont font = base;
    if (run.code)
        font.setFamilies({ConsoleFont::monospacedFamily()});
    if (run.strong)
        font.setWeight(QFont::Bold);
    font.setItalic(run.emphasis);
    font.setStrikeOut(run.strikethrough);
    return font;
}

void IntelligenceMarkdownTable::measure()
{
    const auto widthOf = [this](const Cell& cell, const QFont& base) {
        qreal width = 0;
        for (const IntelligenceInlineRun& run : cell)
            width += QFontMetricsF(runFont(run, base)).horizontalAdvance(run.text);
        return ceilToInt(width);
    };
    m_columnWidths.fill(0, m_headers.size());
    for (qsizetype c = 0; c < m_headers.size(); ++c)
        m_columnWidths[c] = widthOf(m_headers[c], m_headerFont);
    // A monospaced cell without styling is as wide as its characters; the metrics are asked only
    // for styled ones.
    const qreal characterWidth = QFontMetricsF(m_cellFont).horizontalAdvance(u'0');
    for (const QList<Cell>& row : std::as_const(m_rows))
        for (qsizetype c = 0; c < row.size(); ++c) {
            const Cell& cell = row[c];
            const bool plain = cell.size() == 1 && !cell.first().strong && !cell.first().emphasis &&
                               !cell.first().link &&
                               std::all_of(cell.first().text.begin(), cell.first().text.end(),
                                           [](QChar ch) { return ch.unicode() < 0x100; });
            const int width = cell.isEmpty() ? 0
                              : plain        ? ceilToInt(characterWidth * cell.first().text.size())
                                             : widthOf(cell, m_cellFont);
            m_columnWidths[c] = std::max(m_columnWidths[c], width);
        }
    m_headerHeight = ceilToInt(QFontMetricsF(m_headerFont).height());
    m_rowHeight = ceilToInt(QFontMetricsF(m_cellFont).height());
    int width = 2 * inset + columnSpacing * std::max<int>(0, columnCount() - 1);
    for (int columnWidth : std::as_const(m_columnWidths))
        width += columnWidth;
    m_size = QSize(width, rowTop(rowCount()) - rowSpacing + inset);
    updateGeometry();
}

int IntelligenceMarkdownTable::columnLeft(int column) const
{
    int left = inset;
    for (int c = 0; c < column; ++c)
        left += m_columnWidths[c] + columnSpacing;
    return left;
}

// Header, spacing, the hairline, spacing, then the rows with spacing between them.
int IntelligenceMarkdownTable::rowTop(int row) const
{
    return inset + m_headerHeight + rowSpacing + 1 + rowSpacing + row * (m_rowHeight + rowSpacing);
}

QRect IntelligenceMarkdownTable::rowRect(int row) const
{
    return QRect(inset, rowTop(row), m_size.width() - 2 * inset, m_rowHeight);
}

int IntelligenceMarkdownTable::rowAt(int y) const
{
    if (y < rowTop(0) - rowSpacing / 2)
        return -1;
    const int row = (y - rowTop(0) + rowSpacing / 2) / (m_rowHeight + rowSpacing);
    return std::clamp(row, 0, rowCount() - 1);
}

int IntelligenceMarkdownTable::columnAt(int x) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (x < columnLeft(c) + m_columnWidths[c] + columnSpacing / 2)
            return c;
    return columnCount() - 1;
}

QPoint IntelligenceMarkdownTable::linkPosition(int row, int column) const
{
    qreal x = columnLeft(column);
    for (const IntelligenceInlineRun& run : m_rows.value(row).value(column)) {
        if (run.link)
            return QPoint(int(x) + 1, rowTop(row) + m_rowHeight / 2);
        x += QFontMetricsF(runFont(run, m_cellFont)).horizontalAdvance(run.text);
    }
    return QPoint();
}

QString IntelligenceMarkdownTable::linkAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    if (row < 0 || !rowRect(row).contains(point))
        return QString();
    const int column = columnAt(point.x());
    qreal x = columnLeft(column);
    for (const IntelligenceInlineRun& run : m_rows[row][column]) {
        const qreal width = QFontMetricsF(runFont(run, m_cellFont)).horizontalAdvance(run.text);
        if (run.link && point.x() >= x && point.x() < x + width)
            return run.link->toString(QUrl::FullyEncoded);
        x += width;
    }
    return QString();
}

QString IntelligenceMarkdownTable::selectedText() const
{
    if (m_selectionAnchor < 0 || rowCount() == 0)
        return QString();
    QStringList lines;
    QStringList header;
    for (int c = 0; c < columnCount(); ++c)
        header.append(headerText(c));
    lines.append(header.join(u'\t'));
    const int first = std::min(m_selectionAnchor, m_selectionEnd);
    const int last = std::max(m_selectionAnchor, m_selectionEnd);
    for (int r = first; r <= last; ++r) {
        QStringList cells;
        for (int c = 0; c < columnCount(); ++c)
            cells.append(cellText(r, c));
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

QSize IntelligenceMarkdownTable::sizeHint() const
{
    return m_size;
}

QSize IntelligenceMarkdownTable::minimumSizeHint() const
{
    return m_size;
}

void IntelligenceMarkdownTable::paintCell(QPainter& painter, const Cell& cell, const QFont& font,
                                          const QRectF& box) const
{
    qreal x = box.left();
    const QColor text = painter.pen().color();
    const QColor link = ConsoleTheme::electricBlue().resolved();
    for (const IntelligenceInlineRun& run : cell) {
        const QFont styled = runFont(run, font);
        const qreal width = QFontMetricsF(styled).horizontalAdvance(run.text);
        painter.setFont(styled);
        painter.setPen(run.link ? link : text);
        painter.drawText(QRectF(x, box.top(), width + 1, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, run.text);
        x += width;
    }
    painter.setPen(text);
}

void IntelligenceMarkdownTable::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.setPen(ConsoleTheme::secondaryInk().resolved());
    for (int c = 0; c < columnCount(); ++c)
        paintCell(painter, m_headers[c], m_headerFont,
                  QRectF(columnLeft(c), inset, m_columnWidths[c], m_headerHeight));
    const int ruleY = inset + m_headerHeight + rowSpacing;
    painter.fillRect(QRect(inset, ruleY, m_size.width() - 2 * inset, 1),
                     ConsoleTheme::hairline().resolved());

    if (rowCount() == 0)
        return;
    // Only the rows the region to paint touches.
    const int first = std::max(0, rowAt(dirty.top()));
    const int last = rowAt(dirty.bottom());
    const int selectedFirst =
        m_selectionAnchor < 0 ? -1 : std::min(m_selectionAnchor, m_selectionEnd);
    const int selectedLast =
        m_selectionAnchor < 0 ? -1 : std::max(m_selectionAnchor, m_selectionEnd);
    QColor highlight = palette().highlight().color();
    highlight.setAlphaF(selectionOpacity);
    painter.setPen(ConsoleTheme::primaryInk().resolved());
    for (int r = first; r <= last; ++r) {
        if (r >= selectedFirst && r <= selectedLast)
            painter.fillRect(rowRect(r).adjusted(-4, -rowSpacing / 2, 4, rowSpacing / 2),
                             highlight);
        for (int c = 0; c < columnCount(); ++c)
            paintCell(painter, m_rows[r][c], m_cellFont,
                      QRectF(columnLeft(c), rowTop(r), m_columnWidths[c], m_rowHeight));
    }
}

void IntelligenceMarkdownTable::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    m_pressedLink = linkAt(point);
    const int row = rowAt(point.y());
    m_selectionAnchor = m_selectionEnd = row;
    update();
}

void IntelligenceMarkdownTable::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        const int row = std::max(0, rowAt(point.y()));
        if (m_selectionAnchor >= 0 && row != m_selectionEnd) {
            m_pressedLink.clear(); // dragging from a link selects rather than opens
            m_selectionEnd = row;
            update();
        }
        return;
    }
    setCursor(linkAt(point).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void IntelligenceMarkdownTable::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QString link = std::exchange(m_pressedLink, QString());
    if (!link.isEmpty() && linkAt(event->position().toPoint()) == link)
        emit linkActivated(QUrl(link, QUrl::StrictMode));
}

void IntelligenceMarkdownTable::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll) && rowCount() > 0) {
        m_selectionAnchor = 0;
        m_selectionEnd = rowCount() - 1;
        update();
        return;
    }
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        ConsoleClipboard::copy(this, selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntelligenceMarkdownTable::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_selectionAnchor = m_selectionEnd = -1;
    update();
}
