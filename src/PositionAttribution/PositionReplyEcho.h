#pragma once

#include "PositionAttribution/PositionEvolutionReport.h"

#include <QString>
#include <optional>

// What a report says it is for (its position's id, underlying and legs, and the checkpoints of its
// valuation history) set against what the console sent. A service writes the position back in its
// own words: a label in capitals, an expiry at the day's close, a strike to 12 digits. Labels are
// not compared, an expiry counts by its UTC day, numbers agree to 12 significant digits
// (NumberFormat::sameFigure), kinds and directions in any case.
namespace PositionReplyEcho {

// None when `echoed` is the position `sent`; else each value that differs ("position id
// "nvda-bull-call-spread", not "spy-cash-secured-put"", "leg leg_1 strike 570, not 560").
QStringList positionDifferences(const PositionDefinition& sent, const PositionDefinition& echoed);
// The position's differences, and the checkpoints when the history names others ("checkpoints
// t0, t1, t2, not t0, t1, t2, t3").
QStringList reportDifferences(const PositionEvolutionRequest& sent,
                              const PositionEvolutionReport& report);
// The sentence of a reply refused for being about another position: "The service's attribution
// is for another position (position id "a", not "b"); the figures on screen were kept." `what`
// names the reply ("attribution", "scenario analysis", "replayed report").
QString refusal(const QString& what, const QStringList& differences);

} // namespace PositionReplyEcho
