/*
 * Draws a flat button made of a coloured dot and a one-line status label. setStatus stores the
 * status, refreshes the accessible texts and tooltip, and asks for a new layout and repaint;
 * sizeHint and paintEvent then both work from the stored status. The dot, the gap and the font are
 * shared by measuring and painting, so a change to one must be made in the other.
 */
#include "PositionAttribution/Views/PositionEndpointButton.h"

#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double dot = 7;
constexpr double gap = 6;
const QString configureHint = QStringLiteral("Configure first-party or local research backend URL");

ConsoleColor toneColor(PositionSourceStatus::Tone tone)
{
    switch (tone) {
    case PositionSourceStatus::Tone::live:
        return ConsoleTheme::emerald();
    case PositionSourceStatus::Tone::replayed:
        return ConsoleTheme::violetSoft();
    case PositionSourceStatus::Tone::failed:
        return ConsoleTheme::crimson();
    }
    return ConsoleTheme::violetSoft();
}

// Rounds up and adds 2 for the edges: a text 80.4 wide gives ceil(7 + 6 + 80.4) + 2 = 96. Painting
// starts the text at 14, which leaves it 82.
int widthFor(const QString& text)
{
    return int(std::ceil(dot + gap +
                         QFontMetricsF(ConsoleFont::secondary()).horizontalAdvance(text))) +
           2;
}

} // namespace

PositionEndpointButton::PositionEndpointButton(QWidget* parent) : ConsolePlainButton(parent)
{
    ConsoleFocusRing::setControlRadius(*this, 4);
    setObjectName(QStringLiteral("positionEndpointButton"));
    ConsolePlainText::setToolTip(*this, configureHint);
    setCursor(Qt::PointingHandCursor);
    // Fixed: no layout gives it less than its whole text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PositionEndpointButton::setStatus(const PositionSourceStatus& status)
{
    // An unchanged status costs no layout pass or repaint.
    if (m_status == status)
        return;
    m_status = status;
    ConsolePlainText::setAccessibleName(*this, status.label);
    ConsolePlainText::setAccessibleDescription(*this, status.detail);
    ConsolePlainText::setToolTip(*this, status.label + QStringLiteral("\n") + status.detail +
                                            QStringLiteral("\n\n") + configureHint);
    // The size policy is fixed, so the hint is the size; the layout has to ask for it again when
    // the label changes length.
    updateGeometry();
    update();
}

QSize PositionEndpointButton::sizeHint() const
{
    const QFontMetricsF metrics(ConsoleFont::secondary());
    return {widthFor(m_status.label), int(std::ceil(std::max(metrics.height(), dot))) + 4};
}

void PositionEndpointButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that dot and label dim together while pressed.
    if (isDown())
        painter.setOpacity(0.6);
    const double middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(toneColor(m_status.tone).resolved());
    painter.drawEllipse(QRectF(1, middle - dot / 2, dot, dot));
    painter.setFont(ConsoleFont::secondary());
    painter.setPen(ConsoleTheme::secondaryInk().resolved());
    // Begins after the 1 pixel margin, the dot and the gap, at x = 14, and ends at the button's
    // right edge.
    const QRectF textBox(1 + dot + gap, 0, width() - dot - gap - 1, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     OutsideText::oneLine(m_status.label));
}
