#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// The one rule for numbers in the fields where the user types them, in every laboratory and
// sheet: the user's locale's decimal separator, minus sign and digits, never a group separator
// (a field shows what it can read back). Under de_DE 5.5 shows as "5,5" and "5,5" reads as 5.5,
// while "5.5" is refused; under en_US "5,5" is refused. Text that is refused is answered with
// the locale's own example ("write it as 142,5").
namespace LocaleNumberEntry {

enum class Kind
{
    decimal,
    // A whole number: a decimal that has no fraction ("30", and "30,0" under de_DE).
    whole
};

// Fixed point with up to `maximumFractionDigits` decimals, trailing zeros dropped, rounded as C
// printf rounds (142, 4.5, 147.68); empty for a value that is not finite.
QString text(double value, int maximumFractionDigits, const QLocale& locale = QLocale());
// As text(), with as many decimals beyond `usualFractionDigits` as the value needs to read back
// as itself (up to ten): a value its owner set (a hand-off, a figure of the service) shows every
// digit the field holds, not a rounded text that hides a difference.
QString textOfHeldValue(double value, int usualFractionDigits, const QLocale& locale = QLocale());
// Fixed point with exactly `decimals` decimals ("100,00" under de_DE); empty when not finite.
QString fixedText(double value, int decimals, const QLocale& locale = QLocale());

// The locale's digits, its decimal separator and a leading sign; surrounding white space is
// ignored. A group separator, a second separator, an exponent ("1e3"), any other character,
// "nan", "inf" and a value beyond the range of a double read as absent.
std::optional<double> parse(const QString& text, const QLocale& locale = QLocale());
// As parse(), and absent for a number with a fraction.
std::optional<double> parseWhole(const QString& text, const QLocale& locale = QLocale());
std::optional<double> parse(Kind kind, const QString& text, const QLocale& locale = QLocale());

// The example every refusal gives, in the locale's notation: "142,5" (decimal) or "30" (whole).
QString example(Kind kind, const QLocale& locale = QLocale());
// The example a refusal of text that is no number gives: under a decimal comma with the word that
// thousands separators are not taken ("142,5, without thousands separators"), since "1.000" or
// "1 000" reads as a thousand to whoever types it.
QString exampleOfANumber(Kind kind, const QLocale& locale = QLocale());

// Whether typed text that reads as a number carries more decimals than `maximumFractionDigits`,
// trailing zeros aside ("142,5555" has four, "142,5000" one): a field that shows that many would
// hold a number other than the one it shows.
bool hasMoreDecimalsThan(const QString& text, int maximumFractionDigits,
                         const QLocale& locale = QLocale());

// Why typed text was refused by a field that keeps its value: "Not a number (write it as
// 142.5). The value stays." or, under de_DE, "Not a whole number (write it as 30, without
// thousands separators). The value stays."
QString refusal(Kind kind, const QLocale& locale = QLocale());
// The same for a field that reads an empty text as `fallback`: "Not a number (write it as
// 142,5, or leave it empty for 100)."
QString refusal(Kind kind, double fallback, const QLocale& locale = QLocale());
// Why typed text with more decimals than a field shows was refused: "At most 3 decimals (write it
// as 142,125). The value stays."
QString decimalsRefusal(int maximumFractionDigits, const QLocale& locale = QLocale());

} // namespace LocaleNumberEntry
