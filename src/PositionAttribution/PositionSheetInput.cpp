#include "PositionAttribution/PositionSheetInput.h"

#include "Platform/LocaleNumberEntry.h"
#include "Platform/NumberFormat.h"

#include <limits>

namespace PositionSheetInput {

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
    const auto count = NumberFormat::toIntegerInRange(*whole, std::numeric_limits<qint64>::min(),
                                                      std::numeric_limits<qint64>::max());
    return count ? std::optional<qint64>(*count) : std::nullopt;
}

CheckpointDefaults checkpointDefaults(const PositionEvolutionRequest& request,
                                      const QLocale& locale)
{
    const MarketObservationCheckpoint* last =
        request.checkpoints.isEmpty() ? nullptr : &request.checkpoints.last();
    const auto valueOf = [last](std::optional<AttributedScalar> MarketObservationCheckpoint::*field,
                                double scale, double fallback) {
        if (last && (last->*field))
            return (last->*field)->value * scale;
        return fallback;
    };
    const auto text = [&locale](double value, int decimals) {
        return LocaleNumberEntry::fixedText(value, decimals, locale);
    };
    return {text(valueOf(&MarketObservationCheckpoint::underlyingPrice, 1, 100), 2),
            text(valueOf(&MarketObservationCheckpoint::volatility, 100, 30), 1),
            text(valueOf(&MarketObservationCheckpoint::riskFreeRate, 100, 4), 2),
            text(valueOf(&MarketObservationCheckpoint::dividendYield, 100, 0), 2)};
}

QString spotShockText(double pct)
{
    return NumberFormat::printfFormat(u"%+.1f%%", pct);
}

QString volShiftText(double points)
{
    return NumberFormat::printfFormat(u"%+.1f pts", points);
}

QString elapsedDaysText(double days)
{
    return NumberFormat::printfFormat(u"%.1f d", days);
}

QString rateShiftText(double bps)
{
    return NumberFormat::printfFormat(u"%+.0f bps", bps);
}

} // namespace PositionSheetInput
