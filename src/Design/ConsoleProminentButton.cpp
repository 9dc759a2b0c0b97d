#include "Design/ConsoleProminentButton.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal horizontalInset = 14.0;
constexpr qreal verticalInset = 6.0;
constexpr qreal symbolToTitle = 6.0;
constexpr qreal symbolPoints = 13.0;
constexpr qreal cornerRadius = 6.0;
constexpr qreal pressedOpacity = 0.75;
constexpr qreal disabledOpacity = 0.4;
constexpr qreal focusRingWidth = 2.0;

// The bright dark-appearance tints carry dark ink; the deep light-appearance tints carry white.
ConsoleColor inkOnTint()
{
    return {ConsoleTheme::canvasBackground().dark(), QColor(Qt::white)};
}

} // namespace

ConsoleProminentButton::ConsoleProminentButton(const QString& title, const ConsoleColor& tint,
                                               QWidget* parent)
    : ConsolePlainButton(parent), m_tint(tint)
{
    setFont(ConsoleFont::control());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setTitle(title);
}

void ConsoleProminentButton::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    if (accessibleName().isEmpty() || accessibleName() == m_title)
        setAccessibleName(title);
    m_title = title;
    updateGeometry();
    update();
}

void ConsoleProminentButton::setSymbolName(const QString& symbolName)
{
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    updateGeometry();
    update();
}

void ConsoleProminentButton::setTint(const ConsoleColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

QSize ConsoleProminentButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal width = 2 * horizontalInset + metrics.horizontalAdvance(m_title);
    qreal contentHeight = metrics.height();
    if (!m_symbolName.isEmpty()) {
        const QSize symbol = ConsoleSymbol::symbolSize(symbolPoints);
        width += symbol.width() + symbolToTitle;
        contentHeight = std::max<qreal>(contentHeight, symbol.height());
    }
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(2 * verticalInset + contentHeight))};
}

QSize ConsoleProminentButton::minimumSizeHint() const
{
    return sizeHint();
}

void ConsoleProminentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    else if (isDown())
        painter.setOpacity(pressedOpacity);
    ConsoleCardPainter::fillCard(painter, bounds, cornerRadius, m_tint.resolved());
    if (showsKeyboardFocus())
        ConsoleCardPainter::strokeCardBorder(painter, bounds, cornerRadius,
                                             ConsoleTheme::primaryInk().resolved(), focusRingWidth);

    const QColor ink = inkOnTint().resolved();
    const QFontMetricsF metrics(font());
    qreal contentWidth = metrics.horizontalAdvance(m_title);
    QSize symbol;
    if (!m_symbolName.isEmpty()) {
        symbol = ConsoleSymbol::symbolSize(symbolPoints);
        contentWidth += symbol.width() + symbolToTitle;
    }
    qreal left = std::max(horizontalInset, (bounds.width() - contentWidth) / 2.0);
    if (!m_symbolName.isEmpty()) {
        const QRectF symbolRect(left, (bounds.height() - symbol.height()) / 2.0, symbol.width(),
                                symbol.height());
        ConsoleSymbol::paint(painter, symbolRect, m_symbolName, ink);
        left += symbol.width() + symbolToTitle;
    }
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(QRectF(left, 0.0, bounds.width() - left, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);
}
