#pragma once

#include <QList>
#include <QString>

// Tick values a reader can count in: steps of 1, 2 or 5 times a power of ten, on a domain
// widened to whole steps. Pure arithmetic, no drawing.
namespace NiceTicks {

struct TickChoice
{
    double low = 0; // the widened domain
    double high = 1;
    double step = 1; // mantissa × 10^exponent; for logarithmic ticks the ratio between decades
    int mantissa = 1;
    int exponent = 0;
    QList<double> values; // ascending, inside [low, high]
};

// Linear ticks for about approximateCount intervals over [low, high]. Bounds in either order;
// a non-finite bound takes the other's value (both non-finite: 0 to 1); a zero-width range is
// widened around its value (0 becomes -1 to 1).
TickChoice linear(double low, double high, int approximateCount);

// Ticks of a base-10 logarithmic axis over positive [low, high]: 1, 2 and 5 times powers of ten
// over narrow ranges, powers of ten (every few decades) over wide ones. The domain is widened to
// the next such value on each side. Non-positive or non-finite bounds fall back to 1 to 10.
TickChoice logarithmic(double low, double high, int approximateCount);

// A printf template that tells neighbouring ticks apart without trailing noise: "%.1f" for steps
// of 0.2, "%.0f" for 50, and a "%g" form for huge or tiny magnitudes ("1e+12").
QString automaticFormat(const TickChoice& ticks);
QString automaticLogarithmicFormat();

} // namespace NiceTicks
