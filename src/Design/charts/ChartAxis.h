#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// The settings of one axis. Everything left at its default is automatic: the scale kind follows
// the marks (categories make a categorical axis), the domain spans the marks and is widened to
// nice ticks, and labels get a printf template fitting the tick step.
struct ChartAxis
{
    enum class ScaleKind
    {
        Linear,
        Logarithmic
    };

    QString title;
    bool hidden = false;        // no grid, ticks, labels or title
    bool onLeadingEdge = false; // y axis only: labels on the left instead of the right

    ScaleKind scaleKind = ScaleKind::Linear;
    std::optional<std::pair<double, double>> domain; // fixed, not widened
    // Absent: zero is inside the domain when bars or areas stand on this axis.
    std::optional<bool> includesZero;
    QList<double> tickValues; // fixed marks; empty: automatic
    QStringList categories;   // fixed order of a categorical axis; empty: order of appearance

    // Tick labels: a printf template with one number ("%.0f%%"), or a function that wins over
    // it; an empty text leaves the mark without a label.
    QString labelFormat;
    std::function<QString(double)> labelFormatter;

    bool showsGrid = true;
    bool showsTicks = true;
    bool showsLabels = true;

    // The text of a numeric tick: the formatter, else the template (given or automatic).
    QString labelFor(double value, const QString& automaticFormat) const;
};
