#pragma once

#include <QString>
#include <QUuid>

// The form's own refusal to run a valuation: the rule an entry breaks and the console's words
// for it. It is the console's, never the service's: it is said beside the entry it concerns and
// nothing is sent.
enum class ComparativeFormRule
{
    symbolLength,
    spotPositive,
    strikePositive,
    horizonRange,
    volatilityRange,
    rateRange,
    yieldRange,
    cashScheduleEmpty,
    cashDayInsideHorizon,
    cashAmountPositive,
    cashDayUnique
};

struct ComparativeFormRefusal
{
    ComparativeFormRule rule = ComparativeFormRule::symbolLength;
    // The cash dividend row at fault, for the rules of one row.
    QUuid cashRow;
    QString message;

    friend bool operator==(const ComparativeFormRefusal&, const ComparativeFormRefusal&) = default;
};

namespace ComparativeFormRules {

// What the form says when an entry breaks the rule; the rule of the ex-dividend days names the
// horizon in days.
QString message(ComparativeFormRule rule, int horizonDays = 0);

} // namespace ComparativeFormRules
