#include "PositionAttribution/PositionNumberText.h"

#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"

namespace PositionNumberText {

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
    return NumberFormat::decimalPointMoved(fraction, 2);
}

double fractionOf(double percent)
{
    return NumberFormat::decimalPointMoved(percent, -2);
}

} // namespace PositionNumberText
