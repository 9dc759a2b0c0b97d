/*
 * Converts a conversation turn to the record that is saved and back; of the two answer texts only
 * the narrative survives, so a restored turn carries it as both.
 */
#include "Intelligence/IntelligenceSnapshot.h"

IntelligenceSnapshot IntelligenceSnapshot::of(const IntelligenceTurn& turn)
{
    const IntelligenceResponse& r = turn.response;
    // Filled by position, so the order must match the struct's fields: swapped neighbouring lists
    // would still compile.
    return {turn.question, r.narrative,      r.observedFacts, r.modeledFacts,
            r.limitations, r.classification, r.dataBoundary,  r.citations};
}

IntelligenceTurn IntelligenceSnapshot::restoredTurn() const
{
    IntelligenceResponse response;
    response.answer = answer;
    response.narrative = answer;
    response.citations = citations;
    response.observedFacts = observedFacts;
    response.modeledFacts = modeledFacts;
    response.limitations = limitations;
    response.provenanceNote = QStringLiteral("Restored from SHA-256 verified console snapshot.");
    response.responseMode = QStringLiteral("restored_snapshot");
    response.dataBoundary = dataBoundary;
    response.classification = classification;
    response.inferenceUsed = false;
    return {QUuid::createUuid(), question, QDateTime::currentDateTimeUtc(), response};
}
