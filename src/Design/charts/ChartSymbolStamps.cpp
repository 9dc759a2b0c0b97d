#include "Design/charts/ChartSymbolStamps.h"

#include "Design/charts/ChartRaster.h"
#include "Design/charts/ChartSymbols.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr int phasesPerPixel = 4;

// A whole pixel and the quarter-pixel offset within it nearest to a coordinate.
std::pair<int, int> split(double coordinate)
{
    const double whole = std::floor(coordinate);
    int phase = int(std::lround((coordinate - whole) * phasesPerPixel));
    int pixel = int(whole);
    if (phase == phasesPerPixel) {
        phase = 0;
        ++pixel;
    }
    return {pixel, phase};
}

// Symbols this far from the origin or this large are filled directly; the stamp's integer
// arithmetic and its image stay small.
constexpr double stampLimit = 1e6;
constexpr double largestStampSide = 128;

} // namespace

void ChartSymbolStamps::paint(QPainter& painter, PointSymbol symbol, const QRectF& box,
                              const QColor& colour)
{
    if (box.isEmpty() || !colour.isValid())
        return;
    const bool stampable = ChartRaster::paintsWholePixels(painter) &&
                           box.width() <= largestStampSide && std::abs(box.left()) < stampLimit &&
                           std::abs(box.top()) < stampLimit;
    if (!stampable) {
        painter.fillPath(symbolPath(symbol, box), colour);
        return;
    }
    const auto [pixelX, phaseX] = split(box.left());
    const auto [pixelY, phaseY] = split(box.top());
    const Key key{symbol, box.width(), colour.rgba64(), phaseX, phaseY};
    painter.drawImage(QPoint(pixelX, pixelY), stamp(key));
}

const QImage& ChartSymbolStamps::stamp(const Key& key)
{
    auto found = m_stamps.find(key);
    if (found != m_stamps.end())
        return *found;
    // Room for the symbol shifted by up to three quarters of a pixel, and for its soft edge.
    const int extent = int(std::ceil(key.side)) + 2;
    QImage image(extent, extent, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF origin(double(key.phaseX) / phasesPerPixel,
                             double(key.phaseY) / phasesPerPixel);
        painter.fillPath(symbolPath(key.symbol, QRectF(origin, QSizeF(key.side, key.side))),
                         QColor::fromRgba64(key.colour));
    }
    return *m_stamps.insert(key, image);
}
