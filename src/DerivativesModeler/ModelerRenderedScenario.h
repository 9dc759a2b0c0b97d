#pragma once

#include "DerivativesModeler/ModelerInputs.h"

#include <QString>
#include <optional>

// What a render's reply says it rendered, set against the scenario A the console sent. A
// service writes the figures it was sent back in its own digits (28.999999999999996 for 29): to
// 12 significant digits they are the scenario sent. Anything further is another scenario, and
// is said as such, figure by figure, in the user's notation as the fields show them.
namespace ModelerRenderedScenario {

// Whether the echo stands for the scenario sent: the same strategy and days, every figure to
// 12 significant digits.
bool echoes(const ModelerInputs& echo, const ModelerInputs& sent);

// Whether two scenarios hold one position: the same strategy with the same strikes (to 12
// significant digits). Set against each other, scenarios of two positions measure no move.
bool sameStructure(const ModelerInputs& one, const ModelerInputs& other);

// None when the echo stands for the scenario sent; else each difference, as "The service
// rendered strategy Long Call, not the Bull Call Spread asked; strikes $250 / $260, not the
// $140 / $150 asked."
std::optional<QString> describe(const ModelerInputs& rendered, const ModelerInputs& sent);

// What the screen says when scenario B took a new structure of A: "Scenario B follows it: the
// same Long Call $250 / $260, at B's own spot, days, volatility and rate."
QString comparisonFollows(const ModelerInputs& structure);

} // namespace ModelerRenderedScenario
