#include "Design/ConsoleTextLabel.h"

#include "Design/ConsoleElision.h"
#include "Design/ConsolePlainText.h"
#include "Platform/OutsideText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// A wrapped label asks for no more than this many average characters per line, so that a
// long paragraph does not widen the window that holds it.
constexpr int preferredCharactersPerLine = 72;
// A label that cuts over-long words is never narrower than this many average characters.
constexpr int minimumElidedCharacters = 6;

// How many widths a label remembers its height for before it starts afresh.
constexpr qsizetype maximumKnownWidths = 16;

QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QFont scaledFont(const QFont& font, qreal scale)
{
    QFont scaled = font;
    if (font.pointSizeF() > 0.0)
        scaled.setPointSizeF(font.pointSizeF() * scale);
    else
        scaled.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    return scaled;
}

} // namespace

ConsoleTextLabel::ConsoleTextLabel(QWidget* parent) : QWidget(parent)
{
    setMaximumLineCount(0);
}

ConsoleTextLabel::ConsoleTextLabel(const QString& text, const QFont& font,
                                   const ConsoleColor& color, QWidget* parent)
    : ConsoleTextLabel(parent)
{
    setFont(font);
    setColor(color);
    setText(text);
}

void ConsoleTextLabel::setText(const QString& text)
{
    m_wholeTitle.clear();
    showText(text);
}

void ConsoleTextLabel::showText(const QString& text)
{
    // A label shows text from anywhere; what it holds is always fit to show.
    const QString shown = OutsideText::plain(text);
    if (shown == m_text) {
        showFullTextWhenTruncated();
        return;
    }
    // The visible text is the accessible name unless a screen chose another one.
    if (accessibleName().isEmpty() || accessibleName() == m_text)
        ConsolePlainText::setAccessibleName(*this, shown);
    m_text = shown;
    textGeometryChanged();
}

void ConsoleTextLabel::setTitleText(const QString& title)
{
    const QString shown = OutsideText::title(title);
    m_wholeTitle = shown == OutsideText::oneLine(title) ? QString() : title;
    showText(shown);
}

void ConsoleTextLabel::setColor(const ConsoleColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ConsoleTextLabel::setMaximumLineCount(int count)
{
    m_maximumLineCount = std::max(0, count);
    QSizePolicy policy(QSizePolicy::Preferred,
                       m_maximumLineCount == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(m_maximumLineCount != 1);
    setSizePolicy(policy);
    textGeometryChanged();
}

void ConsoleTextLabel::setMinimumScaleFactor(qreal factor)
{
    m_minimumScaleFactor = std::isfinite(factor) ? std::clamp(factor, 0.1, 1.0) : 1.0;
    textGeometryChanged();
}

void ConsoleTextLabel::setAllowsTruncation(bool allows)
{
    m_allowsTruncation = allows;
    textGeometryChanged();
}

void ConsoleTextLabel::setBreaksOnlyBetweenWords(bool only)
{
    m_breaksOnlyBetweenWords = only;
    textGeometryChanged();
}

void ConsoleTextLabel::setElidesLongWords(bool elides)
{
    m_elidesLongWords = elides;
    textGeometryChanged();
}

bool ConsoleTextLabel::showsWholeText(int width) const
{
    bool truncated = false;
    layoutLines(width, &truncated);
    return !truncated;
}

void ConsoleTextLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize ConsoleTextLabel::sizeHint() const
{
    const int natural = static_cast<int>(std::ceil(naturalWidth()));
    if (m_maximumLineCount == 1)
        return {natural, lineHeight()};
    const int preferred =
        std::min(natural, fontMetrics().averageCharWidth() * preferredCharactersPerLine);
    return {preferred, heightForWidth(preferred)};
}

QSize ConsoleTextLabel::minimumSizeHint() const
{
    if (!m_allowsTruncation && m_maximumLineCount == 1) {
        if (m_minimumScaleFactor >= 1.0)
            return sizeHint();
        // Narrower than its text only as far as its font may shrink.
        const QFontMetricsF smallest(scaledFont(font(), m_minimumScaleFactor));
        return {static_cast<int>(std::ceil(smallest.horizontalAdvance(oneLine(m_text)))),
                lineHeight()};
    }
    if (m_breaksOnlyBetweenWords && m_maximumLineCount != 1) {
        const QFontMetricsF metrics(font());
        qreal widestWord = 0.0;
        for (const QString& word : oneLine(m_text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
        if (m_elidesLongWords)
            widestWord = std::min(widestWord, metrics.averageCharWidth() * minimumElidedCharacters);
        const int width = static_cast<int>(std::ceil(widestWord));
        return {width, lineHeight()};
    }
    const int ellipsis =
        static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(QChar(0x2026))));
    return {std::min(ellipsis, sizeHint().width()), lineHeight()};
}

bool ConsoleTextLabel::hasHeightForWidth() const
{
    return m_maximumLineCount != 1;
}

int ConsoleTextLabel::heightForWidth(int width) const
{
    if (const auto known = m_heightForWidth.constFind(width); known != m_heightForWidth.cend())
        return *known;
    const qsizetype lines = std::max<qsizetype>(1, layoutLines(width).size());
    const QFontMetricsF metrics(font());
    const int height =
        static_cast<int>(std::ceil(metrics.height() + (lines - 1) * metrics.lineSpacing()));
    if (m_heightForWidth.size() >= maximumKnownWidths)
        m_heightForWidth.clear();
    m_heightForWidth.insert(width, height);
    return height;
}

void ConsoleTextLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        textGeometryChanged();
    QWidget::changeEvent(event);
}

void ConsoleTextLabel::paintEvent(QPaintEvent*)
{
    const QList<Line> lines = layoutLines(width());
    if (lines.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(m_color.resolved());
    const QFontMetricsF metrics(font());
    const qreal blockHeight = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    qreal top = 0.0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - blockHeight) / 2.0;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - blockHeight;
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (const Line& line : lines) {
        painter.setFont(line.font);
        const QRectF lineRect(0.0, top, width(), metrics.height());
        // A line cut short may have lost the marks that close its direction controls.
        painter.drawText(lineRect, int(horizontal | Qt::AlignVCenter),
                         OutsideText::isolated(line.text));
        top += metrics.lineSpacing();
    }
}

QList<ConsoleTextLabel::Line> ConsoleTextLabel::layoutLines(qreal width, bool* truncated) const
{
    if (truncated)
        *truncated = false;
    if (m_text.isEmpty())
        return {};
    if (m_maximumLineCount == 1)
        return {fittedSingleLine(width, truncated)};

    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Laid out with non-breaking hyphens where words must stay whole; the lines are cut from
    // the text itself, so what is drawn is what was given.
    QString laidOut = text;
    if (m_breaksOnlyBetweenWords)
        laidOut.replace(QLatin1Char('-'), QChar(0x2011));
    QTextLayout layout(laidOut, font());
    QTextOption option;
    option.setWrapMode(m_breaksOnlyBetweenWords ? QTextOption::WordWrap
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<Line> lines;
    const qreal lineWidth = std::max<qreal>(width, 1.0);
    for (QTextLine textLine = layout.createLine(); textLine.isValid();
         textLine = layout.createLine()) {
        textLine.setLineWidth(lineWidth);
        const bool lastAllowed = m_maximumLineCount > 0 && lines.size() + 1 == m_maximumLineCount;
        const qsizetype end = textLine.textStart() + textLine.textLength();
        if (lastAllowed && end < text.size()) {
            // The rest of the text does not fit: end the last allowed line with an ellipsis.
            QString rest = text.mid(textLine.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.append({elided(rest, QFontMetricsF(font()), lineWidth), font()});
            if (truncated)
                *truncated = true;
            break;
        }
        QString lineText = text.mid(textLine.textStart(), textLine.textLength());
        lineText.remove(QChar::LineSeparator);
        // The spaces a line was broken at hang past its end: drawn, they would push a line
        // aligned right or centred out of the label, its first letter cut off.
        while (!lineText.isEmpty() && lineText.back().isSpace())
            lineText.chop(1);
        if (m_elidesLongWords && textLine.naturalTextWidth() > lineWidth) {
            // A word longer than the line: cut, never drawn past the label's edge.
            lineText =
                QFontMetricsF(font()).elidedText(lineText.trimmed(), Qt::ElideRight, lineWidth);
            if (truncated)
                *truncated = true;
        }
        lines.append({lineText, font()});
    }
    layout.endLayout();
    return lines;
}

ConsoleTextLabel::Line ConsoleTextLabel::fittedSingleLine(qreal width, bool* truncated) const
{
    const QString text = oneLine(m_text);
    QFont fitted = font();
    qreal advance = QFontMetricsF(fitted).horizontalAdvance(text);
    if (advance <= width)
        return {text, fitted};
    // Shrink towards the minimum scale; glyph advances do not scale exactly linearly, so
    // step down until the text fits or the minimum is reached.
    qreal scale = std::max(m_minimumScaleFactor, width / advance);
    while (m_minimumScaleFactor < 1.0) {
        fitted = scaledFont(font(), scale);
        advance = QFontMetricsF(fitted).horizontalAdvance(text);
        if (advance <= width || scale <= m_minimumScaleFactor)
            break;
        scale = std::max(m_minimumScaleFactor, scale * 0.98);
    }
    if (advance <= width)
        return {text, fitted};
    if (truncated)
        *truncated = true;
    return {elided(text, QFontMetricsF(fitted), width), fitted};
}

QString ConsoleTextLabel::elided(const QString& text, const QFontMetricsF& metrics,
                                 qreal width) const
{
    return m_breaksOnlyBetweenWords ? ConsoleElision::atWord(text, metrics, width)
                                    : metrics.elidedText(text, Qt::ElideRight, width);
}

qreal ConsoleTextLabel::naturalWidth() const
{
    if (m_naturalWidth)
        return *m_naturalWidth;
    const QFontMetricsF metrics(font());
    if (m_maximumLineCount == 1)
        return *(m_naturalWidth = metrics.horizontalAdvance(oneLine(m_text)));
    qreal widest = 0.0;
    for (const QString& paragraph : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    return *(m_naturalWidth = widest);
}

int ConsoleTextLabel::lineHeight() const
{
    return static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
}

void ConsoleTextLabel::textGeometryChanged()
{
    m_heightForWidth.clear();
    m_naturalWidth.reset();
    updateGeometry();
    update();
    showFullTextWhenTruncated();
}

void ConsoleTextLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showFullTextWhenTruncated(true);
}

QWidget& ConsoleTextLabel::toolTipHolder() const
{
    // A label that lets the mouse through is never hovered: the widget under it is.
    QWidget* holder = const_cast<ConsoleTextLabel*>(this);
    while (holder->testAttribute(Qt::WA_TransparentForMouseEvents) && holder->parentWidget())
        holder = holder->parentWidget();
    return *holder;
}

void ConsoleTextLabel::showFullTextWhenTruncated(bool sized)
{
    if (!m_wholeTitle.isEmpty()) {
        m_wholeShown = m_wholeTitle;
    } else {
        // Until a layout gives the label its size, a resize event is still to come. Qt clears
        // the pending mark only after it delivered that event, so the event itself says the size
        // is in.
        if (!sized && (testAttribute(Qt::WA_PendingResizeEvent) || !testAttribute(Qt::WA_Resized)))
            return;
        m_wholeShown = isTruncated() ? m_text : QString();
    }
    QWidget& holder = toolTipHolder();
    // The tool tip set last from the labels' whole texts; a tool tip someone else gave stays.
    static constexpr char lentToolTip[] = "consoleLabelsWholeText";
    if (!holder.toolTip().isEmpty() && holder.toolTip() != holder.property(lentToolTip).toString())
        return;
    // A row may hold several labels cut short (a title and its subtitle): the tool tip holds the
    // whole of each, in their order.
    QStringList wholes;
    const QList<ConsoleTextLabel*> lenders =
        &holder == this ? QList<ConsoleTextLabel*>{this}
                        : holder.findChildren<ConsoleTextLabel*>();
    for (const ConsoleTextLabel* label : lenders)
        if (!label->m_wholeShown.isEmpty() && &label->toolTipHolder() == &holder)
            wholes << label->m_wholeShown;
    const QString wanted = ConsolePlainText::toolTip(wholes.join(QStringLiteral("\n\n")));
    if (holder.toolTip() != wanted)
        holder.setToolTip(wanted);
    holder.setProperty(lentToolTip, wanted);
}
