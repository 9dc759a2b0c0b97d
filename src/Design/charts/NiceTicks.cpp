#include "Design/charts/NiceTicks.h"

#include "Platform/NumberFormat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace NiceTicks {

namespace {

// No chart shows more marks than this; it also bounds the loops when a step is lost in the
// rounding of its bounds.
constexpr int maximumTickCount = 1000;

// The value t × mantissa × 10^exponent, computed so that decimal steps give the double nearest
// the decimal (3 × 0.1 gives 0.3, not 0.30000000000000004).
double tickValue(double t, int mantissa, int exponent)
{
    if (exponent >= 0)
        return t * mantissa * std::pow(10.0, exponent);
    return t * mantissa / std::pow(10.0, -exponent);
}

struct Increment
{
    int mantissa = 1;
    int exponent = 0;
    double step() const { return tickValue(1, mantissa, exponent); }
};

// Steps are at least 10^-300, a normal double whose power of ten is one too. A span narrower
// than that (a zero or subnormal width, which divides to 0) is widened to whole steps of
// 10^-300, and nothing ever takes the logarithm of 0.
constexpr int smallestExponent = -300;

Increment increment(double low, double high, int count)
{
    // Divided first so that a span wider than the largest double does not overflow.
    const double rawStep = high / count - low / count;
    if (!(rawStep > 0) || !std::isfinite(rawStep))
        return {1, smallestExponent};
    const double decade = std::floor(std::log10(rawStep));
    if (decade < smallestExponent)
        return {1, smallestExponent};
    const int exponent = int(decade); // at most 308 for a finite step
    const double error = rawStep / std::pow(10.0, exponent);
    if (error >= std::sqrt(50.0))
        return {1, exponent + 1};
    if (error >= std::sqrt(10.0))
        return {5, exponent};
    if (error >= std::sqrt(2.0))
        return {2, exponent};
    return {1, exponent};
}

void normaliseBounds(double& low, double& high)
{
    if (!std::isfinite(low) && !std::isfinite(high)) {
        low = 0;
        high = 1;
    } else if (!std::isfinite(low)) {
        low = high;
    } else if (!std::isfinite(high)) {
        high = low;
    }
    if (low > high)
        std::swap(low, high);
    if (low == high) {
        const double half = low == 0 ? 1.0 : std::fabs(low) * 0.5;
        low = std::fmax(low - half, -DBL_MAX);
        high = std::fmin(high + half, DBL_MAX);
    }
}

QList<double> valuesBetween(double low, double high, const Increment& inc)
{
    const double step = inc.step();
    const double first = std::ceil(low / step - 1e-9);
    const double last = std::floor(high / step + 1e-9);
    QList<double> values;
    if (!(last - first < maximumTickCount))
        return values;
    // Counted with an integer: at huge magnitudes first + 1 may round back to first.
    const int count = int(last - first);
    for (int k = 0; k <= count; ++k) {
        const double value = tickValue(first + k, inc.mantissa, inc.exponent);
        if (!std::isfinite(value) || (!values.isEmpty() && value <= values.last()))
            continue; // beyond the doubles, or lost in the rounding of a huge bound
        values.append(value == 0 ? 0.0 : value); // no "-0"
    }
    return values;
}

int digitsBefore(double magnitude)
{
    return magnitude > 0 ? int(std::floor(std::log10(magnitude))) : 0;
}

QString generalFormat(int significantDigits)
{
    return QStringLiteral("%.") + QString::number(std::clamp(significantDigits, 1, 15)) +
           QStringLiteral("g");
}

QString fixedFormat(int decimals)
{
    return QStringLiteral("%.") + QString::number(std::clamp(decimals, 0, 15)) +
           QStringLiteral("f");
}

} // namespace

TickChoice linear(double low, double high, int approximateCount)
{
    const int count = std::clamp(approximateCount, 1, maximumTickCount);
    normaliseBounds(low, high);

    Increment inc = increment(low, high, count);
    // Widening the domain can change the step; a few rounds settle it.
    for (int round = 0; round < 10; ++round) {
        // The tolerance keeps a bound that is already a whole step (0.3 / 0.1 gives
        // 2.9999999999999996) from being widened by one more.
        const double step = inc.step();
        double lowSteps = std::floor(low / step + 1e-9);
        double highSteps = std::ceil(high / step - 1e-9);
        if (!(lowSteps < highSteps)) {
            // A span far below one step: the tolerance must not fold it to nothing.
            lowSteps = std::floor(low / step);
            highSteps = std::fmax(std::ceil(high / step), lowSteps + 1);
        }
        double niceLow = tickValue(lowSteps, inc.mantissa, inc.exponent);
        double niceHigh = tickValue(highSteps, inc.mantissa, inc.exponent);
        if (!std::isfinite(niceLow))
            niceLow = low;
        if (!std::isfinite(niceHigh))
            niceHigh = high;
        const bool settled = niceLow == low && niceHigh == high;
        low = niceLow;
        high = niceHigh;
        if (settled)
            break;
        inc = increment(low, high, count);
    }

    TickChoice choice;
    choice.low = low;
    choice.high = high;
    choice.mantissa = inc.mantissa;
    choice.exponent = inc.exponent;
    choice.step = inc.step();
    choice.values = valuesBetween(low, high, inc);
    return choice;
}

TickChoice logarithmic(double low, double high, int approximateCount)
{
    const int count = std::max(approximateCount, 1);
    if (!(low > 0) || !(high > 0) || !std::isfinite(low) || !std::isfinite(high)) {
        low = 1;
        high = 10;
    }
    if (low > high)
        std::swap(low, high);
    if (low == high) {
        low /= 10;
        high *= 10;
    }

    const int firstDecade = int(std::floor(std::log10(low)));
    const int lastDecade = int(std::ceil(std::log10(high)));
    const double decades = std::log10(high) - std::log10(low);
    QList<int> mantissas{1, 2, 5};
    int decadeStride = 1;
    if (decades > 2.5) {
        mantissas = {1};
        decadeStride = std::max(1, int(std::ceil((lastDecade - firstDecade) / double(count))));
    }

    // Every candidate value in order; the domain widens to the candidates around the data.
    QList<double> candidates;
    for (int decade = firstDecade - 1; decade <= lastDecade + 1; ++decade) {
        if ((decade - firstDecade) % decadeStride != 0)
            continue;
        for (int mantissa : mantissas) {
            const double value = tickValue(1, mantissa, decade);
            if (std::isfinite(value) && value > 0)
                candidates.append(value);
        }
    }
    TickChoice choice;
    choice.low = low;
    choice.high = high;
    for (double value : std::as_const(candidates)) {
        if (value <= low * (1 + 1e-12))
            choice.low = value;
        if (value >= high * (1 - 1e-12)) {
            choice.high = value;
            break;
        }
    }
    for (double value : std::as_const(candidates))
        if (value >= choice.low * (1 - 1e-12) && value <= choice.high * (1 + 1e-12))
            choice.values.append(value);
    choice.mantissa = 1;
    choice.exponent = decadeStride;
    choice.step = std::pow(10.0, decadeStride);
    return choice;
}

QString automaticFormat(const TickChoice& ticks)
{
    const double magnitude = std::fmax(std::fabs(ticks.low), std::fabs(ticks.high));
    if (magnitude >= 1e7 || ticks.exponent < -6)
        return generalFormat(digitsBefore(magnitude) - ticks.exponent + 1);
    return fixedFormat(-ticks.exponent);
}

QString automaticLogarithmicFormat()
{
    // Every logarithmic tick has one significant digit: "%g" writes 0.2, 50 and 2000 as such.
    return QStringLiteral("%g");
}

} // namespace NiceTicks
