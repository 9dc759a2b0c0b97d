/*
 * Paints a rounded plate in two passes, the fill first and the border over it, resolving both
 * colours anew at each paint instead of keeping a QColor.
 */
#include "ComparativeValuation/Views/ComparativeTintedPlate.h"

#include "Design/ConsoleCardPainter.h"

#include <QPainter>

ComparativeTintedPlate::ComparativeTintedPlate(const ConsoleColor& fill, const ConsoleColor& border,
                                               qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_cornerRadius(cornerRadius)
{
}

void ComparativeTintedPlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    ConsoleCardPainter::fillCard(painter, bounds, m_cornerRadius, m_fill.resolved());
    // An invalid or fully transparent border colour leaves the plate without an outline.
    if (const QColor border = m_border.resolved(); border.isValid() && border.alpha() > 0)
        ConsoleCardPainter::strokeCardBorder(painter, bounds, m_cornerRadius, border);
}
