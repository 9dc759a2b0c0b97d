#include "Design/ConsoleProminentButton.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Dark ink on a light fill, white on a dark one.
QColor titleColorOn(const QColor& fill)
{
    constexpr qreal lightFill = 0.62;
    const qreal luminance = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
    return luminance > lightFill ? QColor(12, 16, 26) : QColor(Qt::white);
}

} // namespace

ConsoleProminentButton::ConsoleProminentButton(const QString& title, const ConsoleColor& tint,
                                               QWidget* parent)
    : QPushButton(title, parent), m_tint(tint)
{
    setAccessibleName(title);
}

void ConsoleProminentButton::setTint(const ConsoleColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

bool ConsoleProminentButton::event(QEvent* event)
{
    if (isPaletteChangeEvent(event))
        update();
    return QPushButton::event(event);
}

void ConsoleProminentButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QColor fill = m_tint.resolved();
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45);
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        option.palette.setColor(group, QPalette::Button, fill);
        option.palette.setColor(group, QPalette::ButtonText, titleColorOn(m_tint.resolved()));
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}
