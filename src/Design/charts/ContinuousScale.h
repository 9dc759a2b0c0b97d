#pragma once

#include <optional>

// Maps a numeric domain onto a pixel range, linearly or by base-10 logarithm, and back. The
// range may run either way (a vertical axis runs from the plot's bottom up to its top).
class ContinuousScale
{
public:
    enum class Kind
    {
        Linear,
        Logarithmic
    };

    ContinuousScale() = default;
    ContinuousScale(Kind kind, double domainLow, double domainHigh, double rangeStart,
                    double rangeEnd);

    Kind kind() const { return m_kind; }
    double domainLow() const { return m_domainLow; }
    double domainHigh() const { return m_domainHigh; }
    double rangeStart() const { return m_rangeStart; }
    double rangeEnd() const { return m_rangeEnd; }

    // The pixel of a value; absent for a non-finite value, or one at or below zero on a
    // logarithmic scale. Values outside the domain map outside the range.
    std::optional<double> map(double value) const;
    // The value at a pixel; absent for a non-finite pixel.
    std::optional<double> invert(double pixel) const;

private:
    double transform(double value) const;
    double untransform(double value) const;

    Kind m_kind = Kind::Linear;
    double m_domainLow = 0;
    double m_domainHigh = 1;
    double m_rangeStart = 0;
    double m_rangeEnd = 1;
};
