#include "DerivativesModeler/NativeModelerClientError.h"

NativeModelerClientError::NativeModelerClientError(Kind kind, int statusCode,
                                                   const QString& description)
    : ConsoleError(description), m_kind(kind), m_statusCode(statusCode)
{
}

NativeModelerClientError NativeModelerClientError::invalidEndpoint(const QString& text)
{
    return NativeModelerClientError(Kind::invalidEndpoint, 0, text);
}

NativeModelerClientError NativeModelerClientError::serverError(int statusCode,
                                                               const QString& message)
{
    return NativeModelerClientError(Kind::serverError, statusCode, message);
}

NativeModelerClientError NativeModelerClientError::decodingError(const QString& text)
{
    return NativeModelerClientError(Kind::decodingError, 0, text);
}
