#pragma once

#include "Platform/ConsoleError.h"
#include "Platform/JsonRecord.h"

#include <QString>
#include <optional>

// The comparative laboratory's one error: the service refused or failed a request, a reply did
// not decode, the request never got an answer, or the endpoint was refused. The description is
// the sentence of the laboratory's error banner.
class ComparativeValuationAPIError : public ConsoleError
{
public:
    enum class Kind
    {
        httpError,
        decodingError,
        transportError,
        invalidURL
    };

    // `details`: the reply's body when it could not stand as the message (see details()).
    static ComparativeValuationAPIError httpError(int statusCode,
                                                  const std::optional<QString>& errorCode,
                                                  const QString& message,
                                                  const QString& details = QString());
    static ComparativeValuationAPIError decodingError(const QString& detail);
    static ComparativeValuationAPIError transportError(const QString& detail);
    static ComparativeValuationAPIError invalidURL();

    Kind kind() const { return m_kind; }
    // httpError only (0 and absent otherwise).
    int statusCode() const { return m_statusCode; }
    const std::optional<QString>& errorCode() const { return m_errorCode; }
    // The service's message of an httpError, or the detail of a decoding or transport error.
    const QString& detail() const { return m_detail; }

    const QString& errorDescription() const { return description(); }

    // The same case with equal values.
    friend bool operator==(const ComparativeValuationAPIError& a,
                           const ComparativeValuationAPIError& b)
    {
        return a.m_kind == b.m_kind && a.m_statusCode == b.m_statusCode &&
               a.m_errorCode == b.m_errorCode && a.m_detail == b.m_detail;
    }

private:
    ComparativeValuationAPIError(Kind kind, int statusCode, std::optional<QString> errorCode,
                                 QString detail, const QString& description);

    Kind m_kind;
    int m_statusCode;
    std::optional<QString> m_errorCode;
    QString m_detail;
};

// The service's error body: {"error": message, "error_code": code}.
struct APIErrorEnvelopeDTO
{
    QString error;
    std::optional<QString> errorCode;

    friend bool operator==(const APIErrorEnvelopeDTO&, const APIErrorEnvelopeDTO&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("error", &APIErrorEnvelopeDTO::error),
                          Json::field("error_code", &APIErrorEnvelopeDTO::errorCode)};
    }
};
