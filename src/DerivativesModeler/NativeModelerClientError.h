#pragma once

#include "Platform/ConsoleError.h"

// The modeler client's own failures. The description is what the modeler's error banner shows:
// the endpoint text, the service's message alone (without its status), or the decoding text.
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
    static NativeModelerClientError serverError(int statusCode, const QString& message);
    static NativeModelerClientError decodingError(const QString& text);

    Kind kind() const { return m_kind; }
    // The HTTP status of a server error; 0 for the other kinds.
    int statusCode() const { return m_statusCode; }

private:
    NativeModelerClientError(Kind kind, int statusCode, const QString& description);

    Kind m_kind;
    int m_statusCode;
};
