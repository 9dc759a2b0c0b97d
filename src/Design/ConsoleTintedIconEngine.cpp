/*
 * Turns each request for an icon into a ConsoleSymbol drawing, straight onto a painter or into a
 * pixmap. Both paths take their colour from tintFor(), so they fade alike when disabled; the
 * on/off state changes nothing.
 */
#include "Design/ConsoleTintedIconEngine.h"

#include "Design/ConsoleSymbol.h"

#include <QPainter>
#include <QPixmap>

ConsoleTintedIconEngine::ConsoleTintedIconEngine(const QString& symbolName,
                                                 const ConsoleColor& tint)
    : m_symbolName(symbolName), m_tint(tint)
{
}

void ConsoleTintedIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                    QIcon::State)
{
    ConsoleSymbol::paint(*painter, rect, m_symbolName, tintFor(mode));
}

QPixmap ConsoleTintedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

// QIcon asks for `size` in device pixels together with the scale it stands for.
QPixmap ConsoleTintedIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State,
                                              qreal scale)
{
    // A zero or negative scale counts as 1, which keeps the division below valid.
    const qreal ratio = scale > 0.0 ? scale : 1.0;
    // 48 x 48 device pixels at scale 2 become a logical 24 x 24, passed on with the ratio 2.
    const QSize logicalSize(qRound(size.width() / ratio), qRound(size.height() / ratio));
    return ConsoleSymbol::tintedPixmap(m_symbolName, logicalSize, tintFor(mode), ratio);
}

QSize ConsoleTintedIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    return size;
}

QIconEngine* ConsoleTintedIconEngine::clone() const
{
    // The copy is a new heap object that belongs to the caller.
    return new ConsoleTintedIconEngine(m_symbolName, m_tint);
}

QString ConsoleTintedIconEngine::key() const
{
    return QStringLiteral("ConsoleTintedIconEngine");
}

bool ConsoleTintedIconEngine::isNull()
{
    // Asks the theme on each call, so a known name whose icon is lacking also counts as null.
    return ConsoleSymbol::icon(m_symbolName).isNull();
}

QColor ConsoleTintedIconEngine::tintFor(QIcon::Mode mode) const
{
    // A disabled control shows its symbol faded, as its title is.
    const ConsoleColor tint = mode == QIcon::Disabled ? m_tint.withOpacity(0.4) : m_tint;
    return tint.resolved();
}
