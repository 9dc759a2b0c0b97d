#include "Design/AramidWeaveBackdrop.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace {

constexpr qreal threadPeriod = 10.0; // points from a light thread to the next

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
    for (qreal y = -10.0; y < size.height() + 10.0; y += threadPeriod) {
        result.append({QLineF(0.0, y, width, y + fall), lightThread(appearance)});
        result.append({QLineF(0.0, y + 5.0, width, y + 5.0 + fall), darkThread(appearance)});
    }
    return result;
}

QImage AramidWeaveBackdrop::weave(const QSize& size, qreal pixelRatio, ConsoleAppearance appearance)
{
    const QSize pixels(int(std::ceil(size.width() * pixelRatio)),
                       int(std::ceil(size.height() * pixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    if (image.isNull())
        return image;

    // A row meets the threads that start within a quarter-width above it. Once that reach lies
    // below the first thread (y = -10), the threads of a row and of the row 10 points higher
    // are the same ones, 10 points apart: antialiased at the same fractions of a pixel when 10
    // points are whole pixels, so that row is an exact copy.
    const double period = threadPeriod * pixelRatio;
    const bool repeats = period >= 1 && period == std::floor(period);
    const double repeatsBelow = 0.25 * size.width() + threadPeriod + 2; // points, with AA margin
    const int drawnRows =
        repeats ? std::min(pixels.height(), int(std::ceil(repeatsBelow * pixelRatio + period)))
                : pixels.height();
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The raster engine strokes hairlines several times faster (measured) when it has a
        // rectangle to clip to; the image's own rectangle changes no pixel.
        painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(size)));
        for (const Line& thread : lines(size, appearance)) {
            // Threads that start lower only reach rows that are copied over below.
            if (thread.line.y1() * pixelRatio > drawnRows + 1)
                break;
            painter.setPen(QPen(thread.color, 1.0, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(thread.line);
        }
    }
    const int step = int(period);
    for (int y = drawnRows; y < pixels.height(); ++y)
        std::memcpy(image.scanLine(y), image.constScanLine(y - step), size_t(image.bytesPerLine()));
    return image;
}

void AramidWeaveBackdrop::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const ConsoleAppearance appearance = currentConsoleAppearance();
    if (m_weave.isNull() || m_weaveSize != size() || m_weave.devicePixelRatio() != ratio ||
        m_weaveAppearance != appearance) {
        m_weave = weave(size(), ratio, appearance);
        m_weaveSize = size();
        m_weaveAppearance = appearance;
    }
    QPainter(this).drawImage(QPointF(0, 0), m_weave);
}
