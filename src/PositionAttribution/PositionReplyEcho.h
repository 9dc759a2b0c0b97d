#pragma once

#include "PositionAttribution/PositionEvolutionReport.h"
#include "PositionAttribution/ScenarioAnalysis.h"

#include <QString>
#include <optional>

// What a report says it is for (its position's id, underlying and legs, the checkpoints of its
// valuation history, the engine that valued it and, for a scenario analysis, the anchor it starts
// from) set against what the console sent. A service writes the position back in its
// own words: a label in capitals, an expiry at the day's close, a strike to 12 digits. Labels are
// not compared, an expiry counts by its UTC day, numbers agree to 12 significant digits
// (NumberFormat::sameFigure), kinds and directions in any case. Figures are written in the user's
// notation, as the form's fields write them.
namespace PositionReplyEcho {

// Each value of a reply that differs from what was sent, by what it tells: another position,
// another engine, another anchor.
struct Differences
{
    // "position id "nvda-bull-call-spread", not "spy-cash-secured-put"", "leg leg_1 strike 570,
    // not 560", "checkpoints t0, t1, t2, not t0, t1, t2, t3".
    QStringList position;
    // "European BSM v2, not the CRR American Lattice v1 asked", by the engine picker's names.
    std::optional<QString> engine;
    // "anchor day 2026-10-04, not 2026-10-05", "anchor underlying price 190, not 182.4".
    QStringList anchor;

    bool isEmpty() const { return position.isEmpty() && !engine && anchor.isEmpty(); }
};

// Empty when `echoed` is the position `sent`; else each value that differs.
QStringList positionDifferences(const PositionDefinition& sent, const PositionDefinition& echoed);
// The position's differences, the checkpoints when the history names others, and the engine.
Differences reportDifferences(const PositionEvolutionRequest& sent,
                              const PositionEvolutionReport& report);
// The position's differences, the engine, and the anchor's day and underlying price (the report
// states no shocks, so they are not judged here).
Differences scenarioDifferences(const ScenarioAnalysisRequest& sent,
                                const ScenarioAnalysisReport& report);
// The sentence of a refused reply: "The service's attribution is for another position (position
// id "a", not "b") and was computed with European BSM v2, not the CRR American Lattice v1 asked;
// the figures on screen were kept." `what` names the reply ("attribution", "scenario analysis",
// "replayed report").
QString refusal(const QString& what, const Differences& differences);

} // namespace PositionReplyEcho
