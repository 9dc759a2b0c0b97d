#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"

#include <QString>
#include <optional>

// What an analysis says it is for (its mode and its subject) set against the request the console
// sent for it. A service writes a subject its own way ("aapl", "PANEL_242"), so identifiers are
// compared by their letters and digits in any case; a benchmark subject the console does not
// know passes, for the service names its datasets itself. What is refused is an analysis of
// another mode, of another symbol than the one asked for in live equity, or of a series the
// console knows as another dataset's.
namespace NimboAnalysisEcho {

// The series the console's bundled analysis of `dataset` names ("PANEL242", "GOOG", "SPY",
// "SYNTH_REGIME").
QString seriesIdentifier(NimboDatasetID dataset);
// Whether two subject identifiers name the same subject: "aapl" and "AAPL", "PANEL_242" and
// "PANEL242".
bool sameSubject(QStringView one, QStringView other);
// The dataset whose bundled series `identifier` names, if any.
std::optional<NimboDatasetID> datasetNamed(QStringView identifier);
// None when `analysis` answers `request`; else why not, naming what differs: "The service
// answered with the analysis of GOOG (Live Equity), not of AAPL (Live Equity) as asked.", "...
// of SYNTH_REGIME (Synthetic Lab), not of SPY (94 Origins) as asked."
std::optional<QString> mismatch(const NimboLabAnalysisResponse& analysis,
                                const NimboLabAnalyzeRequest& request);

} // namespace NimboAnalysisEcho
