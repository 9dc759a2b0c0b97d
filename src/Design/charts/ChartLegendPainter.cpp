/*
 * Paints a legend from boxes already worked out, so nothing is measured or wrapped here. Each
 * placement with a swatch box goes through paintSwatch first, then its label is written in its own
 * box. Both functions save and restore the painter, so a swatch's pen, brush and antialiasing
 * reach neither the label after it nor the caller.
 */
#include "Design/charts/ChartLegendPainter.h"

#include "Design/charts/ChartStroke.h"
#include "Design/charts/ChartStyle.h"
#include "Design/charts/ChartSymbols.h"
#include "Design/charts/ChartText.h"

#include <QPainter>

namespace ChartLegendPainter {

void paintSwatch(QPainter& painter, const QRectF& box, const ChartLegendEntry& entry)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (entry.swatch) {
    case ChartLegendEntry::Swatch::Line: {
        // The line is 2 wide whatever the series' own stroke width; only the colour and dash come
        // from the entry.
        ChartStroke stroke = ChartStroke::solid(entry.color, 2);
        stroke.dash = entry.dash;
        painter.setPen(stroke.pen());
        painter.drawLine(QPointF(box.left(), box.center().y()),
                         QPointF(box.right(), box.center().y()));
        break;
    }
    case ChartLegendEntry::Swatch::Square:
        // No outline, since a pen would draw past the edge of the box.
        painter.setPen(Qt::NoPen);
        painter.setBrush(entry.color);
        painter.drawRoundedRect(box, 2, 2);
        break;
    case ChartLegendEntry::Swatch::Circle:
    case ChartLegendEntry::Swatch::Triangle:
    case ChartLegendEntry::Swatch::Diamond: {
        const PointSymbol symbol =
            entry.swatch == ChartLegendEntry::Swatch::Triangle  ? PointSymbol::Triangle
            : entry.swatch == ChartLegendEntry::Swatch::Diamond ? PointSymbol::Diamond
                                                                : PointSymbol::Circle;
        painter.setPen(Qt::NoPen);
        painter.setBrush(entry.color);
        // Symbols are inset by 1 on each side, so a swatch box of 10 holds a symbol of 8.
        painter.drawPath(symbolPath(symbol, box.adjusted(1, 1, -1, -1)));
        break;
    }
    }
    painter.restore();
}

void paint(QPainter& painter, const QList<LegendItemPlacement>& placements, const ChartStyle& style)
{
    painter.save();
    painter.setFont(style.legendFont);
    for (const LegendItemPlacement& placement : placements) {
        // An entry without a marker names its series in the series' colour.
        const bool marked = !placement.swatch.isEmpty();
        if (marked)
            paintSwatch(painter, placement.swatch, placement.entry);
        // Set anew for each entry, because the one before may have left its own colour. An
        // unmarked entry without a valid colour falls back to the text colour.
        painter.setPen(marked || !placement.entry.color.isValid() ? style.text
                                                                  : placement.entry.color);
        ChartText::draw(painter, style.legendFont, placement.label,
                        Qt::AlignLeft | Qt::AlignVCenter, placement.entry.label);
    }
    painter.restore();
}

} // namespace ChartLegendPainter
