#pragma once

#include <QString>
#include <QUrl>
#include <array>
#include <optional>

// How a client of the research service picks the base URL it starts from. The laboratories
// differ in which environment variables they read, whether they trim the value and who judges
// it: each laboratory declares its rule with its registration (Laboratory.h), and its clients
// resolve their base URL by it.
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

    // In order of preference (unused places null). Only the first variable that is set is
    // read, even when its value cannot be used; none means the production origin always.
    std::array<const char*, 2> variables{};
    // Blanks and line breaks around the value are dropped before it is parsed.
    bool trimsValue = false;
    Judge judge = Judge::consoleAllowList;
};

namespace ServiceEndpoints {

// The variable every client of the research service reads first.
inline constexpr const char* consoleVariable = "YARVO_CONSOLE_API_BASE_URL";

// The standard resolution: the given URL if the allow-list accepts it, else the console
// variable's, else the production origin.
inline constexpr ServiceEndpointRule standardRule{.variables = {consoleVariable}};
// The identity store always talks to the production origin.
inline constexpr ServiceEndpointRule accountRule{};

// The value of the rule's first variable that is set, exactly as found.
std::optional<QString> environmentValue(const ServiceEndpointRule& rule);

// The base URL of a client that follows `rule`, given `baseUrlText` or nothing. A given URL is
// kept when its judge accepts it (the laboratory's own policy judges it later).
QUrl resolve(const ServiceEndpointRule& rule,
             const std::optional<QString>& baseUrlText = std::nullopt);

} // namespace ServiceEndpoints
