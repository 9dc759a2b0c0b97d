#include "Design/ConsoleSegmentedTabButton.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal horizontalInset = 12.0;
constexpr qreal verticalInset = 6.0;
constexpr qreal symbolToTitle = 6.0;
constexpr qreal symbolPoints = 12.0;
constexpr qreal titlePoints = 13.0;
constexpr qreal cornerRadius = 6.0;
// The plain button style dims its label while the button is held down.
constexpr qreal pressedOpacity = 0.7;

} // namespace

ConsoleSegmentedTabButton::ConsoleSegmentedTabButton(const QString& title,
                                                     const QString& symbolName, QWidget* parent)
    : ConsolePlainButton(parent), m_title(title), m_symbolName(symbolName)
{
    setAccessibleName(title);
    setCheckable(true);
}

void ConsoleSegmentedTabButton::setSelected(bool selected)
{
    if (selected == isChecked())
        return;
    setChecked(selected);
    // The title changes weight with the selection, and with it the button's width.
    updateGeometry();
}

QSize ConsoleSegmentedTabButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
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

QSize ConsoleSegmentedTabButton::minimumSizeHint() const
{
    return sizeHint();
}

void ConsoleSegmentedTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    ConsoleCardPainter::paintSegmentPlate(painter, bounds, cornerRadius, isSelected(),
                                          showsKeyboardFocus());

    if (isDown())
        painter.setOpacity(pressedOpacity);
    const QColor ink = isSelected() ? ConsoleTheme::primaryInk().resolved()
                                    : ConsoleTheme::secondaryInk().resolved();
    qreal left = horizontalInset;
    if (!m_symbolName.isEmpty()) {
        const QSize symbol = ConsoleSymbol::symbolSize(symbolPoints);
        const QRectF symbolRect(left, (bounds.height() - symbol.height()) / 2.0, symbol.width(),
                                symbol.height());
        ConsoleSymbol::paint(painter, symbolRect, m_symbolName, ink);
        left += symbol.width() + symbolToTitle;
    }
    painter.setFont(titleFont());
    painter.setPen(ink);
    painter.drawText(QRectF(left, 0.0, bounds.width() - left, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

void ConsoleSegmentedTabButton::nextCheckState()
{
    // The strip sets the selection; clicking the selected tab keeps it selected.
}

QFont ConsoleSegmentedTabButton::titleFont() const
{
    return ConsoleFont::system(titlePoints, isSelected() ? QFont::DemiBold : QFont::Medium);
}
