/*
 * Builds the position client's errors through named functions, since the constructor is private.
 * Each one pairs the full sentence for display, handed to the base class, with the bare message
 * and status that callers can inspect and that equality compares.
 */
#include "PositionAttribution/PositionAttributionClientError.h"

// A status of 0 stands for "no HTTP status"; of the functions below, only serverError passes a
// real one.
PositionAttributionClientError::PositionAttributionClientError(Kind kind, int statusCode,
                                                               QString message,
                                                               const QString& description)
    : ConsoleError(description), m_kind(kind), m_statusCode(statusCode),
      m_message(std::move(message))
{
}

PositionAttributionClientError
PositionAttributionClientError::disallowedEndpoint(const QString& policyMessage)
{
    // The bare policy text is kept as the message, so message() returns it without the prefix.
    return {Kind::disallowedEndpoint, 0, policyMessage,
            QStringLiteral("Endpoint blocked by Yarvo security policy: ") + policyMessage};
}

PositionAttributionClientError PositionAttributionClientError::serverError(int statusCode,
                                                                           const QString& message,
                                                                           const QString& details)
{
    // A named object is needed here because the details are set after construction; they take no
    // part in operator==.
    PositionAttributionClientError error{Kind::serverError, statusCode, message,
                                         QStringLiteral("Server returned HTTP ") +
                                             QString::number(statusCode) + QStringLiteral(": ") +
                                             message};
    error.setDetails(details);
    return error;
}

PositionAttributionClientError PositionAttributionClientError::missingBundledPresets()
{
    return {Kind::missingBundledPresets, 0, QString(),
            QStringLiteral("Bundled PositionAttributionPresets.json resource was not found.")};
}

PositionAttributionClientError PositionAttributionClientError::invalidResponse()
{
    return {Kind::invalidResponse, 0, QString(),
            QStringLiteral("The server returned an unexpected response.")};
}
