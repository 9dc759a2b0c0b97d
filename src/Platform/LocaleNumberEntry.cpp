#include "Platform/LocaleNumberEntry.h"

#include "Platform/NumberFormat.h"

#include <cmath>

namespace LocaleNumberEntry {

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
    if (fixed == QStringLiteral("-0"))
        fixed = QStringLiteral("0");
    // The C text in the locale's own symbols.
    const QString zero = locale.zeroDigit();
    QString result;
    for (const QChar c : std::as_const(fixed)) {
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

} // namespace LocaleNumberEntry
