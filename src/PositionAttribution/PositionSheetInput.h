#pragma once

#include "PositionAttribution/PositionEvolutionRequest.h"

#include <QString>

#include <optional>

// How the editor sheets read their fields and what they open with. A field is read whole, with
// no trimming: a decimal number (or, for counts, digits with an optional sign), anything else
// (empty, a comma, a space, infinity, an overflowing count) takes the field's fallback.
namespace PositionSheetInput {

double readReal(const QString& text, double fallback);
qint64 readInteger(const QString& text, qint64 fallback);

// The number a field holds; none for an empty field and for text that is no number of its kind
// (the sheets take the fallback only for an empty field and refuse the rest).
std::optional<double> parseReal(const QString& text);
std::optional<qint64> parseInteger(const QString& text);

// The market fields of the add-checkpoint sheet, from the last checkpoint of the request:
// spot "%.2f" (100), volatility in percent "%.1f" (30), rate "%.2f" (4), dividend "%.2f" (0).
struct CheckpointDefaults
{
    QString spot;
    QString volatility;
    QString rate;
    QString dividendYield;
};
CheckpointDefaults checkpointDefaults(const PositionEvolutionRequest& request);

// The value texts of the four shock sliders: "+2.5%", "-3.0 pts", "12.0 d", "+50 bps".
QString spotShockText(double pct);
QString volShiftText(double points);
QString elapsedDaysText(double days);
QString rateShiftText(double bps);

} // namespace PositionSheetInput
