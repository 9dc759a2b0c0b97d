#pragma once

#include "Architecture/ConsoleDestination.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// How one destination is presented: the rail, the stage header, the Modules menu and the
// saved-research drawer all show these. Each laboratory declares its own beside its
// registration (Laboratory.h); the vault and the account are the console's own (ConsolePlaces).
// The texts are literals of the program, so views of them never dangle.
struct DestinationPresentation
{
    ConsoleDestination destination;
    QStringView title;
    QStringView systemSymbol;
    // Under the title in the stage header.
    QStringView subtitle;
    // The caption of its rail section ("Workbenches", "Quantitative Labs", ...).
    QStringView railGroup;

    // Every text given: a laboratory registers only a complete presentation (checked when it is
    // compiled).
    constexpr bool isComplete() const
    {
        return !title.isEmpty() && !systemSymbol.isEmpty() && !subtitle.isEmpty() &&
               !railGroup.isEmpty();
    }
    // The raw value followed by "Navigation".
    QString railAccessibilityIdentifier() const;
};

// The console's own destinations, which are no laboratories.
namespace ConsolePlaces {

inline constexpr DestinationPresentation savedResearch{
    .destination = ConsoleDestination::savedResearch,
    .title = u"Saved Research",
    .systemSymbol = u"books.vertical",
    .subtitle = u"SHA-256 Reproducible Artifact Vault",
    .railGroup = u"Vault & Identity",
};
inline constexpr DestinationPresentation account{
    .destination = ConsoleDestination::account,
    .title = u"Account",
    .systemSymbol = u"person.crop.circle",
    .subtitle = u"Universal Identity",
    .railGroup = u"Vault & Identity",
};

// The presentation of `destination` among `places`; absent when the console has no such place.
std::optional<DestinationPresentation> find(const QList<DestinationPresentation>& places,
                                            ConsoleDestination destination);
// Its title among `places`, or its raw value for a laboratory the console does not have (a
// snapshot of one can still be imported).
QString title(const QList<DestinationPresentation>& places, ConsoleDestination destination);

} // namespace ConsolePlaces
