/*
 * Builds the client's errors through named factories, which word the description before the
 * private constructor passes it to ConsoleError. Only a server error carries a status and details.
 */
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
                                                               const QString& message,
                                                               const QString& details)
{
    // A 503 with "Busy" reads "Server returned HTTP 503: Busy", while a 200 shows "Busy" alone.
    // The message is inserted last, so percent markers inside it are not replaced.
    const bool httpFailure = statusCode < 200 || statusCode > 299;
    NativeModelerClientError error(
        Kind::serverError, statusCode,
        httpFailure ? QStringLiteral("Server returned HTTP %1: %2").arg(statusCode).arg(message)
                    : message);
    error.setDetails(details);
    return error;
}

NativeModelerClientError NativeModelerClientError::decodingError(const QString& text)
{
    return NativeModelerClientError(Kind::decodingError, 0, text);
}
