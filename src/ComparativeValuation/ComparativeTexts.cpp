#include "ComparativeValuation/ComparativeTexts.h"

#include "Platform/NumberFormat.h"

#include <cmath>

namespace ComparativeTexts {

QString shortestDecimal(double value)
{
    QString text = NumberFormat::shortest(value);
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
            result += c.toLower();
        }
    }
    return result;
}

} // namespace ComparativeTexts
