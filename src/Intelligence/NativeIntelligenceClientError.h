#pragma once

#include "Platform/ConsoleError.h"

// The chat client's own failures. The description is what the assistant's error banner shows:
// the endpoint text, or the service's message alone (never the bare status code).
class NativeIntelligenceClientError : public ConsoleError
{
public:
    enum class Kind
    {
        invalidEndpoint,
        serverError
    };

    static NativeIntelligenceClientError invalidEndpoint(const QString& text);
    static NativeIntelligenceClientError serverError(int statusCode, const QString& message);

    Kind kind() const { return m_kind; }
    // The HTTP status of a server error; 0 for an invalid endpoint.
    int statusCode() const { return m_statusCode; }

private:
    NativeIntelligenceClientError(Kind kind, int statusCode, const QString& description);

    Kind m_kind;
    int m_statusCode;
};
