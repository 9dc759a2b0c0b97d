#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

// The nine option strategies the modeler prices. The order is the strategy picker's; the raw
// values travel to the modeler service and into saved snapshots and must never change.
enum class ModelerStrategy
{
    bullCallSpread,
    bearPutSpread,
    ironCondor,
    longStraddle,
    coveredCall,
    longStrangle,
    cashSecuredPut,
    longCall,
    longPut,
};

namespace ModelerStrategies {

constexpr std::array<ModelerStrategy, 9> allCases{
    ModelerStrategy::bullCallSpread, ModelerStrategy::bearPutSpread, ModelerStrategy::ironCondor,
    ModelerStrategy::longStraddle,   ModelerStrategy::coveredCall,   ModelerStrategy::longStrangle,
    ModelerStrategy::cashSecuredPut, ModelerStrategy::longCall,      ModelerStrategy::longPut,
};

QString rawValue(ModelerStrategy strategy);
// Exact, case-sensitive match of a raw value; anything else is absent.
std::optional<ModelerStrategy> fromRawValue(QStringView text);

// "Bull Call Spread", "Cash-Secured Put": the picker's and the generated texts' title.
QString title(ModelerStrategy strategy);
// Labels of the strike fields, in the order ModelerInputs::strikes holds the strikes.
QStringList strikeLabels(ModelerStrategy strategy);
int strikeCount(ModelerStrategy strategy);

// Strikes of a freshly picked strategy around the spot, on half dollars, each at least one
// dollar above the one before it, and always inside the price range the modeler reads back
// (from $0.50 up). A spot that is not above zero counts as 100.
QList<double> defaultStrikes(ModelerStrategy strategy, double spot);

} // namespace ModelerStrategies
