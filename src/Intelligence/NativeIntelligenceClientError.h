#pragma once

#include "Platform/ConsoleError.h"

// The chat client's own failures. The description is what the assistant's error banner shows:
// the endpoint text, the service's message alone, or "Server returned HTTP <status>: " and the
// reply's words (never the bare status code).
class NativeIntelligenceClientError : public ConsoleError
{
public:
    enum class Kind
    {
        invalidEndpoint,
        serverError
    };

    static NativeIntelligenceClientError invalidEndpoint(const QString& text);
    // `details`: the reply's body when it could not stand as the message (see details()).
    static NativeIntelligenceClientError serverError(int statusCode, const QString& message,
                                                     const QString& details = QString());

    Kind kind() const { return m_kind; }
    // The HTTP status of a server error; 0 for an invalid endpoint.
    int statusCode() const { return m_statusCode; }

private:
    NativeIntelligenceClientError(Kind kind, int statusCode, const QString& description);

    Kind m_kind;
    int m_statusCode;
};
