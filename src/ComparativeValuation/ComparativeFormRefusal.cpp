/*
 * Maps each rule of the form to the sentence shown when an entry breaks it; no entry is checked
 * here, so the limits in the texts must be changed together with the checks they describe.
 */
#include "ComparativeValuation/ComparativeFormRefusal.h"

#include "Platform/NumberFormat.h"

namespace ComparativeFormRules {

QString message(ComparativeFormRule rule, int horizonDays)
{
    // The switch has no default, which lets compilers that warn about unhandled enumerators point
    // out a rule added without a sentence.
    switch (rule) {
    case ComparativeFormRule::symbolLength:
        return QStringLiteral("Symbol must be 1 to 16 characters.");
    case ComparativeFormRule::spotPositive:
        return QStringLiteral("Hypothetical underlying price must be greater than zero.");
    case ComparativeFormRule::strikePositive:
        return QStringLiteral("Strike price must be greater than zero.");
    case ComparativeFormRule::horizonRange:
        return QStringLiteral("Horizon must be between 1 and 730 calendar days.");
    case ComparativeFormRule::volatilityRange:
        return QStringLiteral("Volatility must be between 0.01% and 300%.");
    case ComparativeFormRule::rateRange:
        return QStringLiteral("Risk-free rate must be between -5% and 30%.");
    case ComparativeFormRule::yieldRange:
        return QStringLiteral("Continuous dividend yield must be between 0% and 30%.");
    case ComparativeFormRule::cashScheduleEmpty:
        return QStringLiteral("Add at least one cash dividend or switch to continuous yield.");
    case ComparativeFormRule::cashDayInsideHorizon:
        // The bounds are exclusive: with a horizon of 90 the text reads "(0, 90) days", so days 1
        // to 89 fit. This rule needs the horizon passed in, as the default of 0 would print an
        // empty range.
        return QStringLiteral("Cash dividend ex-days must fall strictly inside (0, ") +
               NumberFormat::fixed(horizonDays, 0) + QStringLiteral(") days.");
    case ComparativeFormRule::cashAmountPositive:
        return QStringLiteral("Cash dividend amount must be strictly positive.");
    case ComparativeFormRule::cashDayUnique:
        return QStringLiteral("Cash dividend ex-dates must be unique.");
    }
    // Reached only for a value that matches none of the cases.
    return QString();
}

} // namespace ComparativeFormRules
