#include "Design/AramidWeaveBackdrop.h"

#include <QEvent>
#include <QPainter>

namespace {

QColor lightThread(ConsoleAppearance appearance)
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f,
                            appearance == ConsoleAppearance::dark ? 0.022f : 0.028f);
}

QColor darkThread(ConsoleAppearance appearance)
{
    return QColor::fromRgbF(0.0f, 0.0f, 0.0f,
                            appearance == ConsoleAppearance::dark ? 0.032f : 0.022f);
}

} // namespace

AramidWeaveBackdrop::AramidWeaveBackdrop(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QList<AramidWeaveBackdrop::Line> AramidWeaveBackdrop::lines(const QSizeF& size,
                                                            ConsoleAppearance appearance)
{
    const qreal width = size.width();
    const qreal fall = 0.25 * width;
    QList<Line> result;
    for (qreal y = -10.0; y < size.height() + 10.0; y += 10.0) {
        result.append({QLineF(0.0, y, width, y + fall), lightThread(appearance)});
        result.append({QLineF(0.0, y + 5.0, width, y + 5.0 + fall), darkThread(appearance)});
    }
    return result;
}

void AramidWeaveBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Line& thread : lines(size(), currentConsoleAppearance())) {
        painter.setPen(QPen(thread.color, 1.0, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(thread.line);
    }
}
