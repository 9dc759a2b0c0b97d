#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// Numbers in the fields where the user types them, in the user's locale: its decimal separator,
// minus sign and digits, never a group separator (a field shows what it can read back). Under
// de_DE 5.5 shows as "5,5" and "5,5" reads as 5.5; under en_US "5,5" is not a number.
namespace LocaleNumberEntry {

// Fixed point with up to `maximumFractionDigits` decimals, trailing zeros dropped, rounded as C
// printf rounds (142, 4.5, 147.68); empty for a value that is not finite.
QString text(double value, int maximumFractionDigits, const QLocale& locale = QLocale());

// Surrounding white space is ignored; a group separator, a second separator, trailing junk,
// "nan", "inf" and a value beyond the range of a double read as absent.
std::optional<double> parse(const QString& text, const QLocale& locale = QLocale());

} // namespace LocaleNumberEntry
