/*
 * Paints a button by hand from a title and an active flag. The flag picks the plate, the ink and
 * the font weight, and titleFont() serves both measuring and painting, so the reserved width fits
 * the weight that is drawn.
 */
#include "DerivativesModeler/Views/SurfaceCameraPresetButton.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal horizontalInset = 10.0;
constexpr qreal verticalInset = 5.0;
constexpr qreal titlePoints = 12.0;
constexpr qreal cornerRadius = 5.0;
// A plain button dims its label while it is held down.
constexpr qreal pressedOpacity = 0.7;

} // namespace

SurfaceCameraPresetButton::SurfaceCameraPresetButton(const QString& title, QWidget* parent)
    : ConsolePlainButton(parent), m_title(title)
{
    // The title is not passed on as the button's text, so assistive tools are given it here.
    setAccessibleName(title);
}

void SurfaceCameraPresetButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // The title changes weight with the highlight, and with it the button's width.
    updateGeometry();
    update();
}

QSize SurfaceCameraPresetButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // Rounded up so that the title is not cut: an advance of 50.3 gives 2 * 10 + 50.3 = 70.3,
    // hence 71.
    return {int(std::ceil(2 * horizontalInset + metrics.horizontalAdvance(m_title))),
            int(std::ceil(2 * verticalInset + metrics.height()))};
}

QSize SurfaceCameraPresetButton::minimumSizeHint() const
{
    // Equal to the hint, so a layout does not squeeze the button below its title.
    return sizeHint();
}

void SurfaceCameraPresetButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    ConsoleCardPainter::paintSegmentPlate(painter, bounds, cornerRadius, m_active,
                                          showsKeyboardFocus());
    // Set after the plate is painted, so that only the title dims and the focus mark keeps its
    // full strength.
    if (isDown())
        painter.setOpacity(pressedOpacity);
    painter.setFont(titleFont());
    painter.setPen(m_active ? ConsoleTheme::primaryInk().resolved()
                            : ConsoleTheme::secondaryInk().resolved());
    painter.drawText(bounds.adjusted(horizontalInset, 0, -horizontalInset, 0), Qt::AlignCenter,
                     m_title);
}

QFont SurfaceCameraPresetButton::titleFont() const
{
    return ConsoleFont::system(titlePoints, m_active ? QFont::DemiBold : QFont::Medium);
}
