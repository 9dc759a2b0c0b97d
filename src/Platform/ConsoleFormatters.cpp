#include "Platform/ConsoleFormatters.h"

#include "Platform/NumberFormat.h"

#include <cmath>

namespace ConsoleFormatters {

namespace {

const QString emDash = QStringLiteral("\u2014");
const QString minusSign = QStringLiteral("\u2212");

QString signPrefix(double value, bool plusForPositive)
{
    if (value < 0)
        return minusSign;
    if (value > 0 && plusForPositive)
        return QStringLiteral("+");
    return {};
}

} // namespace

QString currency(std::optional<double> value, int decimals, bool isSigned)
{
    if (!value || !std::isfinite(*value))
        return emDash;
    return signPrefix(*value, isSigned) + u'$' + NumberFormat::fixed(std::fabs(*value), decimals);
}

QString signedNumber(std::optional<double> value, int decimals)
{
    if (!value || !std::isfinite(*value))
        return emDash;
    return signPrefix(*value, true) + NumberFormat::fixed(std::fabs(*value), decimals);
}

} // namespace ConsoleFormatters
