#pragma once

#include "Platform/LocaleNumberEntry.h"
#include "PositionAttribution/PositionEvolutionRequest.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// How the editor sheets read their fields and what they open with. A field holds a number as
// every field of the console does (LocaleNumberEntry: the user's locale, surrounding blanks
// ignored): a decimal, or for counts a whole number; anything else (empty, a group separator,
// infinity, a fraction or an overflowing count) takes the field's fallback.
namespace PositionSheetInput {

// Days either way from a checkpoint: a century, further than any position reaches, and still a
// valid instant.
inline constexpr double farthestDays = 36500;
// What a checkpoint's market inputs can be, as stored (decimal fractions): the laboratory keeps
// them within these bounds, and the sheet refuses an entry outside them.
inline constexpr double lowestVolatility = 0.005;
inline constexpr double highestVolatility = 3;
inline constexpr double lowestRiskFreeRate = -0.05;
inline constexpr double highestRiskFreeRate = 0.3;
inline constexpr double highestDividendYield = 0.3;
// The largest strike whose whole part still names its leg (2^53: every integer up to it is a
// double); a larger one would not stay the strike typed.
inline constexpr double highestStrike = 9007199254740992.0;

double readReal(const QString& text, double fallback, const QLocale& locale = QLocale());
qint64 readInteger(const QString& text, qint64 fallback, const QLocale& locale = QLocale());

// Whether a field reads as its fallback: nothing typed, or only blanks (the field looks empty).
bool isEmptyEntry(const QString& text);

// The number a field holds; none for an empty field and for text that is no number of its kind
// (the sheets take the fallback only for an empty field and refuse the rest).
std::optional<double> parseReal(const QString& text, const QLocale& locale = QLocale());
std::optional<qint64> parseInteger(const QString& text, const QLocale& locale = QLocale());

// What one number field of a sheet takes. An empty (or all blank) field reads as `fallback`, or
// is refused when there is none, because no number could stand in for the user's (a spot of $100
// on a $255 position). A number outside [lowest, highest] is refused in words, never changed
// into one the user did not type.
struct NumberRule
{
    LocaleNumberEntry::Kind kind = LocaleNumberEntry::Kind::decimal;
    std::optional<double> fallback = std::nullopt;
    std::optional<double> lowest = std::nullopt;
    std::optional<double> highest = std::nullopt;
    // What an empty field without a fallback asks for: "the underlying price".
    QString wanted = {};
    // Why a number out of range cannot be: "an option cannot expire before the last checkpoint".
    QString limit = {};
    // The unit of a count in the range sentence ("contract" gives "At least 1 contract").
    QString unit = {};
    // Typed in percent, kept and sent as the decimal fraction it means ("4.05" is 0.0405).
    bool percentOfFraction = false;
};

// The number a field holds, or the sentence that refuses it (empty when it was taken).
struct NumberReading
{
    std::optional<double> value;
    QString refusal;
};
NumberReading readNumber(const NumberRule& rule, const QString& text,
                         const QLocale& locale = QLocale());
// Every sentence the field can refuse with, so its message line keeps room for the longest.
QStringList refusalsOf(const NumberRule& rule, const QLocale& locale = QLocale());

// What a field opens with: the text it shows, with every decimal of the value, and the value
// itself as stored (a fraction for a percent field).
struct Prefill
{
    QString text;
    double value = 0;
};
// The value a field sends, as stored: while the field still shows its prefill, the prefilled
// value itself, to the last digit (no text read back could promise that: 14.0277 % read back is
// not 0.140277); otherwise the number typed, by the rule. Either is refused, in words, when the
// rule's range does not hold it.
NumberReading readField(const NumberRule& rule, const QString& text,
                        const std::optional<Prefill>& prefill, const QLocale& locale = QLocale());

// The number fields of the add-leg sheet: a strike of 0.5 to 2^53 (nothing assumed), at least
// one contract (empty: 1), 0 to 36500 days to expiration (empty: 30), at least one share
// (empty: 100).
NumberRule strikeRule();
NumberRule contractsRule();
NumberRule expirationDaysRule();
NumberRule sharesRule();
// The number fields of the add-checkpoint sheet: 0 to 36500 days after the prior checkpoint
// (empty: 1), an underlying price of at least 0.01 (nothing assumed), and, in percent, a
// volatility of 0.5 to 300 (empty: 30), a rate of -5 to 30 (empty: 4) and a dividend yield of 0
// to 30 (empty: 0): the bounds the laboratory keeps them in.
NumberRule checkpointDaysRule();
NumberRule underlyingPriceRule();
NumberRule volatilityRule();
NumberRule riskFreeRateRule();
NumberRule dividendYieldRule();

// The market fields of the add-checkpoint sheet, from the last checkpoint of the request, in
// the user's locale and with every decimal the values hold: spot with at least two decimals
// (100.00, 550.43, 187.555), volatility in percent with at least one (30.0, 14.0277), rate and
// dividend with at least two (4.05, 0.00). Without that checkpoint or its value: 100, 30 %, 4 %
// and 0 %.
struct CheckpointDefaults
{
    Prefill spot;
    Prefill volatility;
    Prefill rate;
    Prefill dividendYield;
};
CheckpointDefaults checkpointDefaults(const PositionEvolutionRequest& request,
                                      const QLocale& locale = QLocale());

// The value texts of the four shock sliders, in the user's notation as the fields write numbers:
// "+2.5%", "-3.0 pts", "12.0 d", "+50 bps" ("+2,5%" under de_DE). A value that rounds to zero
// has no sign.
QString spotShockText(double pct);
QString volShiftText(double points);
QString elapsedDaysText(double days);
QString rateShiftText(double bps);

} // namespace PositionSheetInput
