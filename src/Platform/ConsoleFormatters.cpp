#include "Platform/ConsoleFormatters.h"

#include "Platform/NumberFormat.h"

#include <cmath>

namespace ConsoleFormatters {

namespace {

const QString emDash = QStringLiteral("\u2014");
const QString minusSign = QStringLiteral("\u2212");

// The sign of a value shown as `magnitude` with `decimals`. A value that rounds to zero there is
// shown as zero is, without a sign: never "−$0.00" or "+$0.00".
QString signPrefix(double value, const QString& magnitude, int decimals, bool plusForPositive)
{
    if (magnitude == NumberFormat::fixed(0.0, decimals))
        return {};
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
    const QString magnitude = NumberFormat::fixed(std::fabs(*value), decimals);
    return signPrefix(*value, magnitude, decimals, isSigned) + u'$' + magnitude;
}

QString signedNumber(std::optional<double> value, int decimals)
{
    if (!value || !std::isfinite(*value))
        return emDash;
    const QString magnitude = NumberFormat::fixed(std::fabs(*value), decimals);
    return signPrefix(*value, magnitude, decimals, true) + magnitude;
}

} // namespace ConsoleFormatters
