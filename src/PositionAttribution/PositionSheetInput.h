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

// The number fields of the add-leg sheet: a strike of at least 0.5 (nothing assumed), at least
// one contract (empty: 1), 0 to 36500 days to expiration (empty: 30), at least one share
// (empty: 100).
NumberRule strikeRule();
NumberRule contractsRule();
NumberRule expirationDaysRule();
NumberRule sharesRule();
// The number fields of the add-checkpoint sheet: 0 to 36500 days after the prior checkpoint
// (empty: 1), an underlying price of at least 0.01 (nothing assumed), and volatility, rate and
// dividend yield in percent (empty: 30, 4, 0), which the laboratory keeps within its bounds.
NumberRule checkpointDaysRule();
NumberRule underlyingPriceRule();
NumberRule percentRule(double fallback);

// The market fields of the add-checkpoint sheet, from the last checkpoint of the request, in
// the user's locale: spot with two decimals (100.00), volatility in percent with one (30.0),
// rate with two (4.00), dividend with two (0.00).
struct CheckpointDefaults
{
    QString spot;
    QString volatility;
    QString rate;
    QString dividendYield;
};
CheckpointDefaults checkpointDefaults(const PositionEvolutionRequest& request,
                                      const QLocale& locale = QLocale());

// The value texts of the four shock sliders: "+2.5%", "-3.0 pts", "12.0 d", "+50 bps".
QString spotShockText(double pct);
QString volShiftText(double points);
QString elapsedDaysText(double days);
QString rateShiftText(double bps);

} // namespace PositionSheetInput
