#pragma once

#include <QString>

struct NimboLabAnalysisResponse;

// The three texts an analysis leaves the console as, besides its JSON: the artifact digest, the
// Markdown research brief and the walk-forward diagnostics CSV. Pure functions: the same analysis
// always gives the same text; numbers follow C printf, never the locale.
namespace NimboExportFormatter {

// The service's digest when it sent one; otherwise the SHA-256 (64 lower-case hex digits) of
// the reproducible JSON export, or the empty text when the analysis cannot be written.
QString canonicalDigestHex(const NimboLabAnalysisResponse& analysis);

// The research brief; ends with exactly one line feed.
QString markdown(const NimboLabAnalysisResponse& analysis);

// The 21-session origin trace of the Student-t GARCH estimator, one line per origin under a
// 17-column header, each line ended by a line feed. Text fields are written by CsvField, so a
// spreadsheet shows them as text and never runs them as a formula.
QString walkForwardCSV(const NimboLabAnalysisResponse& analysis);

} // namespace NimboExportFormatter
