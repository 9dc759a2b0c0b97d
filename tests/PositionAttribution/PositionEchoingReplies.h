#pragma once

#include "PositionAttribution/AttributionDateCodec.h"
#include "PositionAttribution/PositionResearchRecord.h"
#include "support/FakeResearchService.h"

#include <chrono>
#include <memory>

// The research service as it answers the position laboratory: a report's or scenario analysis's
// figures, said to be for what the console sent (its position and engine, one history point per
// checkpoint sent, and a scenario analysis's anchor). The console refuses figures that say they are
// for another position, so a test that answers an edited position with an exhibit's figures answers
// this way.
namespace PositionEchoingReplies {

inline PositionEvolutionReport reportFor(const PositionEvolutionRequest& sent,
                                         PositionEvolutionReport figures)
{
    figures.position = sent.position;
    figures.pricingEngine = sent.pricingEngine;
    QList<ValuationHistoryPoint> history;
    for (qsizetype i = 0; i < sent.checkpoints.size(); ++i) {
        ValuationHistoryPoint point = i < figures.valuationHistory.size()
                                          ? figures.valuationHistory[i]
                                          : figures.valuationHistory.value(0);
        if (point.checkpointId != sent.checkpoints[i].checkpointId) {
            point.checkpointId = sent.checkpoints[i].checkpointId;
            point.timestamp = sent.checkpoints[i].timestamp;
        }
        history.append(point);
    }
    figures.valuationHistory = history;
    return figures;
}

inline ScenarioAnalysisReport scenariosFor(const ScenarioAnalysisRequest& sent,
                                           ScenarioAnalysisReport figures)
{
    figures.position = sent.position;
    figures.pricingEngine = sent.pricingEngine;
    figures.anchorTimestamp = sent.anchorCheckpoint.timestamp;
    if (sent.anchorCheckpoint.underlyingPrice)
        figures.anchorUnderlyingPrice = sent.anchorCheckpoint.underlyingPrice->value;
    return figures;
}

template <typename T>
FakeResearchService::Reply jsonReply(const T& record, std::chrono::milliseconds delay = {})
{
    auto reply = FakeResearchService::Reply::text(200, AttributionDateCodec::encodeCompact(record),
                                                  "application/json");
    reply.delay = delay;
    return reply;
}

// /attribute: `figures` for the request sent.
inline FakeResearchService::Handler attributing(PositionEvolutionReport figures,
                                                std::chrono::milliseconds delay = {})
{
    return [figures, delay](const FakeResearchService::Request& asked) {
        return jsonReply(
            reportFor(AttributionDateCodec::decode<PositionEvolutionRequest>(asked.body), figures),
            delay);
    };
}

// /attribute, one reply after the other (the last one repeats).
inline FakeResearchService::Handler
attributingInTurn(QList<std::pair<PositionEvolutionReport, std::chrono::milliseconds>> turns)
{
    auto answered = std::make_shared<qsizetype>(0);
    return [turns, answered](const FakeResearchService::Request& asked) {
        const auto& [figures, delay] = turns[std::min(*answered, turns.size() - 1)];
        ++*answered;
        return jsonReply(
            reportFor(AttributionDateCodec::decode<PositionEvolutionRequest>(asked.body), figures),
            delay);
    };
}

// /scenarios: `figures` for the position sent.
inline FakeResearchService::Handler analysing(ScenarioAnalysisReport figures,
                                              std::chrono::milliseconds delay = {})
{
    return [figures, delay](const FakeResearchService::Request& asked) {
        return jsonReply(
            scenariosFor(AttributionDateCodec::decode<ScenarioAnalysisRequest>(asked.body),
                         figures),
            delay);
    };
}

// /replay: the verdict with `figures` recomputed from the record's request.
inline FakeResearchService::Handler replaying(PositionEvolutionReport figures, bool verified = true,
                                              bool exactMatch = true,
                                              std::chrono::milliseconds delay = {})
{
    return [figures, verified, exactMatch, delay](const FakeResearchService::Request& asked) {
        const auto record = AttributionDateCodec::decode<PositionResearchRecordExport>(asked.body);
        return jsonReply(ReplayVerificationResponse{QStringLiteral("1.0"), verified, exactMatch,
                                                    reportFor(record.request, figures)},
                         delay);
    };
}

} // namespace PositionEchoingReplies
