#include "PositionAttribution/PositionNumberText.h"

#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"

#include <cmath>

namespace PositionNumberText {

namespace {

// The value with its decimal point moved by `places` (10^places times the value, as a decimal).
double shifted(double value, int places)
{
    const double multiplied = value * std::pow(10.0, places);
    if (!std::isfinite(value) || value == 0)
        return multiplied;
    // The shortest text reads back as the value; it may carry an exponent already ("1e+21").
    const QString digits = NumberFormat::shortest(value);
    const qsizetype e = digits.indexOf(u'e');
    const int exponent = places + (e < 0 ? 0 : digits.sliced(e + 1).toInt());
    const QString moved = (e < 0 ? digits : digits.first(e)) + u'e' + QString::number(exponent);
    return NumberFormat::parseStrict(moved).value_or(multiplied);
}

} // namespace

QString everyDecimal(double value, int fewestDecimals, const QLocale& locale)
{
    // The held text drops trailing zeros; its decimals are the fewest that read back as the value.
    const QString held = LocaleNumberEntry::textOfHeldValue(value, fewestDecimals, locale);
    const qsizetype point = held.indexOf(locale.decimalPoint());
    const int decimals = point < 0 ? 0 : int(held.size() - point - locale.decimalPoint().size());
    return LocaleNumberEntry::fixedText(value, std::max(decimals, fewestDecimals), locale);
}

double percentOf(double fraction)
{
    return shifted(fraction, 2);
}

double fractionOf(double percent)
{
    return shifted(percent, -2);
}

} // namespace PositionNumberText
