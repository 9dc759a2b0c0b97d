#pragma once

#include "PositionAttribution/PositionResearchRecord.h"

#include <QCoroTask>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class HTTPPositionAttributionClient;

// The laboratory's road to the research service. Every operation throws on failure: the
// client's PositionAttributionClientError, TransportError for a request never answered, or
// Json::DecodeError for a reply that does not read as the expected record.
class PositionAttributionServing
{
public:
    virtual ~PositionAttributionServing() = default;

    virtual QCoro::Task<PositionEvolutionReport>
    attributePosition(PositionEvolutionRequest request) = 0;
    virtual QCoro::Task<ScenarioAnalysisReport>
    analyzeScenarios(ScenarioAnalysisRequest request) = 0;
    // kind: "strategy_analysis" or "option_model_request"; the payload is sent unchanged.
    virtual QCoro::Task<HydrateResponse> hydrateAuthorized(QString kind,
                                                           QByteArray payloadJSON) = 0;
    // format: "json", "markdown" or "csv"; the service's rendering, as it came.
    virtual QCoro::Task<QByteArray>
    exportRecord(PositionEvolutionRequest request,
                 std::optional<ScenarioAnalysisRequest> scenarioRequest, QString format) = 0;
    virtual QCoro::Task<ReplayVerificationResponse> replayRecord(QByteArray recordJSON) = 0;
    virtual QCoro::Task<QList<PresetExhibit>> fetchPresets() = 0;
};

// The live client for a base URL (none: the environment's or the production origin); throws
// PositionAttributionClientError::disallowedEndpoint when the endpoint policy refuses it.
using PositionAttributionClientFactory =
    std::function<std::shared_ptr<HTTPPositionAttributionClient>(const std::optional<QUrl>&)>;
