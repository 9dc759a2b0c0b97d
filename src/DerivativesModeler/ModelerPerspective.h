#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// How the modeler looks at a strategy. The volatility perspective puts implied volatility on the
// surface's second axis; every other one puts days to expiration there.
enum class ModelerPerspective
{
    automatic, // raw value "auto" (a C++ keyword)
    time,
    structure,
    volatility,
    payoff,
};

namespace ModelerPerspectives {

constexpr std::array<ModelerPerspective, 5> allCases{
    ModelerPerspective::automatic,  ModelerPerspective::time,   ModelerPerspective::structure,
    ModelerPerspective::volatility, ModelerPerspective::payoff,
};

// "auto", "time_view", "structure_view", "volatility_view", "payoff".
QString rawValue(ModelerPerspective perspective);
// Exact, case-sensitive match of a raw value; anything else is absent.
std::optional<ModelerPerspective> fromRawValue(QStringView text);

// The modeler service's several names for a perspective ("time_surface_3d", "time_view",
// "time" ...), compared exactly; an unknown or absent name gives none.
std::optional<ModelerPerspective> fromServer(const std::optional<QString>& name);

// "Auto", "3D Time", "3D Structure", "3D Volatility", "2D Payoff".
QString label(ModelerPerspective perspective);

// The perspective the modeler shows for a requested one: the automatic choice is the time view.
constexpr ModelerPerspective resolvedForDisplay(ModelerPerspective perspective)
{
    return perspective == ModelerPerspective::automatic ? ModelerPerspective::time : perspective;
}

} // namespace ModelerPerspectives
