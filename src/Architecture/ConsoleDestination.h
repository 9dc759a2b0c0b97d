#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The seven places the console can show. The order is the rail's and the Modules menu's;
// the raw values are stored in every snapshot and must never change.
enum class ConsoleDestination
{
    intelligence,
    modeler,
    comparativeValuation,
    nimboForecast,
    positionAttribution,
    savedResearch,
    account,
};

namespace ConsoleDestinations {

constexpr std::array<ConsoleDestination, 7> allCases{
    ConsoleDestination::intelligence,
    ConsoleDestination::modeler,
    ConsoleDestination::comparativeValuation,
    ConsoleDestination::nimboForecast,
    ConsoleDestination::positionAttribution,
    ConsoleDestination::savedResearch,
    ConsoleDestination::account,
};

QString rawValue(ConsoleDestination destination);
// Exact, case-sensitive match of a raw value; anything else is absent.
std::optional<ConsoleDestination> fromRawValue(QStringView text);
// "1" for the assistant up to "7" for the account: the key of its Ctrl/⌘ shortcut.
QChar shortcutDigit(ConsoleDestination destination);
int index(ConsoleDestination destination);
// The five laboratories' places; the vault and the account are the console's own.
constexpr bool isLaboratory(ConsoleDestination destination)
{
    return destination != ConsoleDestination::savedResearch &&
           destination != ConsoleDestination::account;
}

} // namespace ConsoleDestinations
