/*
 * Keeps a symbol name, a tint and a point size, and hands them to ConsoleSymbol to measure and
 * draw. The setters skip equal values and otherwise only schedule a repaint.
 */
#include "Design/ConsoleSymbolView.h"

#include "Design/ConsoleSymbol.h"

#include <QEvent>
#include <QPainter>

ConsoleSymbolView::ConsoleSymbolView(const QString& symbolName, const ConsoleColor& tint,
                                     qreal points, QWidget* parent)
    : QWidget(parent), m_symbolName(symbolName), m_tint(tint), m_points(points)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ConsoleSymbolView::setSymbolName(const QString& symbolName)
{
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    update();
}

void ConsoleSymbolView::setTint(const ConsoleColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

QSize ConsoleSymbolView::sizeHint() const
{
    // Depends on the point size alone, which is fixed at construction, so no setter needs
    // updateGeometry().
    return ConsoleSymbol::symbolSize(m_points);
}

QSize ConsoleSymbolView::minimumSizeHint() const
{
    return sizeHint();
}

void ConsoleSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ConsoleSymbol::paint(painter, rect(), m_symbolName, m_tint.resolved());
}
