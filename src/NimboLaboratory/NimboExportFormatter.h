#pragma once

#include <QString>
#include <QtGlobal>

struct NimboLabAnalysisResponse;

// The three texts an analysis leaves the console as, besides its JSON: the artifact digest, the
// Markdown research brief and the walk-forward diagnostics CSV. Pure functions: the same analysis
// always gives the same text; numbers follow C printf, never the locale.
namespace NimboExportFormatter {

// The service's digest when it sent one; otherwise the SHA-256 (64 lower-case hex digits) of
// the reproducible JSON export, or the empty text when the analysis cannot be written.
QString canonicalDigestHex(const NimboLabAnalysisResponse& analysis);

// The research brief at the analysis's own horizon with its own active estimator in front; ends
// with exactly one line feed. Its Active Forecast follows the laboratory's one rule
// (NimboForecastSource): a fit that did not converge gives no figure there, and the brief says
// which estimator stands in for it, or shows "—" with the reason. Its estimator table likewise
// shows no figure of such a fit, only why; the parameter bootstrap's intervals follow the active
// forecast with the refits at a bound counted. Every text of the analysis (names, methods,
// reasons, limitations) is written as code (MarkdownText), so none of it changes the brief's
// structure.
QString markdown(const NimboLabAnalysisResponse& analysis);
// The research brief of what the screen shows: at another horizon the analysis covers, with the
// estimator the user put in front (the primary estimator). Its Active Forecast is the forecast
// on screen, named after the card it comes from; the disagreement and the walk-forward sections
// describe that horizon.
QString markdown(const NimboLabAnalysisResponse& analysis, qint64 horizon,
                 const QString& primaryEstimator);

// The horizon and the estimator of the walk-forward origin trace, whatever horizon the analysis
// was asked for and whatever estimator is in front.
constexpr qint64 walkForwardTraceHorizonSessions = 21;
inline const QString walkForwardTraceMethod = QStringLiteral("garch_t8");

// The 21-session origin trace of the Student-t GARCH estimator, one line per origin under a
// 19-column header, each line ended by a line feed. The last two columns, "horizon_sessions" and
// "method", say on every line which horizon and which estimator the trace is of, so a file never
// passes for another horizon's or for the forecast of the estimator on screen. Text fields are
// written by CsvField, so a spreadsheet shows them as text and never runs them as a formula.
QString walkForwardCSV(const NimboLabAnalysisResponse& analysis);

} // namespace NimboExportFormatter
