#pragma once

#include <cmath>
#include <optional>

// The one range per input inside which a number is usable for the modeler, whichever way it
// comes in: a typed field refuses a value outside it, the service reply reader reads it as
// missing (its default applies), the snapshot reader fails. So whatever can be saved can be
// restored, and no 1e300 strike or 1e30-day expiry reaches the pricing, the grids and the
// screen. The typed fields clamp further (`typed`), always inside these.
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

// The tighter bounds the scenario editors clamp a typed value to, one set for scenario A and
// scenario B alike; only scenario B may expire today. The assistant's hand-off clamps its days as
// scenario A's field does.
namespace typed {
constexpr Range days{1.0, 1095.0};
constexpr Range comparisonDays{0.0, 1095.0};
constexpr Range volatilityPct{1.0, 300.0};
constexpr Range ratePct{-5.0, 25.0};
constexpr Range dividendPct{0.0, 25.0};
} // namespace typed

// The upper bound first, then the lower: NaN comes out as the minimum.
inline double clamped(double value, const Range& range)
{
    return std::fmax(std::fmin(value, range.maximum), range.minimum);
}

inline std::optional<double> usable(std::optional<double> value, const Range& range)
{
    if (value && std::isfinite(*value) && range.contains(*value))
        return value;
    return std::nullopt;
}

} // namespace ModelerValueRanges
