/*
 * Converts option rights to and from their text form and builds the key that tells legs apart.
 */
#include "DerivativesModeler/ModelerLeg.h"

#include "DerivativesModeler/ModelerTexts.h"

namespace ModelerOptionRights {

QString rawValue(ModelerOptionRight right)
{
    return right == ModelerOptionRight::call ? QStringLiteral("call") : QStringLiteral("put");
}

std::optional<ModelerOptionRight> fromRawValue(QStringView text)
{
    if (text == u"call")
        return ModelerOptionRight::call;
    if (text == u"put")
        return ModelerOptionRight::put;
    return std::nullopt;
}

} // namespace ModelerOptionRights

// The free-form label comes last. Two legs equal in all four parts share one id.
QString ModelerLeg::id() const
{
    return ModelerOptionRights::rawValue(optionType) + u'-' +
           ModelerTexts::decimalIdentity(strike) + u'-' + QString::number(quantity) + u'-' + label;
}
