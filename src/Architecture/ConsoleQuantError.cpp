/*
 * Builds each error with two texts: the bare message or detail, and the description passed to
 * ConsoleError, which may add context around it.
 */
#include "Architecture/ConsoleQuantError.h"

ConsoleQuantError::ConsoleQuantError(Kind kind, int statusCode, QString message,
                                     QString description)
    : ConsoleError(std::move(description)), m_kind(kind), m_statusCode(statusCode),
      m_message(std::move(message))
{
}

ConsoleQuantError ConsoleQuantError::invalidEndpoint(const QString& message)
{
    return ConsoleQuantError(Kind::invalidEndpoint, 0, message, message);
}

ConsoleQuantError ConsoleQuantError::httpError(int statusCode, const QString& message)
{
    // The message is inserted last, so a "%1" inside it stays as written. Status 404 with "Not
    // found" gives "Server returned HTTP 404: Not found".
    return ConsoleQuantError(
        Kind::httpError, statusCode, message,
        QStringLiteral("Server returned HTTP %1: %2").arg(statusCode).arg(message));
}

ConsoleQuantError ConsoleQuantError::decodingError(const QString& detail)
{
    return ConsoleQuantError(Kind::decodingError, 0, detail,
                             QStringLiteral("Could not decode server response: ") + detail);
}
