#include "Design/charts/ContinuousScale.h"

#include <cmath>

ContinuousScale::ContinuousScale(Kind kind, double domainLow, double domainHigh, double rangeStart,
                                 double rangeEnd)
    : m_kind(kind), m_domainLow(domainLow), m_domainHigh(domainHigh), m_rangeStart(rangeStart),
      m_rangeEnd(rangeEnd)
{
}

double ContinuousScale::transform(double value) const
{
    return m_kind == Kind::Logarithmic ? std::log10(value) : value;
}

double ContinuousScale::untransform(double value) const
{
    return m_kind == Kind::Logarithmic ? std::pow(10.0, value) : value;
}

std::optional<double> ContinuousScale::map(double value) const
{
    if (!std::isfinite(value) || (m_kind == Kind::Logarithmic && !(value > 0)))
        return std::nullopt;
    // Halved first so that a domain or a distance wider than the largest double (a reply's
    // -1.7e308 to 1.7e308) does not overflow to infinity.
    const double low = transform(m_domainLow) / 2;
    const double span = transform(m_domainHigh) / 2 - low;
    // A domain of one value sits in the middle of the range.
    if (!(span != 0) || !std::isfinite(span))
        return 0.5 * (m_rangeStart + m_rangeEnd);
    const double fraction = (transform(value) / 2 - low) / span;
    const double pixel = m_rangeStart + fraction * (m_rangeEnd - m_rangeStart);
    if (!std::isfinite(pixel))
        return std::nullopt;
    return pixel;
}

std::optional<double> ContinuousScale::invert(double pixel) const
{
    if (!std::isfinite(pixel))
        return std::nullopt;
    const double rangeSpan = m_rangeEnd - m_rangeStart;
    if (rangeSpan == 0)
        return m_domainLow;
    const double low = transform(m_domainLow) / 2;
    const double fraction = (pixel - m_rangeStart) / rangeSpan;
    const double value = untransform(2 * (low + fraction * (transform(m_domainHigh) / 2 - low)));
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}
