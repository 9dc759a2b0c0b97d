#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// The WCAG 2 contrast ratio of two opaque colours: 1 for the same colour, 21 for black on white.
// Non-text marks (a control's boundary, a focus ring) need at least 3 against what is beside them.
inline double wcagContrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
