/*
 * Paints one row of the rail by hand and works out the size it asks for. Title, symbol and
 * destination are fixed at construction; setSelected() and setCountBadge() change the remaining
 * state and ask for a repaint, and paintEvent() reads that state afresh. Painting moves x from
 * left to right past bar and symbol, then measures the trailing mark from the right edge, and the
 * title gets the room between them. Measuring and drawing take their fonts from the same helpers,
 * so the two agree.
 */
#include "Shell/RailItemButton.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"

#include <QFontMetricsF>
#include <QKeySequence>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal horizontalPadding = 6;
constexpr qreal verticalPadding = 7;
constexpr qreal spacing = 9;
constexpr QSizeF selectionBar(3, 18);
constexpr qreal selectionBarRadius = 1.5;
constexpr qreal symbolFrameWidth = 18;
constexpr qreal symbolPoints = 13.5;
constexpr qreal minimumTrailingGap = 4;
constexpr qreal rowRadius = 6;
constexpr qreal badgeHorizontalPadding = 6;
constexpr qreal badgeVerticalPadding = 2;
constexpr qreal badgeRadius = 4;

QFont hintFont()
{
    return ConsoleFont::monospaced(10.5, QFont::Medium);
}

QFont badgeFont()
{
    return ConsoleFont::monospaced(11, QFont::DemiBold);
}

QFont titleFont(bool selected)
{
    return selected ? ConsoleFont::navLabelSelected() : ConsoleFont::navLabel();
}

// The hints here read "Ctrl+3" rather than a one-character key sign, so a long title first
// shrinks a little to fit before it is cut short.
QFont fittedTitleFont(QFont font, const QString& title, qreal width)
{
    // Room of 90 for a title 100 wide gives a scale of 0.9; room of 80 would need 0.8, so the
    // floor of 0.88 applies and paintEvent() elides what still does not fit.
    constexpr qreal minimumScale = 0.88;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(title);
    // An empty title has no width and must not reach the division below.
    if (natural <= width || natural <= 0)
        return font;
    font.setPointSizeF(font.pointSizeF() * std::max(minimumScale, width / natural));
    return font;
}

} // namespace

RailItemButton::RailItemButton(const DestinationPresentation& presentation, QWidget* parent)
    : ConsolePlainButton(parent), m_destination(presentation.destination),
      m_title(presentation.title.toString()), m_systemSymbol(presentation.systemSymbol.toString())
{
    ConsoleFocusRing::setControlRadius(*this, rowRadius);
    setObjectName(presentation.railAccessibilityIdentifier());
    ConsolePlainText::setAccessibleName(*this, m_title);
    // A click does not toggle the row: the selected state lives in m_selected and changes only
    // through setSelected().
    setCheckable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void RailItemButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void RailItemButton::setCountBadge(int count)
{
    // A repaint is enough, without a new layout, because sizeHint() does not depend on the count.
    // A negative count shows the hint, as zero does.
    if (m_countBadge == count)
        return;
    m_countBadge = count;
    update();
}

QString RailItemButton::hintText() const
{
    // The sequence is parsed from Qt's portable text, which says Ctrl on macOS too, and only then
    // written in the platform's own form.
    const QKeySequence shortcut(QStringLiteral("Ctrl+") +
                                ConsoleDestinations::shortcutDigit(m_destination));
    return shortcut.toString(QKeySequence::NativeText);
}

QString RailItemButton::trailingText() const
{
    return m_countBadge > 0 ? QString::number(m_countBadge) : hintText();
}

QSize RailItemButton::sizeHint() const
{
    // Measured with the selected font and with room for a badge whatever the row's state, so that
    // selecting it or giving it a count leaves its height alone. The bar's 18 plus twice the
    // padding of 7 makes 32 the least height.
    const qreal titleHeight = QFontMetricsF(titleFont(true)).height();
    const qreal contentHeight =
        std::max({selectionBar.height(), titleHeight,
                  QFontMetricsF(badgeFont()).height() + 2 * badgeVerticalPadding});
    return {200, int(std::ceil(contentHeight + 2 * verticalPadding))};
}

QSize RailItemButton::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

// The badge grows to the left from the content's right edge: a count 14 wide gives a badge 14 + 2
// * 6 = 26 wide.
QRectF RailItemButton::trailingBadgeRect(const QRectF& content) const
{
    const QFontMetricsF metrics(badgeFont());
    const QSizeF size(metrics.horizontalAdvance(trailingText()) + 2 * badgeHorizontalPadding,
                      metrics.height() + 2 * badgeVerticalPadding);
    return QRectF(content.right() - size.width(), content.center().y() - size.height() / 2,
                  size.width(), size.height());
}

void RailItemButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(rect());

    if (m_selected) {
        ConsoleCardPainter::fillCard(painter, row, rowRadius,
                                     ConsoleTheme::surfaceElevated().resolved());
        ConsoleCardPainter::strokeCardBorder(painter, row, rowRadius,
                                             ConsoleTheme::hairline().resolved());
    }

    const QRectF content =
        row.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    qreal x = content.left();

    const QRectF bar(x, content.center().y() - selectionBar.height() / 2, selectionBar.width(),
                     selectionBar.height());
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ConsoleTheme::yarvoGradient(bar));
        painter.drawRoundedRect(bar, selectionBarRadius, selectionBarRadius);
    }
    // x moves on even when no bar was drawn, so symbol and title keep their place as the selection
    // changes: 6 + 3 + 9 puts the symbol's frame at 18.
    x += selectionBar.width() + spacing;

    const QColor symbolTint =
        (m_selected ? ConsoleTheme::electricBlue() : ConsoleTheme::secondaryInk()).resolved();
    const QRectF symbolFrame(x, content.top(), symbolFrameWidth, content.height());
    const QSize symbol = ConsoleSymbol::symbolSize(symbolPoints);
    ConsoleSymbol::paint(painter,
                         QRectF(symbolFrame.center().x() - symbol.width() / 2.0,
                                symbolFrame.center().y() - symbol.height() / 2.0, symbol.width(),
                                symbol.height()),
                         m_systemSymbol, symbolTint);
    // Advancing by the frame, not by the symbol's own width, starts the title at 18 + 18 + 9 = 45
    // whatever the symbol.
    x += symbolFrameWidth + spacing;

    // The trailing mark first, so the title knows how much room is left.
    qreal trailingLeft = content.right();
    // This test has to match the one in trailingText(), which supplies the badge's text and width.
    if (m_countBadge > 0) {
        const QRectF badge = trailingBadgeRect(content);
        ConsoleCardPainter::fillCard(painter, badge, badgeRadius,
                                     ConsoleTheme::surfaceRecessed().resolved());
        ConsoleCardPainter::strokeCardBorder(painter, badge, badgeRadius,
                                             ConsoleTheme::hairline().resolved());
        painter.setFont(badgeFont());
        painter.setPen(ConsoleTheme::primaryInk().resolved());
        painter.drawText(badge, Qt::AlignCenter, trailingText());
        trailingLeft = badge.left();
    } else {
        painter.setFont(hintFont());
        painter.setPen(
            (m_selected ? ConsoleTheme::secondaryInk() : ConsoleTheme::tertiaryInk()).resolved());
        const qreal width = QFontMetricsF(hintFont()).horizontalAdvance(hintText());
        const QRectF hint(content.right() - width, content.top(), width, content.height());
        painter.drawText(hint, Qt::AlignRight | Qt::AlignVCenter, hintText());
        trailingLeft = hint.left();
    }

    // In a row 200 wide the content ends at 194; a mark 40 wide begins at 154 and leaves the title
    // 154 - 4 - 45 = 105. In a very narrow row the difference turns negative, and the width is
    // held at zero.
    const QRectF titleRect(x, content.top(), std::max(0.0, trailingLeft - minimumTrailingGap - x),
                           content.height());
    const QFont font = fittedTitleFont(titleFont(m_selected), m_title, titleRect.width());
    painter.setFont(font);
    painter.setPen(
        (m_selected ? ConsoleTheme::primaryInk() : ConsoleTheme::secondaryInk()).resolved());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, titleRect.width()));
}
