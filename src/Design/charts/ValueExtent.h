#pragma once

#include <cmath>

// The smallest and largest finite value seen: infinities and NaN are passed over, so a single
// bad sample never stretches or poisons a chart's domain.
class ValueExtent
{
public:
    void include(double value)
    {
        if (!std::isfinite(value))
            return;
        m_low = m_empty ? value : std::fmin(m_low, value);
        m_high = m_empty ? value : std::fmax(m_high, value);
        m_empty = false;
    }
    void include(const ValueExtent& other)
    {
        if (!other.m_empty) {
            include(other.m_low);
            include(other.m_high);
        }
    }

    bool isEmpty() const { return m_empty; }
    // Both 0 while empty.
    double low() const { return m_low; }
    double high() const { return m_high; }

private:
    bool m_empty = true;
    double m_low = 0;
    double m_high = 0;
};
