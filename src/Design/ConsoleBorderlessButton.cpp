/*
 * Draws a title as a button sized by its text and font. A new title updates the accessible name,
 * the layout and the picture, while a new colour needs only a repaint.
 */
#include "Design/ConsoleBorderlessButton.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal horizontalPadding = 4.0;
constexpr qreal verticalPadding = 2.0;
constexpr qreal pressedOpacity = 0.55;
constexpr qreal focusRadius = 4.0;

} // namespace

ConsoleBorderlessButton::ConsoleBorderlessButton(const QString& title, const QFont& font,
                                                 QWidget* parent)
    : ConsolePlainButton(parent), m_color(ConsoleTheme::electricBlue())
{
    ConsoleFocusRing::setControlRadius(*this, focusRadius);
    setFont(font);
    setTitle(title);
}

void ConsoleBorderlessButton::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    // The accessible name follows the title until someone sets a different one: "Show Details"
    // becoming "Hide Details" renames it, a name set separately stays. This compares with the old
    // title, so it must run before m_title is overwritten.
    if (accessibleName().isEmpty() || accessibleName() == m_title)
        ConsolePlainText::setAccessibleName(*this, title);
    m_title = title;
    updateGeometry();
    update();
}

void ConsoleBorderlessButton::setColor(const ConsoleColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize ConsoleBorderlessButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so no fraction of the text is cut: an advance of 70.3 plus 8 of padding is 78.3,
    // giving 79.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_title) + 2 * horizontalPadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

QSize ConsoleBorderlessButton::minimumSizeHint() const
{
    return sizeHint();
}

void ConsoleBorderlessButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(pressedOpacity);
    // While disabled, the button's own colour gives way to the tertiary ink.
    const QColor ink = isEnabled() ? m_color.resolved() : ConsoleTheme::tertiaryInk().resolved();
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, OutsideText::oneLine(m_title));
}
