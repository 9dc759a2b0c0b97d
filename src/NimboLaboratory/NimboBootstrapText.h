#pragma once

#include "NimboLaboratory/NimboLabForecastRecords.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"

#include <QString>
#include <optional>

// The parameter bootstrap's intervals as the regime view and the research brief print them:
// "p ∈ [0.1, 0.999], α ∈ [0.0, 0.2] · 1421 of 10000 refits at a bound".
namespace NimboBootstrapText {

// None unless both the persistence and the α interval hold two values. An interval that leaves
// out its estimate says so, and shows the end beyond it with the decimals it takes to tell the
// two apart. The refit count follows when the bootstrap states one that makes sense.
// `fit` is that of the estimator the bootstrap refits (NimboLabSelections::referenceFit): a fit
// that did not converge is no estimate to draw refits around, so its intervals read
// "— (fit did not converge)"; `name` writes a method that reason names (a brief writes it as code).
std::optional<QString> intervals(const ParameterBootstrapSummary& bootstrap, double persistence,
                                 double alpha, const NimboPersistenceFigures& fit,
                                 NameWriter name = nullptr);

// An interval end as precisely as it is stated, up to three decimals: a bound rounded to the
// decimals its bootstrap knows reads as given (0.5, 0.99), one given with more reads with three
// (0.43319 reads 0.433).
QString bound(double value);

} // namespace NimboBootstrapText
