#include "Architecture/ServiceEndpoints.h"

#include "Architecture/LiveConsoleQuantTransport.h"

#include <array>

namespace {

using Judge = ServiceEndpointRule::Judge;

constexpr const char* consoleVariable = "YARVO_CONSOLE_API_BASE_URL";

// One row per destination, in catalogue order.
const std::array<ServiceEndpointRule, ConsoleDestinations::allCases.size()> rules{{
    // intelligence: the standard resolution.
    {.variables = {consoleVariable}, .trimsValue = false, .judge = Judge::consoleAllowList},
    // modeler: the standard resolution.
    {.variables = {consoleVariable}, .trimsValue = false, .judge = Judge::consoleAllowList},
    // comparativeValuation: the starting target of the laboratory; its own URLs go to the
    // client factory.
    {.variables = {consoleVariable}, .trimsValue = true, .judge = Judge::consoleAllowList},
    // nimboForecast: a second variable for a console without the first.
    {.variables = {consoleVariable, "YARVO_API_BASE_URL"},
     .trimsValue = true,
     .judge = Judge::consoleAllowList},
    // positionAttribution: its own policy; a refused endpoint leaves the laboratory offline.
    {.variables = {consoleVariable, "YARVO_ATTRIBUTION_API_BASE_URL"},
     .trimsValue = true,
     .judge = Judge::laboratoryPolicy},
    // savedResearch: no client.
    {.variables = {}, .trimsValue = false, .judge = Judge::consoleAllowList},
    // account: the identity store always talks to the production origin.
    {.variables = {}, .trimsValue = false, .judge = Judge::consoleAllowList},
}};

std::optional<QUrl> parsed(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> accepted(const ServiceEndpointRule& rule, const QString& text)
{
    if (rule.judge == Judge::laboratoryPolicy)
        return parsed(text);
    if (!LiveConsoleQuantTransport::isAllowedBaseURL(text))
        return std::nullopt;
    return QUrl(text);
}

} // namespace

namespace ServiceEndpoints {

const ServiceEndpointRule& ruleFor(ConsoleDestination destination)
{
    return rules.at(ConsoleDestinations::index(destination));
}

std::optional<QString> environmentValue(ConsoleDestination destination)
{
    for (const char* name : ruleFor(destination).variables)
        if (qEnvironmentVariableIsSet(name))
            return qEnvironmentVariable(name);
    return std::nullopt;
}

QUrl resolve(ConsoleDestination destination, const std::optional<QString>& baseUrlText)
{
    const ServiceEndpointRule& rule = ruleFor(destination);
    if (baseUrlText)
        if (const auto url = accepted(rule, *baseUrlText))
            return *url;
    if (const auto value = environmentValue(destination))
        if (const auto url = accepted(rule, rule.trimsValue ? value->trimmed() : *value))
            return *url;
    return LiveConsoleQuantTransport::productionOrigin();
}

} // namespace ServiceEndpoints
