#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleServiceClient.h"
#include "ComparativeValuation/ComparativeCapabilitiesModels.h"
#include "ComparativeValuation/ComparativeValuationModels.h"

#include <QCoroTask>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

// What the comparative laboratory asks of the research service. Each operation throws
// ComparativeValuationAPIError, or Json::EncodeError for a request that cannot be written
// (then nothing is sent).
class ComparativeValuationServing
{
public:
    virtual ~ComparativeValuationServing() = default;

    virtual QCoro::Task<CapabilitiesResponseDTO> fetchCapabilities() = 0;
    virtual QCoro::Task<ComparativeValuationResponseDTO>
    evaluate(ComparativeValuationHttpRequestPayload payload) = 0;
    virtual QCoro::Task<ComparativeReplayResponseDTO>
    replay(ComparativeValuationArtifactDTO artifact) = 0;
};

// A client for the laboratory's active base URL; the view model asks for a fresh one before
// every request.
using ComparativeValuationClientFactory =
    std::function<std::shared_ptr<ComparativeValuationServing>(const QUrl& baseURL)>;

struct ComparativeValuationTimeouts
{
    std::chrono::milliseconds capabilities{std::chrono::seconds(20)};
    std::chrono::milliseconds valuation{std::chrono::seconds(30)};
    std::chrono::milliseconds replay{std::chrono::seconds(30)};
};

// The laboratory's client of the three comparative endpoints. The endpoint paths hang below the
// base URL's own path, and every final URL passes the console's allow-list: a refused base URL
// is an error (invalidURL) and nothing is sent, never a silent switch to another service.
class URLSessionComparativeValuationClient : public ComparativeValuationServing
{
public:
    using Timeouts = ComparativeValuationTimeouts;

    URLSessionComparativeValuationClient(HttpTransport& transport, QUrl baseURL,
                                         AuthHeaderProvider authHeaderProvider = {},
                                         Timeouts timeouts = {});

    const QUrl& baseURL() const { return m_service.baseURL(); }
    QUrl endpointURL(const QString& path) const;

    // Where the laboratory starts: the environment's URL when the allow-list accepts it,
    // otherwise the production service origin (ServiceEndpoints).
    static QUrl defaultBaseURL();

    // Fresh clients on the shared transport with the identity headers. A base URL the allow-list
    // refuses still makes a client, whose every request then fails with invalidURL.
    static ComparativeValuationClientFactory factory(HttpTransport& transport,
                                                     AuthHeaderProvider authHeaderProvider);

    static const QString capabilitiesPath;
    static const QString valuationPath;
    static const QString replayPath;

    QCoro::Task<CapabilitiesResponseDTO> fetchCapabilities() override;
    QCoro::Task<ComparativeValuationResponseDTO>
    evaluate(ComparativeValuationHttpRequestPayload payload) override;
    QCoro::Task<ComparativeReplayResponseDTO>
    replay(ComparativeValuationArtifactDTO artifact) override;

private:
    // Sends one request and maps every outcome but a decodable 2xx reply onto
    // ComparativeValuationAPIError; returns the reply body.
    QCoro::Task<QByteArray> perform(QByteArray method, QString path, std::optional<QByteArray> body,
                                    std::chrono::milliseconds timeout);

    ConsoleServiceClient m_service;
    AuthHeaderProvider m_authHeaderProvider;
    Timeouts m_timeouts;
};
