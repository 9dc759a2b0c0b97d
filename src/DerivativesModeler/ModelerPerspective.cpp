/*
 * Maps the perspectives to their stored names and screen labels, and reads them back from text.
 * There are two readers: fromRawValue accepts only the names rawValue writes, while fromServer
 * accepts those and further names of the service, so "time" is understood by the second alone.
 */
#include "DerivativesModeler/ModelerPerspective.h"

namespace ModelerPerspectives {

QString rawValue(ModelerPerspective perspective)
{
    switch (perspective) {
    case ModelerPerspective::automatic:
        return QStringLiteral("auto");
    case ModelerPerspective::time:
        return QStringLiteral("time_view");
    case ModelerPerspective::structure:
        return QStringLiteral("structure_view");
    case ModelerPerspective::volatility:
        return QStringLiteral("volatility_view");
    case ModelerPerspective::payoff:
        return QStringLiteral("payoff");
    }
    // Reached only by a value outside the enumerators. Without a default case, the compiler can
    // warn when a new enumerator is not handled above.
    return {};
}

std::optional<ModelerPerspective> fromRawValue(QStringView text)
{
    // Searching through rawValue keeps both directions in step, but a new perspective is found
    // only once it is in allCases.
    for (ModelerPerspective perspective : allCases)
        if (text == rawValue(perspective))
            return perspective;
    return std::nullopt;
}

std::optional<ModelerPerspective> fromServer(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    const QString& text = *name;
    if (text == u"time_surface_3d" || text == u"time_view" || text == u"time")
        return ModelerPerspective::time;
    if (text == u"structure_decomposition_3d" || text == u"structure_view" || text == u"structure")
        return ModelerPerspective::structure;
    if (text == u"volatility_surface_3d" || text == u"volatility_view" || text == u"volatility")
        return ModelerPerspective::volatility;
    if (text == u"payoff_2d" || text == u"payoff")
        return ModelerPerspective::payoff;
    if (text == u"auto")
        return ModelerPerspective::automatic;
    // An unknown name stays apart from "auto", which is a real choice, so the caller can tell the
    // two cases.
    return std::nullopt;
}

QString label(ModelerPerspective perspective)
{
    switch (perspective) {
    case ModelerPerspective::automatic:
        return QStringLiteral("Auto");
    case ModelerPerspective::time:
        return QStringLiteral("3D Time");
    case ModelerPerspective::structure:
        return QStringLiteral("3D Structure");
    case ModelerPerspective::volatility:
        return QStringLiteral("3D Volatility");
    case ModelerPerspective::payoff:
        return QStringLiteral("2D Payoff");
    }
    return {};
}

} // namespace ModelerPerspectives
