#pragma once

#include "ComparativeValuation/ComparativeEngineModels.h"
#include "ComparativeValuation/ComparativeStudyModels.h"
#include "ComparativeValuation/ComparativeValuationModels.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

// The texts and colour roles of the comparative screen, apart from how they are drawn: the
// provenance banner, the engine cards, the chart placeholders, the inspector's Greeks grid,
// audit, disagreements and artifact lines. Numbers follow C printf ("." separator, "-" sign).
namespace ComparativeScreenTexts {

// The theme role a text or badge is drawn in; the view resolves it.
enum class Tone
{
    primary,
    secondaryInk,
    electricBlue,
    violetSoft,
    emerald,
    crimson
};

// ---- Provenance banner
QString provenanceHeadline(bool offlineExhibit);
// "Spot 80.00 · Classification: … · Source: … · Contract: American (continuous_yield)".
QString provenanceDetail(const ComparativeValuationResponseDTO& response);

// ---- Engine cards
// Emerald for "computed", violet for "incompatible" and "domain_restricted", else secondary.
Tone statusTone(const QString& status);
// "domain_restricted" reads "Domain Restricted".
QString statusBadge(const QString& status);
QString roleLabel(const QString& applicabilityRole);
QString heroValue(double modelValue);     // "$20.0000 / sh"
QString controlVariateLine(double value); // "Control Variate: $20.0019"
QString extrinsicLine(double value);      // "Extrinsic: +0.2500"

// ---- Chart placeholders (none for a chart the result carries)
std::optional<QString> sensitivityPlaceholder(const ComparativeValuationResultDTO& result);
std::optional<QString> convergencePlaceholder(const ComparativeValuationResultDTO& result);
std::optional<QString> surfacePlaceholder(const ComparativeValuationResultDTO& result);

// ---- Inspector
QString greekCell(const std::optional<double>& value);  // "%.4f" or "—"
QString spreadCell(const std::optional<double>& value); // "%.5f" or "—"
// "bsm_v1: $20.0000 vs European: $16.9824", when both values are present.
std::optional<QString> auditValues(const HistoricalBsmV1AuditDTO& audit);
// "Price distortion: +3.0176 · Greek Taylor mismatch: Yes", when the distortion is present.
std::optional<QString> auditDistortion(const HistoricalBsmV1AuditDTO& audit);
QString auditBadge(const HistoricalBsmV1AuditDTO& audit);
Tone auditBadgeTone(const HistoricalBsmV1AuditDTO& audit);
// "Warning: Spread".
QString disagreementHeadline(const DisagreementDiagnosticDTO& diagnostic);
Tone disagreementTone(const QString& severity);
// The first 20 characters of a digest and "…".
QString digestPrefix(const QString& digest);
// "Replay Verified · 0.0 Drift" or "Replay Mismatch".
QString replayBadge(const ComparativeReplayDTO& replay);
Tone replayBadgeTone(const ComparativeReplayDTO& replay);
QString savedSnapshotsHeading(qsizetype count);
// The local time of day in the locale's short time format.
QString savedTime(const QDateTime& savedAt, const QLocale& locale = QLocale::system());

} // namespace ComparativeScreenTexts
