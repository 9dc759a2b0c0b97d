/*
 * Turns a chart and a size into the rectangles, scales and tick positions that painting and
 * hovering need. Sizes are settled in a fixed order, since each depends on the one before: the
 * heights below and above the plot give its height, that gives the y ticks, their labels give the
 * y axis width, and the width left gives the x ticks. On the way, planAxis picks an axis's values,
 * numericLabels writes them, makeScale maps them to pixels and ticksOf joins the three. Nothing is
 * kept between calls.
 */
#include "Design/charts/ChartLayout.h"

#include "Design/charts/Chart.h"
#include "Design/charts/ChartDomain.h"
#include "Design/charts/ChartStyle.h"
#include "Design/charts/ChartText.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace ChartLayout {

namespace {

constexpr double legendGap = 10; // between the x axis (or its title) and the legend
constexpr double titleGap = 4;   // between tick labels and an axis title
constexpr double swatchSide = 10;
constexpr double swatchGap = 6; // between a swatch and its label
constexpr double entryGap = 16; // between legend entries
constexpr double rowGap = 4;    // between wrapped legend rows
// Room asked for per tick when choosing a count: a plot 450 wide asks for 5 x ticks, one 450 high
// for 10 y ticks.
constexpr double pixelsPerXTick = 90;
constexpr double pixelsPerYTick = 45;
constexpr double categoryLabelShare = 0.35; // of the chart's width, for y category labels
constexpr double labelSpacing = 12;         // least room between neighbouring x labels

// What is settled about an axis before its pixel range is known. `categorical` tells which fields
// count: the categories, or the ticks with their format and scale kind.
struct AxisPlan
{
    bool categorical = false;
    QStringList categories;
    NiceTicks::TickChoice ticks;
    QString format;
    ContinuousScale::Kind kind = ContinuousScale::Kind::Linear;
};

// Rounds down but asks for at least 2: 400 pixels at 45 each give 8, and 60 pixels give 2. Only
// the x axis loop in resolve goes lower, to 1.
int tickCount(double length, double pixelsPerTick)
{
    return std::max(2, int(length / pixelsPerTick));
}

// The count matters only to a numeric axis; a categorical one returns early with its ticks, format
// and kind at their defaults.
AxisPlan planAxis(const ChartAxis& axis, const ChartDomain::AxisData& data, int count)
{
    AxisPlan plan;
    plan.categorical = ChartDomain::isCategorical(axis, data);
    if (plan.categorical) {
        plan.categories = ChartDomain::categories(axis, data);
        return plan;
    }
    plan.ticks = ChartDomain::ticks(axis, data, count);
    // The format is derived from the chosen ticks, so a plan made again with another count may
    // also write its numbers differently.
    plan.format = ChartDomain::automaticFormat(axis, plan.ticks);
    plan.kind = axis.scaleKind == ChartAxis::ScaleKind::Logarithmic
                    ? ContinuousScale::Kind::Logarithmic
                    : ContinuousScale::Kind::Linear;
    return plan;
}

// The range may run backwards: resolve passes the plot's bottom as the start of a numeric y axis,
// so that larger values get smaller pixel values.
AxisScale makeScale(const AxisPlan& plan, double rangeStart, double rangeEnd)
{
    if (plan.categorical)
        return CategoricalScale(plan.categories, rangeStart, rangeEnd);
    return ContinuousScale(plan.kind, plan.ticks.low, plan.ticks.high, rangeStart, rangeEnd);
}

// Gives one string per tick, empty when the axis shows no labels, so that labels and tick values
// stay paired by index. dropCrowdedLabels and ticksOf rely on that pairing.
QStringList numericLabels(const ChartAxis& axis, const AxisPlan& plan)
{
    QStringList labels;
    for (double value : plan.ticks.values)
        labels.append(axis.showsLabels ? axis.labelFor(value, plan.format) : QString());
    return labels;
}

// Where even the fewest ticks leave labels overlapping (long labels on a narrow chart), a label
// that would run into the one before it is left blank; its tick and grid line stay.
void dropCrowdedLabels(QStringList& labels, const AxisPlan& plan, const AxisScale& scale,
                       const QFont& font)
{
    // Right edge of the last label kept; a blanked label does not move it. With labels 40 wide at
    // pixels 0, 50 and 100, the first ends at 20, the second would start at 30, short of 32, and
    // is blanked, and the third starts at 80 and stays.
    std::optional<double> lastRight;
    for (qsizetype i = 0; i < labels.size() && i < plan.ticks.values.size(); ++i) {
        const auto pixel = scale.map(plan.ticks.values[i]);
        if (!pixel || labels[i].isEmpty())
            continue;
        const double half = ChartText::width(font, labels[i]) / 2;
        if (lastRight && *pixel - half < *lastRight + labelSpacing) {
            labels[i].clear();
            continue;
        }
        lastRight = *pixel + half;
    }
}

// Zero for an empty list or blank texts, so an axis without label text reserves no label width.
double widest(const QStringList& texts, const QFont& font)
{
    double width = 0;
    for (const QString& text : texts)
        width = std::max(width, ChartText::width(font, text));
    return width;
}

QList<AxisTick> ticksOf(const AxisPlan& plan, const QStringList& numeric, const AxisScale& scale,
                        const QFontMetricsF& metrics, double categoryLabelWidth)
{
    QList<AxisTick> ticks;
    if (plan.categorical) {
        for (qsizetype i = 0; i < plan.categories.size(); ++i) {
            const QString& name = plan.categories[i];
            const QString label = metrics.elidedText(name, Qt::ElideRight, categoryLabelWidth);
            // The scale is asked for the full name, as it was built from full names; only the text
            // shown is shortened.
            ticks.append({double(i), label, scale.map(name).value_or(0)});
        }
        return ticks;
    }
    for (qsizetype i = 0; i < plan.ticks.values.size(); ++i) {
        const double value = plan.ticks.values[i];
        // A value the scale cannot map gets no tick at all, whereas a blanked label still leaves
        // its tick in place.
        if (const auto pixel = scale.map(value))
            ticks.append({value, numeric.value(i), *pixel});
    }
    return ticks;
}

// Height above the plot taken by annotations at the top of rules that span the whole plot.
double annotationRoomAbove(const Chart& chart, const ChartStyle& style)
{
    double room = 0;
    for (const ChartMark& mark : chart.marks) {
        const auto* rule = std::get_if<RuleMark>(&mark);
        if (!rule || rule->orientation != Qt::Vertical || rule->from || rule->to)
            continue;
        for (const ChartAnnotation& annotation : rule->annotations) {
            if (annotation.position != ChartAnnotation::Position::Top)
                continue;
            const QFontMetricsF metrics(annotation.font.value_or(style.annotationFont));
            const double height = metrics.height() + annotation.padding.top() +
                                  annotation.padding.bottom() + annotation.spacing;
            // The tallest annotation decides, as the heights are not added up: a 14 high font with
            // padding of 2 above and below and a spacing of 4 needs 22.
            room = std::max(room, height);
        }
    }
    return room;
}

} // namespace

// Rows share one height, so the bottom of the last label is the bottom of the whole legend;
// resolve measures it that way.
QList<LegendItemPlacement> layoutLegend(const QList<ChartLegendEntry>& entries,
                                        const ChartStyle& style, double left, double top,
                                        double width, bool markers)
{
    const QFontMetricsF metrics(style.legendFont);
    const double rowHeight = markers ? std::max(metrics.height(), swatchSide) : metrics.height();
    const double labelOffset = markers ? swatchSide + swatchGap : 0;
    QList<LegendItemPlacement> placements;
    double x = left;
    double y = top;
    for (const ChartLegendEntry& entry : entries) {
        const double labelWidth = ChartText::width(style.legendFont, entry.label);
        const double itemWidth = labelOffset + labelWidth;
        // With markers and a width of 100, labels of 30 and 40 make items of 46 and 56. The second
        // would run from 62 to 118, so it starts a new row. An entry wider than the whole width
        // stays first in its row and runs past the edge.
        if (x > left && x + itemWidth > left + width) { // wrap, unless first in its row
            x = left;
            y += rowHeight + rowGap;
        }
        LegendItemPlacement placement;
        placement.entry = entry;
        // Without markers the swatch stays an empty rectangle, which ChartLegendPainter reads as
        // an unmarked entry.
        if (markers)
            placement.swatch = QRectF(x, y + (rowHeight - swatchSide) / 2, swatchSide, swatchSide);
        placement.label = QRectF(x + labelOffset, y, labelWidth, rowHeight);
        placements.append(placement);
        x += itemWidth + entryGap;
    }
    return placements;
}

ChartGeometry resolve(const Chart& chart, QSizeF size, const ChartStyle& style)
{
    ChartGeometry geometry;
    geometry.bounds = QRectF(QPointF(0, 0), size);
    const QRectF& bounds = geometry.bounds;
    const QFontMetricsF labelMetrics(style.labelFont);
    const QFontMetricsF titleMetrics(style.titleFont);
    const ChartAxis& xAxis = chart.xAxis;
    const ChartAxis& yAxis = chart.yAxis;
    const bool xLabels = !xAxis.hidden && xAxis.showsLabels;
    const bool yLabels = !yAxis.hidden && yAxis.showsLabels;
    const bool xTitled = !xAxis.hidden && !xAxis.title.isEmpty();
    const bool yTitled = !yAxis.hidden && !yAxis.title.isEmpty();
    geometry.yOnLeadingEdge = yAxis.onLeadingEdge;

    // Bottom up: legend, x title, x tick labels. Top: half a label, or annotations above rules.
    double bottom = bounds.bottom();
    double legendTop = bottom;
    QList<ChartLegendEntry> legendEntries;
    if (chart.showsLegend(style)) {
        legendEntries = chart.legendEntries(style);
        // A trial from top 0, only to learn the height. The placement at the end uses the same
        // left edge and width, so it wraps into the same rows.
        const auto trial = layoutLegend(legendEntries, style, bounds.left(), 0, bounds.width(),
                                        chart.legend.showsMarkers);
        const double height = trial.isEmpty() ? 0 : trial.last().label.bottom();
        legendTop = bottom - height;
        bottom = legendTop - legendGap;
    }
    double xTitleTop = bottom;
    // With the bottom at 300 and a title 16 high, the title starts at 284 and the tick labels must
    // end at 280.
    if (xTitled) {
        xTitleTop = bottom - titleMetrics.height();
        bottom = xTitleTop - titleGap;
    }
    if (!xAxis.hidden) {
        if (xAxis.showsTicks)
            bottom -= style.tickLength;
        if (xLabels)
            bottom -= style.labelGap + labelMetrics.height();
    } else if (yLabels) {
        // The lowest y label is centred on the plot's bottom edge; without an x axis below,
        // half of it would fall outside the chart.
        bottom -= labelMetrics.height() / 2;
    }
    // The larger of the two is enough, because the upper half of the top y label and the
    // annotations share the same strip.
    const double top = bounds.top() + std::max(yLabels ? labelMetrics.height() / 2 : 0.0,
                                               annotationRoomAbove(chart, style));
    // At least 1, so that the y scale has a range even when the chart is too short for what
    // surrounds the plot.
    const double plotHeight = std::max(bottom - top, 1.0);

    // The y axis: its labels decide how much width it takes.
    const AxisPlan yPlan = planAxis(yAxis, ChartDomain::collect(chart, Qt::Vertical),
                                    tickCount(plotHeight, pixelsPerYTick));
    const QStringList yNumeric = numericLabels(yAxis, yPlan);
    // In a chart 400 wide, category names get at most 140. ticksOf shortens longer ones to this
    // same width, so reserved and drawn widths agree.
    const double categoryLabelWidth = bounds.width() * categoryLabelShare;
    double yLabelWidth = 0;
    if (yLabels)
        yLabelWidth = yPlan.categorical
                          ? std::min(widest(yPlan.categories, style.labelFont), categoryLabelWidth)
                          : widest(yNumeric, style.labelFont);
    double yAxisWidth = 0;
    if (!yAxis.hidden) {
        if (yAxis.showsTicks && !yPlan.categorical)
            yAxisWidth += style.tickLength;
        if (yLabels)
            yAxisWidth += style.labelGap + yLabelWidth;
    }
    // The title is turned a quarter, so its line height is what it takes from the width.
    const double yTitleWidth = yTitled ? titleMetrics.height() + titleGap : 0;
    double left = bounds.left();
    double right = bounds.right();
    if (yAxis.onLeadingEdge)
        left += yTitleWidth + yAxisWidth;
    else
        right -= yAxisWidth + yTitleWidth;

    // The x axis: fewer ticks until their labels fit side by side.
    const ChartDomain::AxisData xData = ChartDomain::collect(chart, Qt::Horizontal);
    int xCount = tickCount(right - left, pixelsPerXTick);
    AxisPlan xPlan;
    QStringList xNumeric;
    for (;;) {
        xPlan = planAxis(xAxis, xData, xCount);
        xNumeric = numericLabels(xAxis, xPlan);
        // Every label is counted as wide as the widest. In 400 pixels, four labels of 120 need 4 *
        // 132 = 528, so the count drops from 4 to 2; two such labels need 264 and fit.
        const double needed = (widest(xNumeric, style.labelFont) + labelSpacing) * xNumeric.size();
        // Categories and given tick values are planned once, whatever their width. Otherwise the
        // count shrinks on each turn until the labels fit or it reaches 1, which ends the loop.
        if (xPlan.categorical || !xAxis.tickValues.isEmpty() || needed <= right - left ||
            xCount == 1)
            break;
        xCount = std::max(1, xCount * 2 / 3);
    }
    // Labels centred on the first and last tick may stick out of the plot; keep them inside.
    if (xLabels && !xPlan.categorical && !xNumeric.isEmpty()) {
        // A trial scale is needed because the first and last ticks need not lie on the plot's
        // edges. Overhang is measured against the chart, not the plot: a last tick at 400 in a
        // chart 400 wide, with a label 36 wide, moves the right edge in by 18.
        const AxisScale trial = makeScale(xPlan, left, right);
        const auto first = trial.map(xPlan.ticks.values.first());
        const auto last = trial.map(xPlan.ticks.values.last());
        const double firstHalf = ChartText::width(style.labelFont, xNumeric.first()) / 2;
        const double lastHalf = ChartText::width(style.labelFont, xNumeric.last()) / 2;
        if (first && *first - firstHalf < bounds.left())
            left += bounds.left() - (*first - firstHalf);
        if (last && *last + lastHalf > bounds.right())
            right -= (*last + lastHalf) - bounds.right();
        // Uses a new scale, since the edges may just have moved and the ticks with them.
        dropCrowdedLabels(xNumeric, xPlan, makeScale(xPlan, left, right), style.labelFont);
    }

    // The width is kept to at least 1 as well, for when the y axis and its title use up the
    // chart's width.
    geometry.plot =
        QRectF(QPointF(left, top), QPointF(std::max(right, left + 1), top + plotHeight));
    const QRectF& plot = geometry.plot;
    // Numbers grow upwards; categories read from the top down.
    geometry.x = makeScale(xPlan, plot.left(), plot.right());
    geometry.y = yPlan.categorical ? makeScale(yPlan, plot.top(), plot.bottom())
                                   : makeScale(yPlan, plot.bottom(), plot.top());
    geometry.xFormat = xPlan.format;
    geometry.yFormat = yPlan.format;
    // Category names are cut to their band less 4 pixels, but never below 8: a band of 60 leaves
    // 56. Numeric ticks ignore this width.
    if (!xAxis.hidden)
        geometry.xTicks = ticksOf(xPlan, xNumeric, geometry.x, labelMetrics,
                                  std::max(geometry.x.bandWidth() - 4, 8.0));
    if (!yAxis.hidden)
        geometry.yTicks = ticksOf(yPlan, yNumeric, geometry.y, labelMetrics, categoryLabelWidth);

    if (xTitled)
        geometry.xTitle = QRectF(plot.left(), xTitleTop, plot.width(), titleMetrics.height());
    if (yTitled) {
        // The title sits at the chart's outer edge, which leaves the tick labels between it and
        // the plot.
        const double x =
            yAxis.onLeadingEdge ? bounds.left() : bounds.right() - titleMetrics.height();
        geometry.yTitle = QRectF(x, plot.top(), titleMetrics.height(), plot.height());
    }
    if (!legendEntries.isEmpty())
        geometry.legend = layoutLegend(legendEntries, style, bounds.left(), legendTop,
                                       bounds.width(), chart.legend.showsMarkers);
    return geometry;
}

} // namespace ChartLayout
