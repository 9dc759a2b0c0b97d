/*
 * Paints the account button by hand and derives its height from the same fonts and spacings.
 * setSignedIn stores the state; headline() and dotColor() are worked out from it on demand, so a
 * repaint is enough to bring the picture up to date. sizeHint() and paintEvent() both rely on the
 * constants below and on the same two font helpers: a row added or resized in one has to be
 * matched in the other, or the caption runs into the bottom padding.
 */
#include "Shell/AccountStatusPlate.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QFontMetricsF>
#include <QKeySequence>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal padding = 10;
constexpr qreal lineSpacing = 5;
constexpr qreal rowSpacing = 7;
constexpr qreal dotDiameter = 7;
constexpr qreal plateRadius = 7;
constexpr qreal chevronPoints = 10;

QFont headlineFont()
{
    return ConsoleFont::system(12.5, QFont::DemiBold);
}

QFont captionFont()
{
    return ConsoleFont::system(10.5);
}

} // namespace

AccountStatusPlate::AccountStatusPlate(QWidget* parent) : ConsolePlainButton(parent)
{
    setObjectName(QStringLiteral("accountStatusHeaderButton"));
    // Spelled out for the tool tip only, in the platform's own notation. ConsoleActions takes its
    // module shortcuts from the destination catalogue, so a new digit there has to be repeated
    // here.
    const QString shortcut =
        QKeySequence(QStringLiteral("Ctrl+7")).toString(QKeySequence::NativeText);
    ConsolePlainText::setToolTip(*this, QStringLiteral("Open Account (%1)").arg(shortcut));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The state starts as signed out, so the first accessible name is "Not Signed In".
    ConsolePlainText::setAccessibleName(*this, headline());
}

void AccountStatusPlate::setSignedIn(bool signedIn, const QString& accountName)
{
    if (m_signedIn == signedIn && m_accountName == accountName)
        return;
    m_signedIn = signedIn;
    m_accountName = OutsideText::oneLine(accountName);
    // The accessible name is a stored copy of the headline, unlike the painted text, so it is set
    // again once both fields hold their new values.
    ConsolePlainText::setAccessibleName(*this, headline());
    update();
}

QString AccountStatusPlate::headline() const
{
    // The name is ignored while signed out, and a signed-in account without a name still gets a
    // headline.
    if (!m_signedIn)
        return QStringLiteral("Not Signed In");
    return m_accountName.isEmpty() ? QStringLiteral("Signed In") : m_accountName;
}

QString AccountStatusPlate::caption() const
{
    return LiveConsoleQuantTransport::productionHost() + QStringLiteral(" · Read-Only Instrument");
}

ConsoleColor AccountStatusPlate::dotColor() const
{
    return m_signedIn ? ConsoleTheme::emerald() : ConsoleTheme::electricBlue();
}

QSize AccountStatusPlate::sizeHint() const
{
    // Two text rows, the gap between them and the padding above and below, rounded up so that
    // nothing is cut. With rows of 15.2 and 12.9 this is 15.2 + 5 + 12.9 + 20 = 53.1, hence 54.
    const qreal height = QFontMetricsF(headlineFont()).height() + lineSpacing +
                         QFontMetricsF(captionFont()).height();
    return {200, int(std::ceil(height + 2 * padding))};
}

QSize AccountStatusPlate::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

void AccountStatusPlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect());
    ConsoleCardPainter::fillCard(painter, plate, plateRadius,
                                 ConsoleTheme::surfacePrimary().resolved());
    ConsoleCardPainter::strokeCardBorder(painter, plate, plateRadius,
                                         ConsoleTheme::hairline().resolved());

    const QRectF content = plate.adjusted(padding, padding, -padding, -padding);
    const qreal headlineHeight = QFontMetricsF(headlineFont()).height();
    const QRectF headlineRow(content.left(), content.top(), content.width(), headlineHeight);

    // Without a pen the dot is a plain disc of exactly dotDiameter, with no outline added around
    // it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor().resolved());
    painter.drawEllipse(QRectF(headlineRow.left(), headlineRow.center().y() - dotDiameter / 2,
                               dotDiameter, dotDiameter));

    const QSize chevron = ConsoleSymbol::symbolSize(chevronPoints);
    const QRectF chevronRect(headlineRow.right() - chevron.width(),
                             headlineRow.center().y() - chevron.height() / 2.0, chevron.width(),
                             chevron.height());
    ConsoleSymbol::paint(painter, chevronRect, QStringLiteral("chevron.right"),
                         ConsoleTheme::tertiaryInk().resolved());

    // The headline gets what the dot and the chevron leave. On a plate 200 wide with a chevron 10
    // wide, the content runs from 10 to 190, the text starts at 10 + 7 + 7 = 24 and may be 180 - 7
    // - 24 = 149 wide.
    const qreal textLeft = headlineRow.left() + dotDiameter + rowSpacing;
    const QRectF headlineRect(textLeft, headlineRow.top(),
                              chevronRect.left() - rowSpacing - textLeft, headlineHeight);
    painter.setFont(headlineFont());
    // Text is drawn with the pen, which was switched off for the dot, so it has to be set again.
    painter.setPen(ConsoleTheme::primaryInk().resolved());
    painter.drawText(
        headlineRect, Qt::AlignLeft | Qt::AlignVCenter,
        // A name cut short may have lost the marks that close its direction controls.
        OutsideText::isolated(QFontMetricsF(headlineFont())
                                  .elidedText(headline(), Qt::ElideRight, headlineRect.width())));

    // The caption starts under the dot and uses the full content width, as the chevron occupies
    // only the headline row.
    const QRectF captionRect(content.left(), headlineRow.bottom() + lineSpacing, content.width(),
                             QFontMetricsF(captionFont()).height());
    painter.setFont(captionFont());
    painter.setPen(ConsoleTheme::tertiaryInk().resolved());
    painter.drawText(
        captionRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(captionFont()).elidedText(caption(), Qt::ElideRight, captionRect.width()));
}
