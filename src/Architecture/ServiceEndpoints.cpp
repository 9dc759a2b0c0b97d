/*
 * Picks a base URL from up to three sources in turn: the given text, the environment, the
 * production origin. The first two must pass accepted(), which applies the rule's judge.
 */
#include "Architecture/ServiceEndpoints.h"

#include "Architecture/LiveConsoleQuantTransport.h"

namespace {

using Judge = ServiceEndpointRule::Judge;

std::optional<QUrl> parsed(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> accepted(const ServiceEndpointRule& rule, const QString& text)
{
    // Only the syntax is tested here, so a host outside the allow-list gets through to the
    // laboratory.
    if (rule.judge == Judge::laboratoryPolicy)
        return parsed(text);
    if (!LiveConsoleQuantTransport::isAllowedBaseURL(text))
        return std::nullopt;
    return QUrl(text);
}

} // namespace

namespace ServiceEndpoints {

std::optional<QString> environmentValue(const ServiceEndpointRule& rule)
{
    // A variable set to an empty value still ends the search: the second one is not read, and
    // resolve() falls to the production origin.
    for (const char* name : rule.variables)
        if (name && qEnvironmentVariableIsSet(name))
            return qEnvironmentVariable(name);
    return std::nullopt;
}

QUrl resolve(const ServiceEndpointRule& rule, const std::optional<QString>& baseUrlText)
{
    if (baseUrlText)
        if (const auto url = accepted(rule, *baseUrlText))
            return *url;
    if (const auto value = environmentValue(rule))
        if (const auto url = accepted(rule, rule.trimsValue ? value->trimmed() : *value))
            return *url;
    return LiveConsoleQuantTransport::productionOrigin();
}

} // namespace ServiceEndpoints
