/*
 * Searches a list of presentations front to back for a destination and turns what it finds, or
 * fails to find, into display text.
 */
#include "Architecture/DestinationPresentation.h"

QString DestinationPresentation::railAccessibilityIdentifier() const
{
    return ConsoleDestinations::rawValue(destination) + QStringLiteral("Navigation");
}

namespace ConsolePlaces {

std::optional<DestinationPresentation> find(const QList<DestinationPresentation>& places,
                                            ConsoleDestination destination)
{
    // The first match wins, so a later duplicate is never seen. The result is a copy and outlives
    // the list.
    for (const DestinationPresentation& place : places)
        if (place.destination == destination)
            return place;
    return std::nullopt;
}

QString title(const QList<DestinationPresentation>& places, ConsoleDestination destination)
{
    const std::optional<DestinationPresentation> place = find(places, destination);
    return place ? place->title.toString() : ConsoleDestinations::rawValue(destination);
}

} // namespace ConsolePlaces
