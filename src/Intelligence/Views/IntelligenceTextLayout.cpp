/*
 * Turns styled runs into a single QTextLayout and answers questions about it: height, ideal width,
 * the position or link under a point, and the text between two positions. Runs, layout and plain
 * text share one count of characters, which lets a position found in the layout be looked up in
 * the runs. Callers run layOut() for the current width before drawing or asking about points,
 * since those methods read whatever lines were placed last; idealWidth() measures on a layout of
 * its own.
 */
#include "Intelligence/Views/IntelligenceTextLayout.h"

#include "Design/ConsoleFont.h"

#include <QPainter>
#include <QPalette>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Wide enough for any line that does not wrap, small enough for the layout's fixed-point numbers.
constexpr qreal unboundedWidth = 1.0e6;

// The runs' text as the layout takes it: a line feed is a line separator there.
QString layoutText(const QList<IntelligenceInlineRun>& runs)
{
    QString text = IntelligenceInlineMarkdown::plainText(runs);
    // One character replaces one character, so positions stay the same as in plainText(), which
    // keeps its line feeds.
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// Plain runs get no range but still advance the start: "See " followed by a strong "this" gives
// one range with start 4 and length 4. Links are left out here because draw() colours them.
QList<QTextLayout::FormatRange> runFormats(const QList<IntelligenceInlineRun>& runs,
                                           const QFont& base)
{
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const IntelligenceInlineRun& run : runs) {
        const int length = int(run.text.size());
        if (run.code || run.strong || run.emphasis || run.strikethrough) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = length;
            range.format.setFont(IntelligenceTextLayout::styledFont(run, base));
            formats.append(range);
        }
        start += length;
    }
    return formats;
}

QTextOption wrapping(bool wraps)
{
    QTextOption option;
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

// Lays the layout's lines one under another with `spacing` between them; gives the height.
qreal placeLines(QTextLayout& layout, qreal lineWidth, qreal spacing)
{
    // QTextLayout creates lines only between beginLayout() and endLayout(), and a line's height is
    // known only after its width is set. Spacing goes between lines, not above the first or below
    // the last: three lines of 20 with spacing 4 give 68.
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (!first)
            y += spacing;
        first = false;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

QFont IntelligenceTextLayout::styledFont(const IntelligenceInlineRun& run, const QFont& base)
{
    QFont font = base;
    if (run.code)
        font.setFamilies({ConsoleFont::monospacedFamily()});
    // Strong text must stand out from a base that is already bold: 400 becomes 700, while 700
    // becomes 800.
    if (run.strong)
        font.setWeight(std::max(QFont::Bold, QFont::Weight(base.weight() + 100)));
    // Italic and strike-out follow the run alone, so an italic base font becomes upright in any
    // run styled here without emphasis.
    font.setItalic(run.emphasis);
    font.setStrikeOut(run.strikethrough);
    return font;
}

// The runs are moved into m_runs first, so the layout's text and formats are read from there and
// not from the emptied parameter; m_runs has to be declared before m_layout.
IntelligenceTextLayout::IntelligenceTextLayout(QList<IntelligenceInlineRun> runs, const QFont& font,
                                               qreal lineSpacing, bool wraps)
    : m_runs(std::move(runs)), m_font(font), m_lineSpacing(lineSpacing), m_wraps(wraps),
      m_layout(layoutText(m_runs), font)
{
    m_layout.setTextOption(wrapping(wraps));
    m_layout.setFormats(runFormats(m_runs, font));
    m_layout.setCacheEnabled(true);
}

QString IntelligenceTextLayout::plainText() const
{
    return IntelligenceInlineMarkdown::plainText(m_runs);
}

int IntelligenceTextLayout::length() const
{
    return int(m_layout.text().size());
}

qreal IntelligenceTextLayout::layOut(qreal width)
{
    const qreal lineWidth = m_wraps ? std::max<qreal>(1, width) : unboundedWidth;
    // Asking again for the same width costs nothing, so callers may do it before each paint or hit
    // test. Widths below 1 count as 1, and without wrapping each width counts as the same.
    if (lineWidth == m_width)
        return m_height;
    m_width = lineWidth;
    m_height = placeLines(m_layout, lineWidth, m_lineSpacing);
    return m_height;
}

qreal IntelligenceTextLayout::idealWidth()
{
    // A negative value means not measured yet. The separate layout leaves the lines of m_layout as
    // they are for the current width. Line separators still break unwrapped text, so the widest
    // line counts: 80.2 and 121.4 give 122.
    if (m_idealWidth < 0) {
        QTextLayout single(m_layout.text(), m_font);
        single.setTextOption(wrapping(false));
        single.setFormats(m_layout.formats());
        placeLines(single, unboundedWidth, 0);
        qreal widest = 0;
        for (int i = 0; i < single.lineCount(); ++i)
            widest = std::max(widest, single.lineAt(i).naturalTextWidth());
        m_idealWidth = std::ceil(widest);
    }
    return m_idealWidth;
}

void IntelligenceTextLayout::draw(QPainter& painter, QPointF origin, const QColor& text,
                                  const QColor& link, const QPalette& palette,
                                  std::optional<std::pair<int, int>> selection) const
{
    // Links and the selection are drawn as ranges over the laid-out text, so a change of
    // appearance costs no new layout.
    QList<QTextLayout::FormatRange> ranges;
    int start = 0;
    for (const IntelligenceInlineRun& run : m_runs) {
        if (run.link) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = int(run.text.size());
            range.format.setForeground(link);
            ranges.append(range);
        }
        start += int(run.text.size());
    }
    // The two ends come in either order: a drag from 9 back to 4 becomes start 4, length 5. The
    // range is added after the links, so selected link text takes the highlight's colours.
    if (selection && selection->first != selection->second) {
        const int from = std::clamp(std::min(selection->first, selection->second), 0, length());
        const int to = std::clamp(std::max(selection->first, selection->second), 0, length());
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = to - from;
        range.format.setBackground(palette.highlight());
        range.format.setForeground(palette.highlightedText());
        ranges.append(range);
    }
    painter.save();
    painter.setPen(text);
    m_layout.draw(&painter, origin, ranges);
    painter.restore();
}

int IntelligenceTextLayout::positionAt(QPointF point) const
{
    const int lines = m_layout.lineCount();
    if (lines == 0)
        return 0;
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = m_layout.lineAt(i);
        // Only the lower edge is tested, so a point above the text falls on the first line, one in
        // the gap between two lines on the lower line, and one below the text on the last.
        if (point.y() < line.y() + line.height() || i == lines - 1)
            return line.xToCursor(point.x());
    }
    return length();
}

std::optional<QUrl> IntelligenceTextLayout::linkAt(QPointF point) const
{
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        if (point.y() < line.y() || point.y() >= line.y() + line.height())
            continue;
        if (point.x() < line.x() || point.x() >= line.x() + line.naturalTextWidth())
            return std::nullopt;
        // Unlike positionAt(), this takes the character under the point, not the nearest gap
        // between characters. For a link over positions 4 to 7, the right half of its last
        // character would otherwise give 8, outside the link.
        return linkAtPosition(line.xToCursor(point.x(), QTextLine::CursorOnCharacter));
    }
    return std::nullopt;
}

std::optional<QUrl> IntelligenceTextLayout::linkAtPosition(int position) const
{
    int start = 0;
    for (const IntelligenceInlineRun& run : m_runs) {
        const int end = start + int(run.text.size());
        // The end is exclusive, so a position where two runs meet belongs to the later one, and an
        // empty run is never matched.
        if (position >= start && position < end)
            return run.link;
        start = end;
    }
    return std::nullopt;
}

std::optional<QPointF> IntelligenceTextLayout::linkPoint(const QUrl& url) const
{
    int position = 0;
    for (const IntelligenceInlineRun& run : m_runs) {
        if (run.link == url) {
            // The first run with this address counts. Before any layOut() there is no line for the
            // position, and the result is empty.
            const QTextLine line = m_layout.lineForTextPosition(position);
            if (!line.isValid())
                return std::nullopt;
            const qreal x = (line.cursorToX(position) + line.cursorToX(position + 1)) / 2;
            return QPointF(x, line.y() + line.height() / 2);
        }
        position += int(run.text.size());
    }
    return std::nullopt;
}

QString IntelligenceTextLayout::text(int from, int to) const
{
    const int first = std::clamp(std::min(from, to), 0, length());
    const int last = std::clamp(std::max(from, to), 0, length());
    // Taken from the plain text, so copied text has line feeds where the layout has separators.
    // Either order works: text(7, 2) gives the characters 2 to 6.
    return plainText().mid(first, last - first);
}
