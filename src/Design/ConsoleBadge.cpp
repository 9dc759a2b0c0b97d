/*
 * Draws a one-line tag and tells layouts how much room it needs. setText() reduces the text to one
 * line before storing it, and the size hints, the tool tip and the painting all work from that
 * stored text. The hints and the painting use the same insets and dot measures, so a change to the
 * arrangement of dot, gap and text must be made in both.
 */
#include "Design/ConsoleBadge.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleElision.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal horizontalInset = 9.0;
constexpr qreal verticalInset = 4.0;
constexpr qreal dotDiameter = 6.0;
constexpr qreal dotToText = 6.0;
constexpr qreal cornerRadius = 5.0;
constexpr qreal borderOpacity = 0.32;
// An eliding badge keeps at least this much of a first word that is longer.
constexpr int shortestWordCharacters = 12;
// A badge this short (the console's own: "Live Local Math", "3D Volatility") is never cut: a
// cut one ("Live…") says nothing, and the title beside it gives up the room instead.
constexpr qsizetype wholeBadgeCharacters = 16;

} // namespace

ConsoleBadge::ConsoleBadge(QWidget* parent)
    : ConsoleBadge(QString(), ConsoleTheme::electricBlue(), parent)
{
}

ConsoleBadge::ConsoleBadge(const QString& text, const ConsoleColor& tint, QWidget* parent)
    : QWidget(parent), m_tint(tint)
{
    setFont(ConsoleFont::kicker());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void ConsoleBadge::setText(const QString& text)
{
    // A badge is one line, whatever the text it is given.
    const QString shown = OutsideText::oneLine(text);
    if (shown == m_text)
        return;
    // The accessible name follows the text only while it is empty or still equals the old text, so
    // a different name set by the owner survives. The check needs the old m_text and must run
    // before the assignment below.
    if (accessibleName().isEmpty() || accessibleName() == m_text)
        ConsolePlainText::setAccessibleName(*this, shown);
    m_text = shown;
    showToolTip();
    updateGeometry();
    update();
}

void ConsoleBadge::setElidesText(bool elides)
{
    if (elides == m_elidesText)
        return;
    m_elidesText = elides;
    // Fixed holds the badge at its size hint, while Preferred lets a layout narrow it as far as
    // minimumSizeHint().
    setSizePolicy(elides ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    showToolTip();
    updateGeometry();
    update();
}

void ConsoleBadge::showToolTip()
{
    if (m_elidesText)
        ConsolePlainText::setToolTip(*this, m_text);
}

void ConsoleBadge::setTint(const ConsoleColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    // The tint plays no part in the size hints, so a repaint is enough.
    update();
}

QSize ConsoleBadge::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(m_text);
    const qreal contentHeight = std::max(metrics.height(), dotDiameter);
    // Insets, dot and gap take 18 + 6 + 6 = 30; a text 50.3 wide makes 80.3, rounded up to 81 so
    // that no fraction of it is lost.
    return {static_cast<int>(std::ceil(2 * horizontalInset + dotDiameter + dotToText + textWidth)),
            static_cast<int>(std::ceil(2 * verticalInset + contentHeight))};
}

QSize ConsoleBadge::minimumSizeHint() const
{
    if (!m_elidesText || m_text.size() <= wholeBadgeCharacters)
        return sizeHint();
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(
        ConsoleElision::firstWordWithin(m_text, shortestWordCharacters));
    return {static_cast<int>(std::ceil(2 * horizontalInset + dotDiameter + dotToText + textWidth)),
            sizeHint().height()};
}

void ConsoleBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const QColor tint = m_tint.resolved();
    ConsoleCardPainter::fillCard(painter, bounds, cornerRadius,
                                 ConsoleTheme::surfaceElevated().resolved());
    ConsoleCardPainter::strokeCardBorder(painter, bounds, cornerRadius,
                                         m_tint.withOpacity(borderOpacity).resolved());

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    const qreal centreY = bounds.center().y();
    painter.drawEllipse(
        QRectF(horizontalInset, centreY - dotDiameter / 2.0, dotDiameter, dotDiameter));

    const qreal textLeft = horizontalInset + dotDiameter + dotToText;
    painter.setPen(ConsoleTheme::primaryInk().resolved());
    painter.setFont(font());
    // The extra 1.0 gives the text slack against rounding: at the hinted width of 81 the box is 81
    // - 21 - 9 + 1 = 52 wide for a text of 50.3, so a badge at its full size is not elided.
    const QRectF textBox(textLeft, 0.0, bounds.width() - textLeft - horizontalInset + 1.0,
                         bounds.height());
    const QString shown =
        m_elidesText ? QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, textBox.width())
                     : m_text;
    // Elision measures the plain text; isolated() is applied only to what is drawn.
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, OutsideText::isolated(shown));
}
