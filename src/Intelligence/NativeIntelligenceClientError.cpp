/*
 * Builds the chat client's two kinds of failure through named factories, as the constructor is
 * private; the description goes to the ConsoleError base, while the kind and the status stay here.
 */
#include "Intelligence/NativeIntelligenceClientError.h"

NativeIntelligenceClientError::NativeIntelligenceClientError(Kind kind, int statusCode,
                                                             const QString& description)
    : ConsoleError(description), m_kind(kind), m_statusCode(statusCode)
{
}

NativeIntelligenceClientError NativeIntelligenceClientError::invalidEndpoint(const QString& text)
{
    return NativeIntelligenceClientError(Kind::invalidEndpoint, 0, text);
}

NativeIntelligenceClientError NativeIntelligenceClientError::serverError(int statusCode,
                                                                         const QString& message,
                                                                         const QString& details)
{
    // The constructor takes no details, so they are attached to the error before it is returned.
    NativeIntelligenceClientError error(Kind::serverError, statusCode, message);
    error.setDetails(details);
    return error;
}
