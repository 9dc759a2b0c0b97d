#pragma once

#include "Design/charts/ChartMark.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>

class QPainter;

// Point symbols of one paint. A chart draws hundreds of small symbols of a few looks; filling
// each outline anew costs a curve flattening and a rasterisation per point. Each look (symbol,
// size, colour) is drawn once per quarter-pixel offset into a small image and then copied to
// every point it serves: a point lands within an eighth of a pixel of its place, which no eye
// tells apart. Where the painter does not paint whole device pixels (a scaled or rotated
// painter) each symbol is filled as before.
class ChartSymbolStamps
{
public:
    // Fills the symbol in the square box with the colour (antialiased, without outline).
    void paint(QPainter& painter, PointSymbol symbol, const QRectF& box, const QColor& colour);

private:
    struct Key
    {
        PointSymbol symbol = PointSymbol::Circle;
        double side = 0;
        QRgba64 colour;
        int phaseX = 0; // quarters of a pixel
        int phaseY = 0;

        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept
    {
        return qHashMulti(seed, int(key.symbol), key.side, quint64(key.colour), key.phaseX,
                          key.phaseY);
    }

    const QImage& stamp(const Key& key);

    QHash<Key, QImage> m_stamps;
};
