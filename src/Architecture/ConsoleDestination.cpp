/*
 * Converts a destination to and from its stored text, its position and its shortcut digit. The
 * switch in rawValue() is the only table of texts; fromRawValue() searches it through allCases, so
 * a new destination must be added to both to be read back.
 */
#include "Architecture/ConsoleDestination.h"

namespace ConsoleDestinations {

QString rawValue(ConsoleDestination destination)
{
    switch (destination) {
    case ConsoleDestination::intelligence:
        return QStringLiteral("intelligence");
    case ConsoleDestination::modeler:
        return QStringLiteral("modeler");
    case ConsoleDestination::comparativeValuation:
        return QStringLiteral("comparativeValuation");
    case ConsoleDestination::nimboForecast:
        return QStringLiteral("nimboForecast");
    case ConsoleDestination::positionAttribution:
        return QStringLiteral("positionAttribution");
    case ConsoleDestination::savedResearch:
        return QStringLiteral("savedResearch");
    case ConsoleDestination::account:
        return QStringLiteral("account");
    }
    // Reached only by a value outside the enumeration; the result is then a null string.
    return {};
}

std::optional<ConsoleDestination> fromRawValue(QStringView text)
{
    for (ConsoleDestination destination : allCases)
        if (text == rawValue(destination))
            return destination;
    return std::nullopt;
}

int index(ConsoleDestination destination)
{
    return static_cast<int>(destination);
}

QChar shortcutDigit(ConsoleDestination destination)
{
    // Positions count from 0, so account, at 6, gives '7'.
    return QChar(u'1' + index(destination));
}

} // namespace ConsoleDestinations
