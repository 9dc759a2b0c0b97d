/*
 * Builds the error values of the comparative client. The static functions compose a full sentence
 * for the base class and keep the raw parts beside it, so callers can test the kind, status or
 * code without parsing the sentence.
 */
#include "ComparativeValuation/ComparativeValuationAPIError.h"

ComparativeValuationAPIError::ComparativeValuationAPIError(Kind kind, int statusCode,
                                                           std::optional<QString> errorCode,
                                                           QString detail,
                                                           const QString& description)
    : ConsoleError(description), m_kind(kind), m_statusCode(statusCode),
      m_errorCode(std::move(errorCode)), m_detail(std::move(detail))
{
}

ComparativeValuationAPIError
ComparativeValuationAPIError::httpError(int statusCode, const std::optional<QString>& errorCode,
                                        const QString& message, const QString& details)
{
    QString text = QStringLiteral("Server returned HTTP ") + QString::number(statusCode);
    // An empty code is left out of the sentence but still stored. Status 422, code "bad_strike"
    // and message "No strike" read "Server returned HTTP 422 (bad_strike): No strike".
    if (errorCode && !errorCode->isEmpty())
        text += QStringLiteral(" (") + *errorCode + u')';
    text += QStringLiteral(": ") + message;
    ComparativeValuationAPIError error{Kind::httpError, statusCode, errorCode, message, text};
    // The details go in after construction and take no part in operator== or in the sentence.
    error.setDetails(details);
    return error;
}

ComparativeValuationAPIError ComparativeValuationAPIError::decodingError(const QString& detail)
{
    return {Kind::decodingError, 0, std::nullopt, detail,
            QStringLiteral("Failed to decode server payload: ") + detail};
}

ComparativeValuationAPIError ComparativeValuationAPIError::transportError(const QString& detail)
{
    return {Kind::transportError, 0, std::nullopt, detail,
            QStringLiteral("Network request failed: ") + detail};
}

ComparativeValuationAPIError ComparativeValuationAPIError::invalidURL()
{
    return {Kind::invalidURL, 0, std::nullopt, QString(),
            QStringLiteral("Invalid Comparative Valuation server URL.")};
}
