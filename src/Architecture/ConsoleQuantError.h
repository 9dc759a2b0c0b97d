/*
 * Declares an error that carries a kind, a status code and a bare message beside its base's
 * description. The constructor is private, so new errors are built through the static factories,
 * which pair each kind with its fields.
 */
#pragma once

#include "Platform/ConsoleError.h"

// The error of the account identity and of the research vault's import.
class ConsoleQuantError : public ConsoleError
{
public:
    enum class Kind
    {
        invalidEndpoint,
        httpError,
        decodingError
    };

    static ConsoleQuantError invalidEndpoint(const QString& message);
    static ConsoleQuantError httpError(int statusCode, const QString& message);
    static ConsoleQuantError decodingError(const QString& detail);

    Kind kind() const { return m_kind; }
    // 0 unless the kind is httpError.
    int statusCode() const { return m_statusCode; }
    const QString& message() const { return m_message; }

private:
    ConsoleQuantError(Kind kind, int statusCode, QString message, QString description);

    Kind m_kind;
    int m_statusCode;
    QString m_message;
};
