#include "Platform/LocaleNumberEntry.h"

#include "Platform/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace LocaleNumberEntry {

namespace {

// The examples every refusal gives, written in the user's locale.
constexpr double decimalExample = 142.5;
constexpr double wholeExample = 30;
constexpr int exampleDecimals = 3;
// The example of a refusal of too many decimals, cut to as many as the field takes.
constexpr double decimalsExample = 142.125;

// A C number text ("-142.50") in the locale's own symbols.
QString localized(const QString& cText, const QLocale& locale)
{
    const QString zero = locale.zeroDigit();
    QString result;
    for (const QChar c : cText) {
        if (c == u'.')
            result += locale.decimalPoint();
        else if (c == u'-')
            result += locale.negativeSign();
        else if (c.isDigit() && zero.size() == 1)
            result += QChar(zero.at(0).unicode() + (c.unicode() - u'0'));
        else
            result += c;
    }
    return result;
}

// A finite value in fixed point however large: a field shows digits it reads back, never the
// compact "1e+20" that the console's figures use for huge values.
QString fixedDigits(double value, int decimals)
{
    if (std::fabs(value) < NumberFormat::compactFrom)
        return NumberFormat::fixed(value, decimals);
    // A sign, 309 integer digits, the point and the decimals: room for any finite double.
    std::string buffer(size_t(decimals) + 320, '\0');
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer.data(), qsizetype(written.ptr - buffer.data()));
}

// A C number text read back locale-free (the program runs under the user's C locale, whose
// strtod may want a comma).
double readBack(const QString& cText)
{
    const std::string digits = cText.toStdString();
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// What a user types as a number: the locale's digits, its decimal separator and a leading sign.
// The locale's reader also takes an exponent ("1e3" as 1000), which a field would then show
// as a number the user never wrote.
bool onlyDigitsSeparatorAndSign(const QString& typed, const QLocale& locale)
{
    const QString zero = locale.zeroDigit();
    const QStringList signs{locale.negativeSign(), locale.positiveSign()};
    qsizetype at = 0;
    for (const QString& sign : signs) {
        if (!sign.isEmpty() && typed.startsWith(sign)) {
            at = sign.size();
            break;
        }
    }
    const QString separator = locale.decimalPoint();
    while (at < typed.size()) {
        if (!separator.isEmpty() && QStringView(typed).sliced(at).startsWith(separator)) {
            at += separator.size();
            continue;
        }
        const char16_t c = typed.at(at).unicode();
        const bool digit = zero.size() == 1
                               ? c >= zero.at(0).unicode() && c < zero.at(0).unicode() + 10
                               : QChar(c).isDigit();
        if (!digit)
            return false;
        ++at;
    }
    return true;
}

QString notA(Kind kind)
{
    return kind == Kind::whole ? QStringLiteral("Not a whole number")
                               : QStringLiteral("Not a number");
}

} // namespace

QString text(double value, int maximumFractionDigits, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString();
    QString fixed = fixedDigits(value, maximumFractionDigits);
    if (fixed.contains(u'.')) {
        while (fixed.endsWith(u'0'))
            fixed.chop(1);
        if (fixed.endsWith(u'.'))
            fixed.chop(1);
    }
    return localized(fixed, locale);
}

QString textOfHeldValue(double value, int usualFractionDigits, const QLocale& locale)
{
    // Beyond ten decimals a double's own binary noise (0.1 + 0.2) would show; no figure a user
    // reads carries that many.
    constexpr int mostDecimals = 10;
    int decimals = usualFractionDigits;
    while (decimals < mostDecimals && std::isfinite(value) &&
           readBack(fixedDigits(value, decimals)) != value)
        ++decimals;
    return text(value, decimals, locale);
}

QString fixedText(double value, int decimals, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString();
    return localized(fixedDigits(value, decimals), locale);
}

QString example(Kind kind, const QLocale& locale)
{
    return text(kind == Kind::whole ? wholeExample : decimalExample, exampleDecimals, locale);
}

QString exampleOfANumber(Kind kind, const QLocale& locale)
{
    if (locale.decimalPoint() != QStringLiteral(","))
        return example(kind, locale);
    return example(kind, locale) + QStringLiteral(", without thousands separators");
}

std::optional<double> parse(const QString& text, const QLocale& locale)
{
    const QString typed = text.trimmed();
    if (!onlyDigitsSeparatorAndSign(typed, locale))
        return std::nullopt;
    QLocale reader = locale;
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = reader.toDouble(typed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseWhole(const QString& text, const QLocale& locale)
{
    const std::optional<double> value = parse(text, locale);
    if (!value || *value != std::trunc(*value))
        return std::nullopt;
    return value;
}

std::optional<double> parse(Kind kind, const QString& text, const QLocale& locale)
{
    return kind == Kind::whole ? parseWhole(text, locale) : parse(text, locale);
}

bool hasMoreDecimalsThan(const QString& text, int maximumFractionDigits, const QLocale& locale)
{
    const QString typed = text.trimmed();
    const QString separator = locale.decimalPoint();
    const qsizetype at = separator.isEmpty() ? -1 : typed.indexOf(separator);
    if (at < 0)
        return false;
    QStringView decimals = QStringView(typed).sliced(at + separator.size());
    const QString zero = locale.zeroDigit();
    while (!decimals.isEmpty() && decimals.endsWith(zero))
        decimals.chop(zero.size());
    return decimals.size() > maximumFractionDigits * zero.size();
}

QString refusal(Kind kind, const QLocale& locale)
{
    return notA(kind) + QStringLiteral(" (write it as ") + exampleOfANumber(kind, locale) +
           QStringLiteral("). The value stays.");
}

QString refusal(Kind kind, double fallback, const QLocale& locale)
{
    return notA(kind) + QStringLiteral(" (write it as ") + exampleOfANumber(kind, locale) +
           QStringLiteral(", or leave it empty for ") + text(fallback, exampleDecimals, locale) +
           QStringLiteral(").");
}

QString decimalsRefusal(int maximumFractionDigits, const QLocale& locale)
{
    const QString unit =
        maximumFractionDigits == 1 ? QStringLiteral("decimal") : QStringLiteral("decimals");
    return QStringLiteral("At most %1 %2 (write it as ").arg(maximumFractionDigits).arg(unit) +
           text(decimalsExample, maximumFractionDigits, locale) +
           QStringLiteral("). The value stays.");
}

} // namespace LocaleNumberEntry
