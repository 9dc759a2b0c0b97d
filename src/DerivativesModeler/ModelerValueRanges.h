#pragma once

#include <cmath>
#include <optional>

// The ranges inside which a number read from a service reply or a saved snapshot is usable for
// the modeler. A number outside its range, or one that is not finite, reads as missing, so the
// reader's default applies (or a strict decoding fails) rather than a 1e300 strike or a
// 1e30-day expiry reaching the pricing, the grids and the screen.
namespace ModelerValueRanges {

struct Range
{
    double minimum;
    double maximum;
    bool includesMinimum = true;

    constexpr bool contains(double value) const
    {
        // Written so that NaN falls outside.
        const bool aboveMinimum = includesMinimum ? value >= minimum : value > minimum;
        return aboveMinimum && value <= maximum;
    }
};

// Spot and strike prices in dollars per share: above zero, at most a billion.
constexpr Range price{0.0, 1e9, false};
// Calendar days to expiration: expiry up to a hundred years.
constexpr Range days{0.0, 36500.0};
// Implied volatility in percent.
constexpr Range volatilityPct{0.0, 1000.0};
// Risk-free rate and dividend yield in percent (a negative yield prices as 0).
constexpr Range ratePct{-100.0, 100.0};
constexpr Range dividendPct{-100.0, 100.0};
// Values, P&L and surface coordinates that a service computed, per share.
constexpr Range serviceQuantity{-1e12, 1e12};

inline std::optional<double> usable(std::optional<double> value, const Range& range)
{
    if (value && std::isfinite(*value) && range.contains(*value))
        return value;
    return std::nullopt;
}

} // namespace ModelerValueRanges
