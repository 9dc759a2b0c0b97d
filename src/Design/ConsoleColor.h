#pragma once

#include "Design/ConsoleAppearance.h"

#include <QColor>

// A colour with one value for the dark and one for the light appearance. Kit widgets keep
// colours in this form and resolve them when they paint, so a change of the application
// palette re-colours them at the next repaint. A fixed colour has the same value in both.
class ConsoleColor
{
public:
    ConsoleColor() = default;
    // Implicit on purpose: a fixed QColor can be passed wherever an adaptive colour is taken.
    ConsoleColor(const QColor& fixed); // NOLINT(google-explicit-constructor)
    ConsoleColor(const QColor& dark, const QColor& light);

    const QColor& dark() const { return m_dark; }
    const QColor& light() const { return m_light; }

    QColor in(ConsoleAppearance appearance) const;
    // The value for the application's current appearance.
    QColor resolved() const;

    // Both values with their opacity multiplied by `opacity` (0 to 1), as views derive the
    // washes of badges and banners from a role.
    ConsoleColor withOpacity(qreal opacity) const;

    bool operator==(const ConsoleColor& other) const = default;

private:
    QColor m_dark;
    QColor m_light;
};
