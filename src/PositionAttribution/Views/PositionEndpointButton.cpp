#include "PositionAttribution/Views/PositionEndpointButton.h"

#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTheme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double dot = 7;
constexpr double gap = 6;

} // namespace

PositionEndpointButton::PositionEndpointButton(QWidget* parent) : ConsolePlainButton(parent)
{
    ConsoleFocusRing::setControlRadius(*this, 4);
    setObjectName(QStringLiteral("positionEndpointButton"));
    setToolTip(QStringLiteral("Configure first-party or local research backend URL"));
    setCursor(Qt::PointingHandCursor);
}

void PositionEndpointButton::setStatus(const QString& label, bool live)
{
    if (m_label == label && m_live == live)
        return;
    m_label = label;
    m_live = live;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize PositionEndpointButton::sizeHint() const
{
    const QFontMetricsF metrics(ConsoleFont::secondary());
    return {int(std::ceil(dot + gap + metrics.horizontalAdvance(m_label))) + 2,
            int(std::ceil(std::max(metrics.height(), dot))) + 4};
}

void PositionEndpointButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.6);
    const double middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush((m_live ? ConsoleTheme::emerald() : ConsoleTheme::violetSoft()).resolved());
    painter.drawEllipse(QRectF(1, middle - dot / 2, dot, dot));
    painter.setFont(ConsoleFont::secondary());
    painter.setPen(ConsoleTheme::secondaryInk().resolved());
    painter.drawText(QRectF(1 + dot + gap, 0, width() - dot - gap - 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_label);
}
