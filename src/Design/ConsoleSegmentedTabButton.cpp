#include "Design/ConsoleSegmentedTabButton.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal symbolToTitle = 6.0;
constexpr qreal symbolPoints = 12.0;

struct Metrics
{
    qreal horizontalInset;
    qreal verticalInset;
    qreal titlePoints;
    qreal cornerRadius;
};

constexpr Metrics metricsOf(ConsoleSegmentedTabButton::Size size)
{
    return size == ConsoleSegmentedTabButton::Size::compact ? Metrics{10.0, 5.0, 12.0, 5.0}
                                                            : Metrics{12.0, 6.0, 13.0, 6.0};
}
// The plain button style dims its label while the button is held down.
constexpr qreal pressedOpacity = 0.7;

} // namespace

ConsoleSegmentedTabButton::ConsoleSegmentedTabButton(const QString& title,
                                                     const QString& symbolName, QWidget* parent)
    : ConsoleSegmentedTabButton(title, symbolName, Size::regular, parent)
{
}

ConsoleSegmentedTabButton::ConsoleSegmentedTabButton(const QString& title,
                                                     const QString& symbolName, Size size,
                                                     QWidget* parent)
    : ConsolePlainButton(parent), m_title(title), m_symbolName(symbolName), m_size(size)
{
    ConsoleFocusRing::setControlRadius(*this, metricsOf(size).cornerRadius);
    ConsolePlainText::setAccessibleName(*this, title);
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
    const Metrics size = metricsOf(m_size);
    const QFontMetricsF metrics(titleFont());
    qreal width = 2 * size.horizontalInset + metrics.horizontalAdvance(m_title);
    qreal contentHeight = metrics.height();
    if (!m_symbolName.isEmpty()) {
        const QSize symbol = ConsoleSymbol::symbolSize(symbolPoints);
        width += symbol.width() + symbolToTitle;
        contentHeight = std::max<qreal>(contentHeight, symbol.height());
    }
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(2 * size.verticalInset + contentHeight))};
}

QSize ConsoleSegmentedTabButton::minimumSizeHint() const
{
    return sizeHint();
}

void ConsoleSegmentedTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Metrics size = metricsOf(m_size);
    const QRectF bounds = rect();
    ConsoleCardPainter::paintSegmentPlate(painter, bounds, size.cornerRadius, isSelected());

    if (isDown())
        painter.setOpacity(pressedOpacity);
    const QColor ink = isSelected() ? ConsoleTheme::primaryInk().resolved()
                                    : ConsoleTheme::secondaryInk().resolved();
    qreal left = size.horizontalInset;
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
                     Qt::AlignLeft | Qt::AlignVCenter, OutsideText::oneLine(m_title));
}

void ConsoleSegmentedTabButton::nextCheckState()
{
    // The strip sets the selection; clicking the selected tab keeps it selected.
}

QFont ConsoleSegmentedTabButton::titleFont() const
{
    return ConsoleFont::system(metricsOf(m_size).titlePoints,
                               isSelected() ? QFont::DemiBold : QFont::Medium);
}
