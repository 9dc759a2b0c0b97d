#pragma once

#include "PositionAttribution/PositionEvolutionRequest.h"

#include <QLocale>
#include <QString>

#include <optional>

// How the editor sheets read their fields and what they open with. A field holds a number as
// every field of the console does (LocaleNumberEntry: the user's locale, surrounding blanks
// ignored): a decimal, or for counts a whole number; anything else (empty, a group separator,
// infinity, a fraction or an overflowing count) takes the field's fallback.
namespace PositionSheetInput {

double readReal(const QString& text, double fallback, const QLocale& locale = QLocale());
qint64 readInteger(const QString& text, qint64 fallback, const QLocale& locale = QLocale());

// Whether a field reads as its fallback: nothing typed, or only blanks (the field looks empty).
bool isEmptyEntry(const QString& text);

// The number a field holds; none for an empty field and for text that is no number of its kind
// (the sheets take the fallback only for an empty field and refuse the rest).
std::optional<double> parseReal(const QString& text, const QLocale& locale = QLocale());
std::optional<qint64> parseInteger(const QString& text, const QLocale& locale = QLocale());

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
