#include "Intelligence/Views/IntelligenceRichText.h"

#include "Design/ConsoleClipboard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A wrapped text asks for no more than this many average characters per line, so that a long
// text does not widen the window that holds it.
constexpr int preferredCharactersPerLine = 72;
// The narrowest a wrapped text lets a layout make it.
constexpr int minimumWrappedWidth = 60;
// Heights remembered for this many widths before the memory starts afresh.
constexpr int maximumCachedHeights = 8;

} // namespace

IntelligenceRichText* IntelligenceRichText::plain(const QString& text, const QFont& font,
                                                  const ConsoleColor& color, QWidget* parent)
{
    // A question restored from the library is outside text: shown and copied as plain text.
    IntelligenceInlineRun run;
    run.text = OutsideText::document(text);
    return new IntelligenceRichText(QList<IntelligenceInlineRun>{run}, font, color, parent);
}

IntelligenceRichText::IntelligenceRichText(QList<IntelligenceInlineRun> runs, const QFont& font,
                                           const ConsoleColor& color, QWidget* parent)
    : QWidget(parent), m_layout(std::move(runs), font), m_color(color)
{
    setFont(font);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
    ConsolePlainText::setAccessibleName(*this, plainText());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString IntelligenceRichText::selectedText() const
{
    if (m_selectionAnchor < 0 || m_selectionAnchor == m_selectionCursor)
        return QString();
    return m_layout.text(m_selectionAnchor, m_selectionCursor);
}

qreal IntelligenceRichText::idealWidth() const
{
    // A long text never asks for more than the preferred line, so it is not laid out on one line
    // at all.
    const qreal preferred = QFontMetricsF(font()).averageCharWidth() * preferredCharactersPerLine;
    if (m_layout.length() > 2 * preferredCharactersPerLine)
        return preferred;
    return std::min(m_layout.idealWidth(), preferred);
}

QSize IntelligenceRichText::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(idealWidth())) + margins.left() + margins.right();
    // Layouts ask for the height at the width they give (heightForWidth); here an estimate from
    // the average character width spares laying the text out a second time.
    const QFontMetricsF metrics(font());
    const qreal textWidth = std::max<qreal>(1, idealWidth());
    const int lines =
        std::max(1, int(std::ceil(metrics.averageCharWidth() * m_layout.length() / textWidth)));
    return QSize(width,
                 int(std::ceil(lines * metrics.lineSpacing())) + margins.top() + margins.bottom());
}

QSize IntelligenceRichText::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width =
        std::min(sizeHint().width(), minimumWrappedWidth + margins.left() + margins.right());
    const int line = int(std::ceil(QFontMetricsF(font()).height()));
    return QSize(width, line + margins.top() + margins.bottom());
}

bool IntelligenceRichText::hasHeightForWidth() const
{
    return true;
}

int IntelligenceRichText::heightForWidth(int width) const
{
    // Layouts ask for the same few widths again and again; each is laid out once.
    if (const auto cached = m_heights.constFind(width); cached != m_heights.constEnd())
        return *cached;
    const QMargins margins = contentsMargins();
    const int height = int(std::ceil(m_layout.layOut(width - margins.left() - margins.right()))) +
                       margins.top() + margins.bottom();
    if (m_heights.size() >= maximumCachedHeights)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

void IntelligenceRichText::paintEvent(QPaintEvent*)
{
    const QMargins margins = contentsMargins();
    m_layout.layOut(width() - margins.left() - margins.right());
    QPainter painter(this);
    std::optional<std::pair<int, int>> selection;
    if (m_selectionAnchor >= 0)
        selection = std::pair{m_selectionAnchor, m_selectionCursor};
    m_layout.draw(painter, QPointF(margins.left(), margins.top()), m_color.resolved(),
                  ConsoleTheme::electricBlue().resolved(), palette(), selection);
}

int IntelligenceRichText::positionAt(const QPoint& widgetPoint) const
{
    const QMargins margins = contentsMargins();
    m_layout.layOut(width() - margins.left() - margins.right());
    return m_layout.positionAt(
        QPointF(widgetPoint.x() - margins.left(), widgetPoint.y() - margins.top()));
}

void IntelligenceRichText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_selectionAnchor = m_selectionCursor = positionAt(event->position().toPoint());
    update();
}

void IntelligenceRichText::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_selectionAnchor < 0)
        return;
    const int position = positionAt(event->position().toPoint());
    if (position != m_selectionCursor) {
        m_selectionCursor = position;
        update();
    }
}

void IntelligenceRichText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        ConsoleClipboard::copy(this, selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_selectionAnchor = 0;
        m_selectionCursor = m_layout.length();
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
    if (event->type() == QEvent::ContentsRectChange)
        m_heights.clear();
}
