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
                                                                         const QString& message)
{
    return NativeIntelligenceClientError(Kind::serverError, statusCode, message);
}
