/*
 * Turns numbers, phrases and a valuation request into text; the three functions keep no state and
 * leave digit formatting and the quoting of outside text to the platform helpers.
 */
#include "ComparativeValuation/ComparativeTexts.h"

#include "ComparativeValuation/ComparativeRequestModels.h"
#include "Platform/NumberFormat.h"
#include "Platform/OutsideText.h"

#include <cmath>

namespace ComparativeTexts {

QString shortestDecimal(double value)
{
    QString text = NumberFormat::shortest(value);
    // A whole number gains the suffix, so 3 becomes "3.0"; text with an exponent such as 1e-05
    // stays as it is, and so do infinities and NaN.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString capitalized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            result += c;
            atWordStart = true;
        } else if (atWordStart) {
            result += c.toUpper();
            atWordStart = false;
        } else {
            // Later letters are lowered too, so "CRR" comes out as "Crr".
            result += c.toLower();
        }
    }
    return result;
}

QString contractHeading(const ComparativeDomainRequestDTO& request)
{
    const double strike = request.strike;
    // A finite strike takes "%.0f" only when nothing can be rounded away: 100.0 gives "100", while
    // 102.5 keeps its shortest digits.
    const QString strikeText = !std::isfinite(strike) || strike == std::trunc(strike)
                                   ? NumberFormat::printfFormat(u"%.0f", strike)
                                   : NumberFormat::shortest(strike);
    // The contract is named in sentences and titles: a symbol a page long is quoted short.
    return OutsideText::quoted(request.symbol) + u' ' + strikeText + u' ' +
           OutsideText::quoted(request.optionType.toUpper());
}

} // namespace ComparativeTexts
