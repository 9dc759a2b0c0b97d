/*
 * Draws a rounded plate from a stored fill, border colour and radius; the setters store a value
 * and request a repaint, and the colours stay unresolved until paintEvent asks for them.
 */
#include "Design/ConsoleBorderedPlate.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleTheme.h"

#include <QPainter>

ConsoleBorderedPlate::ConsoleBorderedPlate(const ConsoleColor& fill, qreal cornerRadius,
                                           QWidget* parent)
    : ConsoleBorderedPlate(fill, ConsoleTheme::hairline(), cornerRadius, parent)
{
}

ConsoleBorderedPlate::ConsoleBorderedPlate(const ConsoleColor& fill, const ConsoleColor& border,
                                           qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_cornerRadius(cornerRadius)
{
}

void ConsoleBorderedPlate::setBorder(const ConsoleColor& border)
{
    // An equal colour costs no repaint; setCornerRadius makes no such check and repaints on each
    // call.
    if (border == m_border)
        return;
    m_border = border;
    update();
}

void ConsoleBorderedPlate::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void ConsoleBorderedPlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    ConsoleCardPainter::fillCard(painter, bounds, m_cornerRadius, m_fill.resolved());
    // Stroked after the fill over the same bounds, so the fill cannot cover the border.
    ConsoleCardPainter::strokeCardBorder(painter, bounds, m_cornerRadius, m_border.resolved());
}
