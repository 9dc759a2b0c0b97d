/*
 * Writes doubles as label and identity texts, using the shortest form where no integer fits.
 */
#include "DerivativesModeler/ModelerTexts.h"

#include "Platform/NumberFormat.h"

#include <cmath>
#include <limits>

namespace ModelerTexts {

QString wholeDollars(double value)
{
    constexpr long long limit = std::numeric_limits<long long>::max();
    if (const auto whole = NumberFormat::toIntegerInRange(std::round(value), -limit, limit))
        return QString::number(*whole);
    return NumberFormat::shortest(value);
}

QString decimalIdentity(double value)
{
    QString text = NumberFormat::shortest(value);
    // An exponent already marks a floating-point value, and infinity or NaN must not gain a
    // decimal part.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace ModelerTexts
