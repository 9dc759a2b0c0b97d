/*
 * Turns the text of a number field into a value or into the sentence that refuses it, and writes
 * the texts that fields and sliders show. The rule makers return a NumberRule and readField
 * applies it: an untouched prefill goes back as its stored value, while other text goes through
 * readNumber, which parses it and then checks the range. checkpointDefaults makes such prefills
 * from the last checkpoint. Percent fields are parsed and checked in percent and become fractions
 * only at the end, so typed numbers and bounds share one unit.
 */
#include "PositionAttribution/PositionSheetInput.h"

#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"
#include "PositionAttribution/PositionNumberText.h"

#include <limits>

namespace PositionSheetInput {

// The fallback stands in both for an empty field and for unreadable text; readNumber is what tells
// the two apart.
double readReal(const QString& text, double fallback, const QLocale& locale)
{
    return parseReal(text, locale).value_or(fallback);
}

qint64 readInteger(const QString& text, qint64 fallback, const QLocale& locale)
{
    return parseInteger(text, locale).value_or(fallback);
}

bool isEmptyEntry(const QString& text)
{
    return text.trimmed().isEmpty();
}

std::optional<double> parseReal(const QString& text, const QLocale& locale)
{
    return LocaleNumberEntry::parse(text, locale);
}

std::optional<qint64> parseInteger(const QString& text, const QLocale& locale)
{
    const std::optional<double> whole = LocaleNumberEntry::parseWhole(text, locale);
    if (!whole)
        return std::nullopt;
    // Converting a double beyond the range of qint64 is undefined, so the conversion is
    // range-checked; an overflowing count yields none, and readNumber then refuses it like text
    // that is no number.
    const auto count = NumberFormat::toIntegerInRange(*whole, std::numeric_limits<qint64>::min(),
                                                      std::numeric_limits<qint64>::max());
    return count ? std::optional<qint64>(*count) : std::nullopt;
}

namespace {

QString number(double value, const QLocale& locale)
{
    return LocaleNumberEntry::text(value, 3, locale);
}

// " (or leave it empty for 30)" after a sentence of a field that has a fallback.
QString emptyHint(const NumberRule& rule, const QLocale& locale)
{
    return rule.fallback
               ? QStringLiteral(" (or leave it empty for ") + number(*rule.fallback, locale) + u')'
               : QString();
}

QString notANumber(const NumberRule& rule, const QLocale& locale)
{
    // The shared refusal needs a fallback to name, so a rule without one gets its sentence built
    // below.
    if (rule.fallback)
        return LocaleNumberEntry::refusal(rule.kind, *rule.fallback, locale);
    const QString what = rule.kind == LocaleNumberEntry::Kind::whole
                             ? QStringLiteral("Not a whole number")
                             : QStringLiteral("Not a number");
    return what + QStringLiteral(" (write it as ") +
           LocaleNumberEntry::exampleOfANumber(rule.kind, locale) + QStringLiteral(").");
}

QString missing(const NumberRule& rule, const QLocale& locale)
{
    return QStringLiteral("Enter ") + rule.wanted + QStringLiteral(" (write it as ") +
           LocaleNumberEntry::example(rule.kind, locale) + QStringLiteral(").");
}

// "At least 1 contract (or leave it empty for 1).", "At most 36500 days.": the bound the value
// passed, with why a value below the lowest cannot be.
QString outOfRange(const NumberRule& rule, bool belowLowest, const QLocale& locale)
{
    // The bound is dereferenced unchecked: callers pass true only when lowest is set and false
    // only when highest is. A dividend yield of -1 gives "At least 0 percent: a dividend yield
    // cannot be negative (or leave it empty for 0)."
    QString sentence = belowLowest ? QStringLiteral("At least ") + number(*rule.lowest, locale)
                                   : QStringLiteral("At most ") + number(*rule.highest, locale);
    if (!rule.unit.isEmpty())
        sentence += u' ' + rule.unit;
    if (belowLowest && !rule.limit.isEmpty())
        sentence += QStringLiteral(": ") + rule.limit;
    return sentence + emptyHint(rule, locale) + u'.';
}

// Why a number is outside the rule's range; empty when it is inside.
QString rangeRefusal(const NumberRule& rule, double value, const QLocale& locale)
{
    // Both ends are inclusive: a strike of 0.5 passes, 0.49 is refused.
    if (rule.lowest && value < *rule.lowest)
        return outOfRange(rule, true, locale);
    if (rule.highest && value > *rule.highest)
        return outOfRange(rule, false, locale);
    return QString();
}

} // namespace

NumberReading readNumber(const NumberRule& rule, const QString& text, const QLocale& locale)
{
    // Blank text is settled before parsing, since the parsers give none for it too and it would be
    // refused as no number. The fallback skips the range check below, so a rule must name one
    // within its own bounds.
    if (isEmptyEntry(text)) {
        if (rule.fallback)
            return {rule.fallback, QString()};
        return {std::nullopt, missing(rule, locale)};
    }
    std::optional<double> value;
    if (rule.kind == LocaleNumberEntry::Kind::decimal)
        value = parseReal(text, locale);
    else if (const std::optional<qint64> count = parseInteger(text, locale))
        value = double(*count); // exact: the count was read from this double
    if (!value)
        return {std::nullopt, notANumber(rule, locale)};
    if (const QString refusal = rangeRefusal(rule, *value, locale); !refusal.isEmpty())
        return {std::nullopt, refusal};
    return {value, QString()};
}

NumberReading readField(const NumberRule& rule, const QString& text,
                        const std::optional<Prefill>& prefill, const QLocale& locale)
{
    using PositionNumberText::fractionOf;
    using PositionNumberText::percentOf;
    // The match is exact: retyping the same text counts as untouched, while one added blank sends
    // the text through readNumber.
    if (prefill && text == prefill->text) {
        // A percent rule has its bounds in percent, so a stored 0.140277 is checked as 14.0277
        // against 0.5 and 300, yet returned as 0.140277.
        const double shown = rule.percentOfFraction ? percentOf(prefill->value) : prefill->value;
        if (const QString refusal = rangeRefusal(rule, shown, locale); !refusal.isEmpty())
            return {std::nullopt, refusal};
        return {prefill->value, QString()};
    }
    NumberReading reading = readNumber(rule, text, locale);
    // This converts a fallback as well, which is why percent rules hold theirs in percent: an
    // empty volatility reads as 30 and leaves as 0.3.
    if (reading.value && rule.percentOfFraction)
        reading.value = fractionOf(*reading.value);
    return reading;
}

// Follows the ways readNumber can refuse, so a new refusal there needs its sentence here. An empty
// field that has a fallback is not refused, hence the condition on missing.
QStringList refusalsOf(const NumberRule& rule, const QLocale& locale)
{
    QStringList refusals{notANumber(rule, locale)};
    if (!rule.fallback)
        refusals.append(missing(rule, locale));
    if (rule.lowest)
        refusals.append(outOfRange(rule, true, locale));
    if (rule.highest)
        refusals.append(outOfRange(rule, false, locale));
    return refusals;
}

NumberRule strikeRule()
{
    // Designated initializers must keep the field order of NumberRule. Fields left out keep their
    // defaults: here a decimal kind and no fallback.
    return {.lowest = 0.5,
            .highest = highestStrike,
            .wanted = QStringLiteral("the strike"),
            .limit = QStringLiteral("the lowest strike a leg takes")};
}

NumberRule contractsRule()
{
    // With no highest set, the qint64 range checked in parseInteger is the only ceiling.
    return {.kind = LocaleNumberEntry::Kind::whole,
            .fallback = 1,
            .lowest = 1,
            .unit = QStringLiteral("contract")};
}

NumberRule expirationDaysRule()
{
    return {.fallback = 30,
            .lowest = 0,
            .highest = farthestDays,
            .limit = QStringLiteral("an option cannot expire before the last checkpoint"),
            .unit = QStringLiteral("days")};
}

NumberRule sharesRule()
{
    // The kind stays decimal, so 1.5 shares is accepted.
    return {.fallback = 100, .lowest = 1, .unit = QStringLiteral("share")};
}

NumberRule checkpointDaysRule()
{
    return {.fallback = 1,
            .lowest = 0,
            .highest = farthestDays,
            .limit = QStringLiteral("a checkpoint cannot come before the one it follows"),
            .unit = QStringLiteral("days")};
}

NumberRule underlyingPriceRule()
{
    return {.lowest = 0.01,
            .wanted = QStringLiteral("the underlying price"),
            .limit = QStringLiteral("a price above zero")};
}

namespace {

// A percent field kept within [lowest, highest], given as fractions.
NumberRule percentRule(double fallback, double lowest, double highest, const QString& limit)
{
    using PositionNumberText::percentOf;
    // The bounds arrive as stored fractions and are converted here (0.005 becomes 0.5), but
    // fallback is already in percent: passing 0.3 to mean 30 % would make an empty field read as
    // 0.3 %.
    return {.fallback = fallback,
            .lowest = percentOf(lowest),
            .highest = percentOf(highest),
            .limit = limit,
            .unit = QStringLiteral("percent"),
            .percentOfFraction = true};
}

} // namespace

NumberRule volatilityRule()
{
    return percentRule(30, lowestVolatility, highestVolatility,
                       QStringLiteral("a volatility above zero"));
}

NumberRule riskFreeRateRule()
{
    // Rates below zero are allowed, so the lower bound carries no reason: -6 is answered with "At
    // least -5 percent (or leave it empty for 4)."
    return percentRule(4, lowestRiskFreeRate, highestRiskFreeRate, QString());
}

NumberRule dividendYieldRule()
{
    return percentRule(0, 0, highestDividendYield,
                       QStringLiteral("a dividend yield cannot be negative"));
}

CheckpointDefaults checkpointDefaults(const PositionEvolutionRequest& request,
                                      const QLocale& locale)
{
    using PositionNumberText::everyDecimal;
    using PositionNumberText::percentOf;
    const MarketObservationCheckpoint* last =
        request.checkpoints.isEmpty() ? nullptr : &request.checkpoints.last();
    // A member pointer picks the input, so one lambda serves all four; a missing checkpoint and an
    // unset value both give the fallback.
    const auto valueOf = [last](std::optional<AttributedScalar> MarketObservationCheckpoint::*field,
                                double fallback) {
        if (last && (last->*field))
            return (last->*field)->value;
        return fallback;
    };
    const auto prefill = [&locale](double value, int fewestDecimals) {
        return Prefill{everyDecimal(value, fewestDecimals, locale), value};
    };
    const auto percentPrefill = [&locale](double fraction, int fewestDecimals) {
        return Prefill{everyDecimal(percentOf(fraction), fewestDecimals, locale), fraction};
    };
    // These defaults are in stored units: 0.30 here is the 30 of volatilityRule, and 0.04 the 4 of
    // riskFreeRateRule.
    return {prefill(valueOf(&MarketObservationCheckpoint::underlyingPrice, 100), 2),
            percentPrefill(valueOf(&MarketObservationCheckpoint::volatility, 0.30), 1),
            percentPrefill(valueOf(&MarketObservationCheckpoint::riskFreeRate, 0.04), 2),
            percentPrefill(valueOf(&MarketObservationCheckpoint::dividendYield, 0), 2)};
}

namespace {

// Fixed point in the user's notation with a sign either way, none on a value shown as zero.
QString signedText(double value, int decimals)
{
    const QLocale locale;
    const QString digits = LocaleNumberEntry::fixedText(value, decimals, locale);
    const bool shownAsZero = NumberFormat::fixed(value, decimals).toDouble() == 0;
    return value > 0 && !shownAsZero ? locale.positiveSign() + digits : digits;
}

} // namespace

QString spotShockText(double pct)
{
    return signedText(pct, 1) + u'%';
}

QString volShiftText(double points)
{
    return signedText(points, 1) + QStringLiteral(" pts");
}

QString elapsedDaysText(double days)
{
    return LocaleNumberEntry::fixedText(days, 1) + QStringLiteral(" d");
}

QString rateShiftText(double bps)
{
    return signedText(bps, 0) + QStringLiteral(" bps");
}

} // namespace PositionSheetInput
