/*
 * Builds full-length rules and answers which series a mark belongs to and whether the chart's
 * colour scale colours it. Both questions visit the variant with one overload per mark type, so a
 * type added to ChartMark needs an overload in each visitor to compile.
 */
#include "Design/charts/ChartMark.h"

// `from` and `to` stay unset, so the rule runs from edge to edge.
RuleMark RuleMark::horizontal(const ChartValue& y, const ChartStroke& stroke)
{
    RuleMark rule;
    rule.orientation = Qt::Horizontal;
    rule.at = y;
    rule.stroke = stroke;
    return rule;
}

RuleMark RuleMark::vertical(const ChartValue& x, const ChartStroke& stroke)
{
    RuleMark rule;
    rule.orientation = Qt::Vertical;
    rule.at = x;
    rule.stroke = stroke;
    return rule;
}

namespace {

struct SeriesVisitor
{
    // A rule has no series, so isColouredBySeries is false for it even when its stroke has no
    // colour.
    QString operator()(const RuleMark&) const { return {}; }
    QString operator()(const LineMark& mark) const { return mark.series; }
    QString operator()(const AreaMark& mark) const { return mark.series; }
    QString operator()(const PointMark& mark) const { return mark.series; }
    QString operator()(const BarMark& mark) const { return mark.series; }
    QString operator()(const RectangleMark& mark) const { return mark.series; }
};

struct ColourVisitor
{
    QColor operator()(const RuleMark& mark) const { return mark.stroke.color; }
    QColor operator()(const LineMark& mark) const { return mark.stroke.color; }
    QColor operator()(const AreaMark& mark) const { return mark.fill; }
    QColor operator()(const PointMark& mark) const { return mark.color; }
    QColor operator()(const BarMark& mark) const { return mark.fill; }
    QColor operator()(const RectangleMark& mark) const { return mark.fill; }
};

} // namespace

QString seriesOf(const ChartMark& mark)
{
    return std::visit(SeriesVisitor{}, mark);
}

// A line of series "A" with an invalid stroke colour gives true; with a colour set, or an empty
// series, false.
bool isColouredBySeries(const ChartMark& mark)
{
    return !seriesOf(mark).isEmpty() && !std::visit(ColourVisitor{}, mark).isValid();
}
