/*
 * Holds a dark and a light colour side by side and picks one only when asked, by the appearance
 * current at that call.
 */
#include "Design/ConsoleColor.h"

#include <algorithm>
#include <cmath>

namespace {

QColor scaledOpacity(QColor color, qreal opacity)
{
    // NaN or infinity leaves the alpha unchanged. Otherwise an opacity of 0.5 turns an alpha of
    // 0.4 into 0.2.
    const qreal factor = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    color.setAlphaF(color.alphaF() * factor);
    return color;
}

} // namespace

ConsoleColor::ConsoleColor(const QColor& fixed) : m_dark(fixed), m_light(fixed) {}

ConsoleColor::ConsoleColor(const QColor& dark, const QColor& light) : m_dark(dark), m_light(light)
{
}

QColor ConsoleColor::in(ConsoleAppearance appearance) const
{
    return appearance == ConsoleAppearance::dark ? m_dark : m_light;
}

QColor ConsoleColor::resolved() const
{
    return in(currentConsoleAppearance());
}

ConsoleColor ConsoleColor::withOpacity(qreal opacity) const
{
    return ConsoleColor(scaledOpacity(m_dark, opacity), scaledOpacity(m_light, opacity));
}
