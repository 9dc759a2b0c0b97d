#pragma once

#include "Architecture/ConsoleDestination.h"

#include <QString>

// How each destination is presented, fixed in one place: the rail, the stage header, the
// Modules menu and the saved-research drawer all show these titles.
namespace DestinationPresentation {

QString title(ConsoleDestination destination);
QString systemSymbol(ConsoleDestination destination);
QString subtitle(ConsoleDestination destination);
// "Workbenches", "Quantitative Labs" or "Vault & Identity".
QString railGroup(ConsoleDestination destination);
// The raw value followed by "Navigation".
QString railAccessibilityIdentifier(ConsoleDestination destination);

} // namespace DestinationPresentation
