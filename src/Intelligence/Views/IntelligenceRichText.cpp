#include "Intelligence/Views/IntelligenceRichText.h"

#include "Design/ConsoleClipboard.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace {

// A wrapped text asks for no more than this many average characters per line, so that a long
// paragraph does not widen the window that holds it.
constexpr int preferredCharactersPerLine = 72;
// The narrowest a wrapped text lets a layout make it.
constexpr int minimumWrappedWidth = 60;
// Heights remembered for this many widths before the memory starts afresh.
constexpr int maximumCachedHeights = 8;

} // namespace

IntelligenceRichText::IntelligenceRichText(const QString& markdown, const QFont& font,
                                           const ConsoleColor& color, QWidget* parent)
    : IntelligenceRichText(IntelligenceInlineMarkdown::parse(markdown), font, color, parent)
{
}

IntelligenceRichText* IntelligenceRichText::plain(const QString& text, const QFont& font,
                                                  const ConsoleColor& color, QWidget* parent)
{
    IntelligenceInlineRun run;
    run.text = text;
    return new IntelligenceRichText(QList<IntelligenceInlineRun>{run}, font, color, parent);
}

IntelligenceRichText::IntelligenceRichText(QList<IntelligenceInlineRun> runs, const QFont& font,
                                           const ConsoleColor& color, QWidget* parent)
    : QWidget(parent), m_runs(std::move(runs)), m_color(color)
{
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    // A font other than the widget's default builds the document (changeEvent).
    setFont(font);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(plainText());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_document.isEmpty() && !m_runs.isEmpty())
        buildDocument();
}

void IntelligenceRichText::buildDocument()
{
    m_builtFor = currentConsoleAppearance();
    m_document.clear();
    m_document.setDefaultFont(font());
    QTextCursor cursor(&m_document);
    const QColor linkColor = ConsoleTheme::electricBlue().resolved();
    for (const IntelligenceInlineRun& run : m_runs) {
        QTextCharFormat format;
        QFont runFont = font();
        if (run.code)
            runFont.setFamilies({ConsoleFont::monospacedFamily()});
        if (run.strong)
            runFont.setWeight(std::max(QFont::Bold, QFont::Weight(font().weight() + 100)));
        runFont.setItalic(run.emphasis);
        runFont.setStrikeOut(run.strikethrough);
        format.setFont(runFont);
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(run.link->toString(QUrl::FullyEncoded));
            format.setForeground(linkColor);
        }
        cursor.insertText(run.text, format);
    }
    applyLayoutOptions();
}

void IntelligenceRichText::applyLayoutOptions()
{
    QTextCursor cursor(&m_document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(block);
    QTextOption option = m_document.defaultTextOption();
    option.setWrapMode(m_wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_document.setDefaultTextOption(option);
    m_idealWidth = -1;
    m_heights.clear();
}

QList<QUrl> IntelligenceRichText::links() const
{
    QList<QUrl> result;
    for (const IntelligenceInlineRun& run : m_runs)
        if (run.link && (result.isEmpty() || result.last() != *run.link))
            result.append(*run.link);
    return result;
}

QPoint IntelligenceRichText::linkPosition(const QUrl& url) const
{
    int position = 0;
    for (const IntelligenceInlineRun& run : m_runs) {
        if (run.link == url) {
            layOut(width());
            QTextCursor cursor(&m_document);
            cursor.setPosition(position);
            const QTextBlock block = cursor.block();
            const QTextLayout* layout = block.layout();
            const int inBlock = position - block.position();
            const QTextLine line = layout->lineForTextPosition(inBlock);
            const QPointF origin = m_document.documentLayout()->blockBoundingRect(block).topLeft() +
                                   layout->position();
            const qreal x = line.cursorToX(inBlock + 1);
            return QPoint(int(origin.x() + x) + contentsMargins().left(),
                          int(origin.y() + line.y() + line.height() / 2) + contentsMargins().top());
        }
        position += int(run.text.size());
    }
    return QPoint();
}

void IntelligenceRichText::setColor(const ConsoleColor& color)
{
    m_color = color;
    update();
}

void IntelligenceRichText::setLineSpacing(qreal extra)
{
    m_lineSpacing = extra;
    applyLayoutOptions();
    updateGeometry();
}

void IntelligenceRichText::setWraps(bool wraps)
{
    m_wraps = wraps;
    QSizePolicy policy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                       wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    applyLayoutOptions();
    updateGeometry();
}

QString IntelligenceRichText::selectedText() const
{
    if (m_selectionAnchor < 0 || m_selectionAnchor == m_selectionCursor)
        return QString();
    QTextCursor cursor(&m_document);
    cursor.setPosition(m_selectionAnchor);
    cursor.setPosition(m_selectionCursor, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

void IntelligenceRichText::layOut(qreal width) const
{
    const QMargins margins = contentsMargins();
    const qreal textWidth =
        m_wraps ? std::max<qreal>(1, width - margins.left() - margins.right()) : -1;
    if (m_document.textWidth() != textWidth)
        m_document.setTextWidth(textWidth);
}

qreal IntelligenceRichText::idealWidth() const
{
    if (m_idealWidth < 0) {
        // Laid out without a width once: what the text needs without breaking a line. A long
        // wrapped text never asks for more than the preferred line, so it is not laid out
        // without a width at all.
        const qreal preferred =
            QFontMetricsF(font()).averageCharWidth() * preferredCharactersPerLine;
        if (m_wraps && m_document.characterCount() > 2 * preferredCharactersPerLine) {
            m_idealWidth = preferred;
        } else {
            const qreal width = m_document.textWidth();
            m_document.setTextWidth(-1);
            m_idealWidth = std::ceil(m_document.idealWidth());
            m_document.setTextWidth(width);
            if (m_wraps)
                m_idealWidth = std::min(m_idealWidth, preferred);
        }
    }
    return m_idealWidth;
}

QSize IntelligenceRichText::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = int(idealWidth()) + margins.left() + margins.right();
    if (!m_wraps)
        return QSize(width, heightForWidth(width));
    // Layouts ask a wrapped text for its height at the width they give (heightForWidth); here
    // an estimate from the average character width spares laying the text out a second time.
    const QFontMetricsF metrics(font());
    const qreal textWidth = std::max<qreal>(1, idealWidth());
    const int lines = std::max(
        1, int(std::ceil(metrics.averageCharWidth() * m_document.characterCount() / textWidth)));
    const int height = int(std::ceil(lines * (metrics.lineSpacing() + m_lineSpacing)));
    return QSize(width, height + margins.top() + margins.bottom());
}

QSize IntelligenceRichText::minimumSizeHint() const
{
    if (!m_wraps)
        return sizeHint();
    // One line: layouts ask heightForWidth() for the real height at the width they give.
    const QMargins margins = contentsMargins();
    const int width =
        std::min(sizeHint().width(), minimumWrappedWidth + margins.left() + margins.right());
    const int line = int(std::ceil(QFontMetricsF(font()).height() + m_lineSpacing));
    return QSize(width, line + margins.top() + margins.bottom());
}

bool IntelligenceRichText::hasHeightForWidth() const
{
    return m_wraps;
}

int IntelligenceRichText::heightForWidth(int width) const
{
    // Layouts ask for the same few widths again and again; each is laid out once.
    const int key = m_wraps ? width : -1;
    if (const auto cached = m_heights.constFind(key); cached != m_heights.constEnd())
        return *cached;
    layOut(width);
    const QMargins margins = contentsMargins();
    const int height =
        int(std::ceil(m_document.size().height())) + margins.top() + margins.bottom();
    if (m_heights.size() >= maximumCachedHeights)
        m_heights.clear();
    m_heights.insert(key, height);
    return height;
}

void IntelligenceRichText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut(width());
}

void IntelligenceRichText::paintEvent(QPaintEvent*)
{
    // Link colours are part of the text formats, so a change of appearance builds them again.
    if (m_builtFor != currentConsoleAppearance())
        buildDocument();
    layOut(width());
    QPainter painter(this);
    const QMargins margins = contentsMargins();
    painter.translate(margins.left(), margins.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, m_color.resolved());
    if (m_selectionAnchor >= 0 && m_selectionAnchor != m_selectionCursor) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(&m_document);
        selection.cursor.setPosition(m_selectionAnchor);
        selection.cursor.setPosition(m_selectionCursor, QTextCursor::KeepAnchor);
        selection.format.setBackground(palette().highlight());
        selection.format.setForeground(palette().highlightedText());
        context.selections.append(selection);
    }
    m_document.documentLayout()->draw(&painter, context);
}

QPointF IntelligenceRichText::documentPoint(const QPoint& widgetPoint) const
{
    const QMargins margins = contentsMargins();
    return QPointF(widgetPoint.x() - margins.left(), widgetPoint.y() - margins.top());
}

int IntelligenceRichText::positionAt(const QPoint& widgetPoint) const
{
    layOut(width());
    return m_document.documentLayout()->hitTest(documentPoint(widgetPoint), Qt::FuzzyHit);
}

QString IntelligenceRichText::anchorAt(const QPoint& widgetPoint) const
{
    layOut(width());
    return m_document.documentLayout()->anchorAt(documentPoint(widgetPoint));
}

void IntelligenceRichText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressedLink = anchorAt(event->position().toPoint());
    m_selecting = m_pressedLink.isEmpty();
    m_selectionAnchor = m_selectionCursor = positionAt(event->position().toPoint());
    update();
}

void IntelligenceRichText::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        const int position = positionAt(point);
        if (position != m_selectionCursor) {
            // Dragging from a link selects rather than opens.
            m_pressedLink.clear();
            m_selecting = true;
            m_selectionCursor = position;
            update();
        }
        return;
    }
    setCursor(anchorAt(point).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void IntelligenceRichText::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QString link = std::exchange(m_pressedLink, QString());
    m_selecting = false;
    if (!link.isEmpty() && anchorAt(event->position().toPoint()) == link)
        emit linkActivated(QUrl(link, QUrl::StrictMode));
}

void IntelligenceRichText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        // QTextCursor marks paragraph ends with U+2029; the clipboard wants line feeds.
        ConsoleClipboard::copy(this, selectedText().replace(QChar::ParagraphSeparator, u'\n'));
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_selectionAnchor = 0;
        m_selectionCursor = m_document.characterCount() - 1;
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntelligenceRichText::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_selectionAnchor = m_selectionCursor = -1;
    update();
}

void IntelligenceRichText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        buildDocument();
        updateGeometry();
    } else if (event->type() == QEvent::ContentsRectChange) {
        m_heights.clear();
    }
}
