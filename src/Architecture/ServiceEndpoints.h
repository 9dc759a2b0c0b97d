#pragma once

#include "Architecture/ConsoleDestination.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// How a client of the research service picks the base URL it starts from. The laboratories
// differ in which environment variables they read, whether they trim the value and who judges
// it; every difference is one row of the table in ServiceEndpoints.cpp.
struct ServiceEndpointRule
{
    enum class Judge
    {
        // The console's allow-list: a candidate that does not parse or is refused is passed
        // over for the next choice, in the end the production origin.
        consoleAllowList,
        // The laboratory's own endpoint policy, after the choice is made: the given URL, else
        // the environment's if it parses, else the production origin. The laboratory refuses
        // what its policy refuses and stays offline; there is no second choice.
        laboratoryPolicy,
    };

    // In order of preference. Only the first variable that is set is read, even when its value
    // cannot be used; none means the production origin always.
    QList<const char*> variables;
    // Blanks and line breaks around the value are dropped before it is parsed.
    bool trimsValue = false;
    Judge judge = Judge::consoleAllowList;
};

namespace ServiceEndpoints {

const ServiceEndpointRule& ruleFor(ConsoleDestination destination);

// The value of the destination's first variable that is set, exactly as found.
std::optional<QString> environmentValue(ConsoleDestination destination);

// The base URL of a client of `destination`, given `baseUrlText` or nothing. A given URL is
// kept when its judge accepts it (the laboratory's own policy judges it later).
QUrl resolve(ConsoleDestination destination,
             const std::optional<QString>& baseUrlText = std::nullopt);

} // namespace ServiceEndpoints
