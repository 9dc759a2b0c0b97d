/*
 * Paints a Markdown table from a shared, constant model and handles its links, row selection and
 * copying. Painting, hit testing and sizing share rowTop() and columnLeft(), so what is drawn and
 * what is clicked agree; a change to the spacing belongs there. The selection is a pair of row
 * indexes in either order, with -1 for none. A press sets both and remembers the link under it, a
 * drag moves the end and forgets the link, and a release opens the link if it is still there.
 */
#include "Intelligence/Views/IntelligenceMarkdownTable.h"

#include "Design/ConsoleClipboard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/Views/IntelligenceMarkdownTableModel.h"
#include "Intelligence/Views/IntelligenceTextLayout.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int inset = 12;
constexpr int columnSpacing = 20;
constexpr int rowSpacing = 9;
constexpr qreal selectionOpacity = 0.35;

} // namespace

IntelligenceMarkdownTable::IntelligenceMarkdownTable(
    std::shared_ptr<const IntelligenceMarkdownTableModel> model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("markdownTableGrid"));
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over links.
    setMouseTracking(true);
    ConsolePlainText::setAccessibleName(*this, QStringLiteral("Table of %1 rows").arg(rowCount()));
    // Computed once, since the model is constant; both size hints and the painting rely on it.
    m_size = sizeFor(*m_model);
}

// Needs no widget, so the layout can reserve a table's height before one exists.
QSize IntelligenceMarkdownTable::sizeFor(const IntelligenceMarkdownTableModel& model)
{
    // The floor of 0 keeps a table without columns from subtracting a gap.
    int width = 2 * inset + columnSpacing * std::max<int>(0, model.columnCount() - 1);
    for (int c = 0; c < model.columnCount(); ++c)
        width += model.columnWidth(c);
    // The top of the row after the last includes one spacing too many, which is swapped for the
    // bottom inset. With a header of 20 and two rows of 18, that top is 51 + 2 * 27 = 105, and the
    // height 105 - 9 + 12 = 108.
    return QSize(width, rowTop(model, model.rowCount()) - rowSpacing + inset);
}

int IntelligenceMarkdownTable::columnCount() const
{
    return m_model->columnCount();
}

int IntelligenceMarkdownTable::rowCount() const
{
    return m_model->rowCount();
}

QString IntelligenceMarkdownTable::headerText(int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    return IntelligenceInlineMarkdown::plainText(m_model->header(column));
}

QString IntelligenceMarkdownTable::cellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QString();
    return IntelligenceInlineMarkdown::plainText(m_model->row(row)[column]);
}

int IntelligenceMarkdownTable::columnLeft(int column) const
{
    int left = inset;
    for (int c = 0; c < column; ++c)
        left += m_model->columnWidth(c) + columnSpacing;
    return left;
}

int IntelligenceMarkdownTable::rowTop(int row) const
{
    return rowTop(*m_model, row);
}

// Header, spacing, the hairline, spacing, then the rows with spacing between them.
int IntelligenceMarkdownTable::rowTop(const IntelligenceMarkdownTableModel& model, int row)
{
    return inset + model.headerHeight() + rowSpacing + 1 + rowSpacing +
           row * (model.rowHeight() + rowSpacing);
}

QRect IntelligenceMarkdownTable::rowRect(int row) const
{
    return QRect(inset, rowTop(row), m_size.width() - 2 * inset, m_model->rowHeight());
}

// Gives -1 above the rows and the last row for anything below them. The spacing is split between
// neighbours: with the first row at 51 and rows 18 high, y from 47 to 73 is row 0 and 74 starts
// row 1.
int IntelligenceMarkdownTable::rowAt(int y) const
{
    if (y < rowTop(0) - rowSpacing / 2)
        return -1;
    const int row = (y - rowTop(0) + rowSpacing / 2) / (m_model->rowHeight() + rowSpacing);
    return std::clamp(row, 0, rowCount() - 1);
}

// Half of each gap goes to the column on its left. The left margin counts as column 0 and
// everything past the end as the last column.
int IntelligenceMarkdownTable::columnAt(int x) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (x < columnLeft(c) + m_model->columnWidth(c) + columnSpacing / 2)
            return c;
    return columnCount() - 1;
}

// Gives a point one pixel inside the first link of the cell, at half the row's height, or a null
// point when there is no link.
QPoint IntelligenceMarkdownTable::linkPosition(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QPoint();
    qreal x = columnLeft(column);
    for (const IntelligenceInlineRun& run : m_model->row(row)[column]) {
        if (run.link)
            return QPoint(int(x) + 1, rowTop(row) + m_model->rowHeight() / 2);
        x += QFontMetricsF(IntelligenceTextLayout::styledFont(run, m_model->cellFont()))
                 .horizontalAdvance(run.text);
    }
    return QPoint();
}

QString IntelligenceMarkdownTable::linkAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    // rowAt() also claims the spacing and everything below the table, so the row's own rectangle
    // decides whether the point is really on it.
    if (row < 0 || !rowRect(row).contains(point))
        return QString();
    const int column = columnAt(point.x());
    qreal x = columnLeft(column);
    for (const IntelligenceInlineRun& run : m_model->row(row)[column]) {
        // Measured with the same styled font as paintCell(), run by run, so the clickable span
        // matches the drawn one.
        const qreal width =
            QFontMetricsF(IntelligenceTextLayout::styledFont(run, m_model->cellFont()))
                .horizontalAdvance(run.text);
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
    // The header goes first whichever rows are selected, with tabs between cells. A drag from row
    // 3 up to row 1 gives four lines: the header, then rows 1, 2 and 3.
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
    // The caller's pen is the text colour, so it is read before a link changes it and restored at
    // the end. Otherwise a cell ending in a link would turn the next cell blue.
    const QColor text = painter.pen().color();
    const QColor link = ConsoleTheme::electricBlue().resolved();
    for (const IntelligenceInlineRun& run : cell) {
        const QFont styled = IntelligenceTextLayout::styledFont(run, font);
        const qreal width = QFontMetricsF(styled).horizontalAdvance(run.text);
        painter.setFont(styled);
        painter.setPen(run.link ? link : text);
        // The box is one unit wider than the text so rounding does not clip its end; the next run
        // still starts at the true width.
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
    const int headerHeight = m_model->headerHeight();
    painter.setPen(ConsoleTheme::secondaryInk().resolved());
    for (int c = 0; c < columnCount(); ++c)
        paintCell(painter, m_model->header(c), m_model->headerFont(),
                  QRectF(columnLeft(c), inset, m_model->columnWidth(c), headerHeight));
    // Has to match the spacing, hairline and spacing counted in rowTop().
    const int ruleY = inset + headerHeight + rowSpacing;
    painter.fillRect(QRect(inset, ruleY, m_size.width() - 2 * inset, 1),
                     ConsoleTheme::hairline().resolved());

    if (rowCount() == 0)
        return;
    // Only the rows the region to paint touches.
    const int first = std::max(0, rowAt(dirty.top()));
    // When only the header needs painting this is -1, and the loop over the rows does not run.
    const int last = rowAt(dirty.bottom());
    const int selectedFirst =
        m_selectionAnchor < 0 ? -1 : std::min(m_selectionAnchor, m_selectionEnd);
    const int selectedLast =
        m_selectionAnchor < 0 ? -1 : std::max(m_selectionAnchor, m_selectionEnd);
    QColor highlight = palette().highlight().color();
    highlight.setAlphaF(selectionOpacity);
    painter.setPen(ConsoleTheme::primaryInk().resolved());
    for (int r = first; r <= last; ++r) {
        // Without a selection both bounds are -1, which no row equals. The highlight reaches 4
        // pixels into the spacing on each side, so neighbouring selected rows stay one pixel
        // apart.
        if (r >= selectedFirst && r <= selectedLast)
            painter.fillRect(rowRect(r).adjusted(-4, -rowSpacing / 2, 4, rowSpacing / 2),
                             highlight);
        const QList<Cell>& cells = m_model->row(r);
        for (int c = 0; c < columnCount(); ++c)
            paintCell(
                painter, cells[c], m_model->cellFont(),
                QRectF(columnLeft(c), rowTop(r), m_model->columnWidth(c), m_model->rowHeight()));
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
    // A press on the header gives -1, which clears the selection.
    m_selectionAnchor = m_selectionEnd = row;
    update();
}

void IntelligenceMarkdownTable::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        // Dragging above the rows holds at row 0, so the -1 for no selection cannot end up in
        // m_selectionEnd.
        const int row = std::max(0, rowAt(point.y()));
        // A drag begun on the header selects nothing. Movement within the pressed row changes
        // nothing either, so a slightly shaky click still opens its link.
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
    // Taken and cleared in one step, so the press cannot open a link twice. The release has to be
    // over the same address, which lets the user cancel by moving away.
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
    // With nothing selected, Copy goes on to QWidget, which leaves the key for the parent widget.
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        ConsoleClipboard::copy(this, selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntelligenceMarkdownTable::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Opening a menu takes the focus only for a while, so the selection stays for it; losing focus
    // any other way clears it.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_selectionAnchor = m_selectionEnd = -1;
    update();
}
