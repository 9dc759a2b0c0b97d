/*
 * Draws an SVG resource, loaded once by the constructor, clipped to a circle of fixed size, and
 * then a border over its edge.
 */
#include "Shell/BrandMarkView.h"

#include "Design/ConsoleTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int markSize = 34;
// The artwork has a margin of its own; enlarging it fills the circle.
constexpr qreal enlargement = 1.16;

} // namespace

BrandMarkView::BrandMarkView(QWidget* parent)
    : QWidget(parent), m_renderer(QStringLiteral(":/YarvoBrandMark.svg"))
{
    setFixedSize(markSize, markSize);
    setObjectName(QStringLiteral("YarvoBrandMark"));
}

void BrandMarkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect());
    QPainterPath circle;
    circle.addEllipse(frame);
    painter.setClipPath(circle);
    // 34 * 1.16 = 39.44, so the centred artwork overhangs the frame by 2.72 on each side and the
    // clip cuts that off.
    const qreal side = frame.width() * enlargement;
    m_renderer.render(
        &painter, QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side));
    painter.setClipping(false);
    painter.setPen(QPen(ConsoleTheme::strongHairline().resolved(), 1));
    painter.setBrush(Qt::NoBrush);
    // Half the pen's width inwards keeps the whole stroke inside the widget.
    painter.drawEllipse(frame.adjusted(0.5, 0.5, -0.5, -0.5));
}
