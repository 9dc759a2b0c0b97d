#pragma once

#include "Platform/ConsoleError.h"

// The position client's own failures; the description is the sentence the laboratory's error
// banner shows. Transport failures and unreadable replies keep their own error types.
class PositionAttributionClientError : public ConsoleError
{
public:
    enum class Kind
    {
        disallowedEndpoint,
        serverError,
        missingBundledPresets,
        invalidResponse
    };

    // "Endpoint blocked by Yarvo security policy: " + the policy's message.
    static PositionAttributionClientError disallowedEndpoint(const QString& policyMessage);
    // "Server returned HTTP 404: " + the message; `details`: the reply's body when it could not
    // stand as the message.
    static PositionAttributionClientError serverError(int statusCode, const QString& message,
                                                      const QString& details = QString());
    static PositionAttributionClientError missingBundledPresets();
    static PositionAttributionClientError invalidResponse();

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    // The policy's message or the server's message; empty for the other kinds.
    const QString& message() const { return m_message; }

    bool operator==(const PositionAttributionClientError& other) const
    {
        return m_kind == other.m_kind && m_statusCode == other.m_statusCode &&
               m_message == other.m_message;
    }

private:
    PositionAttributionClientError(Kind kind, int statusCode, QString message,
                                   const QString& description);

    Kind m_kind;
    int m_statusCode;
    QString m_message;
};
