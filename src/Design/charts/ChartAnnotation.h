#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <optional>

// A text attached to a mark: a value label over a bar, a price tag at the top of a rule.
struct ChartAnnotation
{
    // Which side of the mark the text stands on; Overlay centres it on the mark.
    enum class Position
    {
        Top,
        Bottom,
        Leading,
        Trailing,
        Overlay
    };
    // Along the side: on Top, Bottom and Overlay, Leading lines the text's left edge up with the
    // mark's; on Leading and Trailing, Leading lines up the top edges and Trailing the bottoms.
    enum class Alignment
    {
        Leading,
        Center,
        Trailing
    };

    QString text; // shown as plain text
    Position position = Position::Top;
    Alignment alignment = Alignment::Center;
    double spacing = 4;        // points between the mark and the text's box
    std::optional<QFont> font; // absent: the chart's annotation font
    QColor color;              // invalid: the chart's text colour
    // An optional pill behind the text.
    QColor background; // invalid: no fill
    QColor border;     // invalid: no border; drawn inside the pill's edge
    double borderWidth = 1;
    double cornerRadius = 0;
    QMarginsF padding; // between the text and the pill's edge
};

// Where a box of the given size goes beside the anchor (the mark's bounds).
QRectF placeAnnotation(const QRectF& anchor, QSizeF box, ChartAnnotation::Position position,
                       ChartAnnotation::Alignment alignment, double spacing);
