#include "Platform/LocaleNumberEntry.h"

#include "Platform/NumberFormat.h"

#include <cmath>

namespace LocaleNumberEntry {

namespace {

// The examples every refusal gives, written in the user's locale.
constexpr double decimalExample = 142.5;
constexpr double wholeExample = 30;
constexpr int exampleDecimals = 3;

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

QString example(Kind kind, const QLocale& locale)
{
    return text(kind == Kind::whole ? wholeExample : decimalExample, exampleDecimals, locale);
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
    QString fixed = NumberFormat::fixed(value, maximumFractionDigits);
    // Trailing zeros of the decimals go; those of an exponent ("1.2e+300") are the number's.
    if (fixed.contains(u'.') && !fixed.contains(u'e')) {
        while (fixed.endsWith(u'0'))
            fixed.chop(1);
        if (fixed.endsWith(u'.'))
            fixed.chop(1);
    }
    return localized(fixed, locale);
}

QString fixedText(double value, int decimals, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString();
    return localized(NumberFormat::fixed(value, decimals), locale);
}

std::optional<double> parse(const QString& text, const QLocale& locale)
{
    QLocale reader = locale;
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = reader.toDouble(text.trimmed(), &ok);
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

QString refusal(Kind kind, const QLocale& locale)
{
    return notA(kind) + QStringLiteral(" (write it as ") + example(kind, locale) +
           QStringLiteral("). The value stays.");
}

QString refusal(Kind kind, double fallback, const QLocale& locale)
{
    return notA(kind) + QStringLiteral(" (write it as ") + example(kind, locale) +
           QStringLiteral(", or leave it empty for ") + text(fallback, exampleDecimals, locale) +
           QStringLiteral(").");
}

} // namespace LocaleNumberEntry
