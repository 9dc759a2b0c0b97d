/*
 * Works out what a chart's series look like from its marks and colour scale: their order, colours,
 * symbols, bar slots and legend entries. seriesOrder() is the base of it all, since palette
 * colours, symbols and slots depend on a series' place in that order. Nothing is cached, so a
 * change to the marks or the colour scale shows in the next call, and each call walks the lists
 * again.
 */
#include "Design/charts/Chart.h"

#include "Design/charts/ChartStyle.h"

#include <algorithm>
#include <array>

namespace {

// The order here decides which series gets which symbol. The cycle wraps, so a fifth series is a
// circle again.
constexpr std::array<PointSymbol, 4> symbolCycle{PointSymbol::Circle, PointSymbol::Square,
                                                 PointSymbol::Triangle, PointSymbol::Diamond};

ChartLegendEntry::Swatch swatchOf(PointSymbol symbol)
{
    switch (symbol) {
    case PointSymbol::Square:
        return ChartLegendEntry::Swatch::Square;
    case PointSymbol::Triangle:
        return ChartLegendEntry::Swatch::Triangle;
    case PointSymbol::Diamond:
        return ChartLegendEntry::Swatch::Diamond;
    case PointSymbol::Circle:
        break;
    }
    return ChartLegendEntry::Swatch::Circle;
}

} // namespace

QStringList Chart::seriesOrder() const
{
    QStringList order;
    for (const auto& [series, color] : seriesColors)
        if (!order.contains(series))
            order.append(series);
    for (const ChartMark& mark : marks) {
        const QString series = seriesOf(mark);
        // Marks without a series name add nothing to the order.
        if (!series.isEmpty() && !order.contains(series))
            order.append(series);
    }
    return order;
}

QColor Chart::seriesColor(const QString& series, const ChartStyle& style) const
{
    // A colour given in the scale wins. If a name is listed twice, its first colour counts.
    for (const auto& [name, color] : seriesColors)
        if (name == series)
            return color;
    // Palette colours go to the series the scale leaves out, in their order.
    qsizetype paletteIndex = 0;
    for (const QString& name : seriesOrder()) {
        if (name == series)
            return style.seriesColor(paletteIndex);
        // Series with a scale colour don't use up a palette place. With A in the scale and B and C
        // only in the marks, B gets palette index 0 and C gets 1.
        const bool scaled = std::any_of(seriesColors.begin(), seriesColors.end(),
                                        [&name](const auto& entry) { return entry.first == name; });
        if (!scaled)
            ++paletteIndex;
    }
    // A series the chart doesn't know gets the index after the last one handed out, 2 in that
    // example.
    return style.seriesColor(paletteIndex);
}

PointSymbol Chart::seriesSymbol(const QString& series) const
{
    if (!symbolsBySeries)
        return PointSymbol::Circle;
    // The index counts all series, including those in the colour scale, unlike the palette index
    // in seriesColor().
    const qsizetype index = seriesOrder().indexOf(series);
    if (index < 0)
        return PointSymbol::Circle;
    return symbolCycle[size_t(index) % symbolCycle.size()];
}

// Walks seriesOrder() and not the marks, so the slots within a band keep the legend's order
// whatever order the bars were added in. One dodged bar is enough to give its series a slot.
QStringList Chart::dodgeSlots() const
{
    QStringList slotNames;
    for (const QString& series : seriesOrder()) {
        const bool dodged = std::any_of(marks.begin(), marks.end(), [&series](const ChartMark& m) {
            const auto* bar = std::get_if<BarMark>(&m);
            return bar && bar->dodgeBySeries && bar->series == series;
        });
        if (dodged)
            slotNames.append(series);
    }
    return slotNames;
}

QList<ChartLegendEntry> Chart::legendEntries(const ChartStyle& style) const
{
    if (!legend.entries.isEmpty())
        return legend.entries;
    QList<ChartLegendEntry> entries;
    for (const QString& series : seriesOrder()) {
        // The first mark coloured by this series decides the look of its legend entry; later marks
        // of another type don't change it.
        const ChartMark* first = nullptr;
        for (const ChartMark& mark : marks) {
            if (isColouredBySeries(mark) && seriesOf(mark) == series) {
                first = &mark;
                break;
            }
        }
        const bool scaled = std::any_of(seriesColors.begin(), seriesColors.end(),
                                        [&series](const auto& e) { return e.first == series; });
        // A series listed in the colour scale keeps its entry even when no mark uses it, and first
        // is then null below.
        if (!first && !scaled)
            continue;
        ChartLegendEntry entry;
        entry.label = series;
        entry.color = seriesColor(series, style);
        entry.swatch = swatchOf(seriesSymbol(series));
        // With symbolsBySeries set, a line keeps its point symbol as swatch, since the symbol is
        // what tells the series apart.
        if (const auto* line = first ? std::get_if<LineMark>(first) : nullptr;
            line && !symbolsBySeries) {
            entry.swatch = ChartLegendEntry::Swatch::Line;
            entry.dash = line->stroke.dash;
        }
        // Comes last so that filled marks get a square even when the series has a symbol of its
        // own.
        if (first &&
            (std::holds_alternative<BarMark>(*first) || std::holds_alternative<AreaMark>(*first) ||
             std::holds_alternative<RectangleMark>(*first)))
            entry.swatch = ChartLegendEntry::Swatch::Square;
        entries.append(entry);
    }
    return entries;
}

bool Chart::showsLegend(const ChartStyle& style) const
{
    switch (legend.visibility) {
    case ChartLegend::Visibility::Hidden:
        return false;
    case ChartLegend::Visibility::Visible:
        return true;
    case ChartLegend::Visibility::Automatic:
        break;
    }
    return !legendEntries(style).isEmpty();
}
