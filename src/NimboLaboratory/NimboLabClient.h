#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleServiceClient.h"
#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "Platform/ConsoleError.h"

#include <QCoroTask>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

class HttpTransport;

// The three export formats of an analysis.
enum class NimboExportFormat
{
    json,
    markdown,
    csv
};

namespace NimboExportFormats {

constexpr std::array<NimboExportFormat, 3> allCases{
    NimboExportFormat::json, NimboExportFormat::markdown, NimboExportFormat::csv};
QString rawValue(NimboExportFormat format);
std::optional<NimboExportFormat> fromRawValue(QStringView text);
// "Reproducible JSON (.json)", "Research Brief (.md)", "Walk-Forward Diagnostics (.csv)"
QString displayName(NimboExportFormat format);
QString fileExtension(NimboExportFormat format);

} // namespace NimboExportFormats

// The forecast client's failures; the description is the sentence the laboratory shows.
class NimboLabClientError : public ConsoleError
{
public:
    enum class Kind
    {
        authenticationRequired,
        rateLimited,
        serverError,
        invalidBaseURL,
        invalidResponse
    };

    static NimboLabClientError authenticationRequired(const QString& message);
    static NimboLabClientError rateLimited(const QString& message);
    static NimboLabClientError serverError(int statusCode, const std::optional<QString>& code,
                                           const QString& message);
    static NimboLabClientError invalidBaseURL();
    static NimboLabClientError invalidResponse();

    // The same failure of a reply outside 200 to 299, worded as the other laboratories word
    // theirs: "Server returned HTTP 500: Internal Server Error", with the reply's body that
    // cannot stand in the banner (a proxy's HTML page) behind "Show Details". A failure the
    // service put in words of its own keeps them as they are.
    NimboLabClientError wordedAsHttpFailure(int statusCode, const QString& details) const;

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; } // of a server error; 0 otherwise
    const std::optional<QString>& code() const { return m_code; }
    const QString& message() const { return m_message; }

    bool operator==(const NimboLabClientError& other) const
    {
        return m_kind == other.m_kind && m_statusCode == other.m_statusCode &&
               m_code == other.m_code && m_message == other.m_message;
    }

private:
    NimboLabClientError(Kind kind, int statusCode, std::optional<QString> code, QString message,
                        const QString& description);

    Kind m_kind;
    int m_statusCode;
    std::optional<QString> m_code;
    QString m_message;
};

struct NimboLabAnalysisResult
{
    NimboLabAnalysisResponse analysis;
    std::optional<NimboFixtureFallback> fixtureFallback;
};

// What the forecast laboratory asks of the research service. Each operation throws a
// ConsoleError on failure: NimboLabClientError, TransportError, Json::DecodeError, or the
// fixture loader's error when a fallback fixture cannot be read.
class NimboLabServicing
{
public:
    virtual ~NimboLabServicing() = default;

    virtual QCoro::Task<NimboLabCatalogResponse> fetchCatalog() = 0;
    virtual QCoro::Task<NimboLabAnalysisResult> analyze(NimboLabAnalyzeRequest request) = 0;
    // The exported file as the service wrote it.
    virtual QCoro::Task<QByteArray> exportArtifact(NimboLabAnalyzeRequest request,
                                                   NimboExportFormat format) = 0;
};

struct NimboLabHTTPTimeouts
{
    std::chrono::milliseconds catalog{std::chrono::seconds(20)};
    std::chrono::milliseconds analyze{std::chrono::seconds(30)};
    std::chrono::milliseconds exportArtifact{std::chrono::seconds(30)};
};

// The live client: JSON over HTTP under the base URL ("api/nimbo/lab/..."), the identity
// headers and an optional credential token on every request, and, outside live-equity mode, an
// analysis answered from the dataset's bundled fixture when the service is unreachable, answers
// 404 or a server error, or sends what cannot be read. It keeps no state between requests.
class NimboLabHTTPClient : public NimboLabServicing
{
public:
    using TokenProvider = std::function<std::optional<QString>()>;
    using Timeouts = NimboLabHTTPTimeouts;

    // The base URL is the given one when the allow-list accepts it, else the laboratory's
    // environment value or the production origin (ServiceEndpoints).
    NimboLabHTTPClient(HttpTransport& transport, const std::optional<QString>& baseURL,
                       bool allowEmbeddedFixtureFallback, TokenProvider authTokenProvider = {},
                       AuthHeaderProvider authHeaderProvider = {}, Timeouts timeouts = {},
                       NimboFixtureBundles fixtures = NimboFixtureBundles::standard());

    const QUrl& baseURL() const { return m_service.baseURL(); }
    bool allowsEmbeddedFixtureFallback() const { return m_allowEmbeddedFixtureFallback; }

    QCoro::Task<NimboLabCatalogResponse> fetchCatalog() override;
    QCoro::Task<NimboLabAnalysisResult> analyze(NimboLabAnalyzeRequest request) override;
    QCoro::Task<QByteArray> exportArtifact(NimboLabAnalyzeRequest request,
                                           NimboExportFormat format) override;

    // The identity headers, then the token's one header ("X-Yarvo-Auth-Session" for session
    // tokens, "X-Modeler-Pass-Key" for recovery keys, else "Authorization: Bearer ...").
    AuthHeaders credentialHeaders() const;

private:
    // Sends and checks the status; throws NimboLabClientError, TransportError.
    QCoro::Task<QByteArray> sendChecked(ServiceRequest request);

    ConsoleServiceClient m_service;
    bool m_allowEmbeddedFixtureFallback;
    TokenProvider m_authTokenProvider;
    AuthHeaderProvider m_authHeaderProvider;
    Timeouts m_timeouts;
    NimboFixtureBundles m_fixtures;
};

// The offline client: answers every analysis from the bundled fixtures and refuses live equity.
class MockNimboLabClient : public NimboLabServicing
{
public:
    explicit MockNimboLabClient(std::optional<NimboLabClientError> forcedError = std::nullopt,
                                NimboFixtureBundles fixtures = NimboFixtureBundles::standard());

    int analyzeCallCount() const { return m_analyzeCallCount; }
    const std::optional<NimboLabClientError>& forcedError() const { return m_forcedError; }
    void setForcedError(const std::optional<NimboLabClientError>& error) { m_forcedError = error; }

    QCoro::Task<NimboLabCatalogResponse> fetchCatalog() override;
    QCoro::Task<NimboLabAnalysisResult> analyze(NimboLabAnalyzeRequest request) override;
    QCoro::Task<QByteArray> exportArtifact(NimboLabAnalyzeRequest request,
                                           NimboExportFormat format) override;

private:
    int m_analyzeCallCount = 0;
    std::optional<NimboLabClientError> m_forcedError;
    NimboFixtureBundles m_fixtures;
};
