#pragma once

#include "Platform/ConsoleError.h"

// The modeler client's own failures. The description is what the modeler's error banner shows:
// the endpoint text, the decoding text, or for a reply outside 200 to 299 "Server returned HTTP
// <status>: " and the message, as the other laboratories word it; a reply with a success status
// that carries the service's refusal shows its message alone.
class NativeModelerClientError : public ConsoleError
{
public:
    enum class Kind
    {
        invalidEndpoint,
        serverError,
        decodingError
    };

    static NativeModelerClientError invalidEndpoint(const QString& text);
    // `details`: the reply's body when it could not stand as the message (see details()).
    static NativeModelerClientError serverError(int statusCode, const QString& message,
                                                const QString& details = QString());
    static NativeModelerClientError decodingError(const QString& text);

    Kind kind() const { return m_kind; }
    // The HTTP status of a server error; 0 for the other kinds.
    int statusCode() const { return m_statusCode; }

private:
    NativeModelerClientError(Kind kind, int statusCode, const QString& description);

    Kind m_kind;
    int m_statusCode;
};
