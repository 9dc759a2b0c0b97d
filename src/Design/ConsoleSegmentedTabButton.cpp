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
// The most average characters a tab's title asks room for, and the fewest it is cut to when a
// strip has not the room for every title.
constexpr qreal longestTitleCharacters = 30.0;
constexpr qreal shortestCutCharacters = 8.0;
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
    : ConsolePlainButton(parent), m_title(OutsideText::title(title)), m_wholeTitle(title),
      m_symbolName(symbolName), m_size(size)
{
    ConsoleFocusRing::setControlRadius(*this, metricsOf(size).cornerRadius);
    ConsolePlainText::setAccessibleName(*this, m_title);
    setCheckable(true);
    // Never wider than its title asks; narrower only where a long title may be cut.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    showWholeTitleWhenCut();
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
    return sizeFor(titleWidth());
}

qreal ConsoleSegmentedTabButton::titleWidth() const
{
    const QFontMetricsF metrics(titleFont());
    // A tab named by a service (a sweep's label) asks no more than a long tab of the console's.
    return std::min(metrics.horizontalAdvance(m_title),
                    metrics.averageCharWidth() * longestTitleCharacters);
}

QSize ConsoleSegmentedTabButton::sizeFor(qreal titleWidth) const
{
    const Metrics size = metricsOf(m_size);
    const QFontMetricsF metrics(titleFont());
    qreal width = 2 * size.horizontalInset + titleWidth;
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
    // A strip without the room for its long tabs cuts their titles rather than widen its page;
    // a short title always shows whole.
    const QFontMetricsF metrics(titleFont());
    return sizeFor(std::min(titleWidth(), metrics.averageCharWidth() * shortestCutCharacters));
}

bool ConsoleSegmentedTabButton::isTitleCut() const
{
    return m_title != OutsideText::oneLine(m_wholeTitle) ||
           (testAttribute(Qt::WA_Resized) && width() < sizeFor(QFontMetricsF(titleFont())
                                                                   .horizontalAdvance(m_title))
                                                           .width());
}

void ConsoleSegmentedTabButton::resizeEvent(QResizeEvent* event)
{
    ConsolePlainButton::resizeEvent(event);
    showWholeTitleWhenCut();
}

void ConsoleSegmentedTabButton::showWholeTitleWhenCut()
{
    ConsolePlainText::setToolTip(*this, isTitleCut() ? m_wholeTitle : QString());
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
    const qreal room = bounds.width() - left - size.horizontalInset;
    painter.drawText(QRectF(left, 0.0, bounds.width() - left, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     OutsideText::isolated(QFontMetricsF(titleFont()).elidedText(
                         m_title, Qt::ElideRight, std::max<qreal>(room, 0.0))));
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
