#include "PositionAttribution/PositionSheetInput.h"

#include "Platform/NumberFormat.h"

#include <limits>

namespace PositionSheetInput {

double readReal(const QString& text, double fallback)
{
    return parseReal(text).value_or(fallback);
}

qint64 readInteger(const QString& text, qint64 fallback)
{
    return parseInteger(text).value_or(fallback);
}

std::optional<double> parseReal(const QString& text)
{
    if (text.isEmpty() || text != text.trimmed())
        return std::nullopt;
    return NumberFormat::parseStrict(text);
}

std::optional<qint64> parseInteger(const QString& text)
{
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        position = 1;
    }
    if (position == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; position < text.size(); ++position) {
        const char16_t c = text[position].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = int(c - u'0');
        // Accumulate towards the sign so that the most negative value still fits.
        if (negative) {
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

CheckpointDefaults checkpointDefaults(const PositionEvolutionRequest& request)
{
    const MarketObservationCheckpoint* last =
        request.checkpoints.isEmpty() ? nullptr : &request.checkpoints.last();
    const auto valueOf = [last](std::optional<AttributedScalar> MarketObservationCheckpoint::*field,
                                double scale, double fallback) {
        if (last && (last->*field))
            return (last->*field)->value * scale;
        return fallback;
    };
    return {NumberFormat::fixed(valueOf(&MarketObservationCheckpoint::underlyingPrice, 1, 100), 2),
            NumberFormat::fixed(valueOf(&MarketObservationCheckpoint::volatility, 100, 30), 1),
            NumberFormat::fixed(valueOf(&MarketObservationCheckpoint::riskFreeRate, 100, 4), 2),
            NumberFormat::fixed(valueOf(&MarketObservationCheckpoint::dividendYield, 100, 0), 2)};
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
