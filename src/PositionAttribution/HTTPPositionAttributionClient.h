#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleServiceClient.h"
#include "PositionAttribution/PositionAttributionServing.h"

#include <QSet>
#include <QUrl>
#include <chrono>
#include <optional>

class HttpTransport;

// How long the position endpoints may take.
struct PositionAttributionTimeouts
{
    std::chrono::milliseconds post{std::chrono::seconds(20)};
    std::chrono::milliseconds get{std::chrono::seconds(15)};
};

// The position laboratory's client of the research service: six endpoints under
// "api/v1/research/positions/" below the base URL's own path. It carries its own endpoint
// policy (HTTPS to the production or authentication host; HTTP or HTTPS to the loopback names
// 127.0.0.1, localhost and ::1) and never falls back to another address: a refused base fails
// the construction. Immutable once built; changing the endpoint means building a new client.
class HTTPPositionAttributionClient : public PositionAttributionServing
{
public:
    using Timeouts = PositionAttributionTimeouts;

    // The base is the argument, else the laboratory's environment value or the production
    // origin (ServiceEndpoints). Throws PositionAttributionClientError::disallowedEndpoint when
    // the policy refuses it: there is no fallback to another address.
    HTTPPositionAttributionClient(HttpTransport& transport, std::optional<QUrl> baseURL = {},
                                  AuthHeaderProvider authHeaderProvider = {},
                                  Timeouts timeouts = {});

    const QUrl& baseURL() const { return m_service.baseURL(); }

    // Clients on the shared transport with the identity headers.
    static PositionAttributionClientFactory factory(HttpTransport& transport,
                                                    AuthHeaderProvider authHeaderProvider = {});

    // The base that construction would validate, before the policy is asked.
    static QUrl resolveBaseURL(const std::optional<QUrl>& baseURL);
    // The URL unchanged when permitted; throws disallowedEndpoint otherwise.
    static QUrl validateEndpoint(const QUrl& url);
    // The policy's sentence for a refused host or scheme.
    static QString policyRefusalMessage();
    static const QSet<QString>& allowedCloudHosts();
    static const QSet<QString>& allowedLoopbackHosts();

    QCoro::Task<PositionEvolutionReport>
    attributePosition(PositionEvolutionRequest request) override;
    QCoro::Task<ScenarioAnalysisReport> analyzeScenarios(ScenarioAnalysisRequest request) override;
    QCoro::Task<HydrateResponse> hydrateAuthorized(QString kind, QByteArray payloadJSON) override;
    QCoro::Task<QByteArray> exportRecord(PositionEvolutionRequest request,
                                         std::optional<ScenarioAnalysisRequest> scenarioRequest,
                                         QString format) override;
    QCoro::Task<ReplayVerificationResponse> replayRecord(QByteArray recordJSON) override;
    QCoro::Task<QList<PresetExhibit>> fetchPresets() override;

private:
    // The reply body of a request that was answered with a status in 200 to 299.
    QCoro::Task<QByteArray> perform(QByteArray method, QString path,
                                    std::optional<QByteArray> body);

    ConsoleServiceClient m_service;
    AuthHeaderProvider m_authHeaderProvider;
    Timeouts m_timeouts;
};
