#include "Design/ConsoleProminentButton.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

namespace {

constexpr int extraHorizontalPadding = 6;
constexpr int extraVerticalPadding = 2;
constexpr qreal cornerRadius = 6.0;
constexpr qreal disabledOpacity = 0.45;
constexpr int pressedDarkening = 115;

// WCAG relative luminance of an sRGB colour.
qreal relativeLuminance(const QColor& color)
{
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

// Dark ink on a light fill, white on a dark one: the one with the higher contrast ratio.
QColor titleColorOn(const QColor& fill)
{
    const QColor darkInk(12, 16, 26);
    const qreal fillLuminance = relativeLuminance(fill);
    const qreal contrastWithWhite = 1.05 / (fillLuminance + 0.05);
    const qreal contrastWithDark = (fillLuminance + 0.05) / (relativeLuminance(darkInk) + 0.05);
    return contrastWithDark > contrastWithWhite ? darkInk : QColor(Qt::white);
}

} // namespace

ConsoleProminentButton::ConsoleProminentButton(const QString& title, const ConsoleColor& tint,
                                               QWidget* parent)
    : QPushButton(title, parent), m_tint(tint)
{
    ConsoleFocusRing::setControlRadius(*this, cornerRadius);
    ConsolePlainText::setAccessibleName(*this, title);
}

void ConsoleProminentButton::setTint(const ConsoleColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void ConsoleProminentButton::setSymbolName(const QString& symbolName)
{
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    // Sizes the button for the symbol; the painting draws it in the title's colour.
    setIcon(symbolName.isEmpty() ? QIcon() : ConsoleSymbol::tintedIcon(symbolName, titleColor()));
}

QColor ConsoleProminentButton::titleColor() const
{
    return titleColorOn(m_tint.resolved());
}

QSize ConsoleProminentButton::sizeHint() const
{
    return QPushButton::sizeHint() + QSize(2 * extraHorizontalPadding, 2 * extraVerticalPadding);
}

QSize ConsoleProminentButton::minimumSizeHint() const
{
    // Not QPushButton::minimumSizeHint() plus the padding: that already reads the padded
    // sizeHint(), and the button would take the padding twice.
    return sizeHint();
}

// A solid plate of the tint with rounded corners; the style draws only the title and symbol,
// since its own bevel lightens a bright tint until a white title no longer reads on it.
void ConsoleProminentButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionButton option;
    initStyleOption(&option);

    QColor fill = m_tint.resolved();
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * disabledOpacity);
    else if (isDown())
        fill = fill.darker(pressedDarkening);
    ConsoleCardPainter::fillCard(painter, rect(), cornerRadius, fill);

    QColor ink = titleColor();
    if (!isEnabled())
        ink.setAlphaF(disabledOpacity + 0.2);
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        option.palette.setColor(group, QPalette::ButtonText, ink);
    if (!m_symbolName.isEmpty())
        option.icon = ConsoleSymbol::tintedIcon(m_symbolName, ink);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}
