/*
 * Turns decoded valuation DTOs into finished strings and Tone roles for display. The functions are
 * stateless and independent of each other, sharing just two string constants, so they can be
 * called in any order. Where a badge has both a text and a tone, two functions read the same raw
 * field, and the caller passes both the same input. Functions returning an optional use an empty
 * result to say that there is nothing to write, and unrecognised status, role or severity strings
 * fall through to a default instead of failing.
 */
#include "ComparativeValuation/ComparativeScreenTexts.h"

#include "ComparativeValuation/ComparativeTexts.h"
#include "Platform/NumberFormat.h"

namespace ComparativeScreenTexts {

namespace {

// Stands in for an absent number, so that a missing value can't be mistaken for a computed 0.0000.
const QString dash = QStringLiteral("\u2014");
const QString separator = QStringLiteral(" \u00b7 ");

} // namespace

QString provenanceHeadline(bool offlineExhibit)
{
    return offlineExhibit ? QStringLiteral("Offline Python Reference Exhibit \u00b7 Theoretical "
                                           "Valuation Only")
                          : QStringLiteral("Theoretical Deterministic Valuation \u00b7 Not an "
                                           "Executable Market Price");
}

QString provenanceDetail(const ComparativeValuationResponseDTO& response)
{
    // The spot and its provenance are what was asked for, while the exercise style and dividend
    // treatment come from the result, so the line describes the contract as it was valued.
    const ComparativeDomainRequestDTO& request = response.artifact.request;
    const ComparativeValuationResultDTO& result = response.artifact.result;
    return QStringLiteral("Spot ") + NumberFormat::printfFormat(u"%.2f", request.underlyingPrice) +
           separator + QStringLiteral("Classification: ") +
           request.spotProvenance.inputClassification + separator + QStringLiteral("Source: ") +
           request.spotProvenance.source + separator + QStringLiteral("Contract: ") +
           ComparativeTexts::capitalized(result.contractExerciseStyle) + QStringLiteral(" (") +
           result.dividendTreatment + u')';
}

// Expects the raw status, matched exactly and with case: the badge text "Computed" would fall
// through to the secondary tone.
Tone statusTone(const QString& status)
{
    if (status == QLatin1String("computed"))
        return Tone::emerald;
    if (status == QLatin1String("incompatible") || status == QLatin1String("domain_restricted"))
        return Tone::violetSoft;
    return Tone::secondaryInk;
}

QString statusBadge(const QString& status)
{
    // replace() edits a string in place, so it works on a temporary copy and leaves the caller's
    // status usable for statusTone.
    return ComparativeTexts::capitalized(QString(status).replace(u'_', u' '));
}

QString roleLabel(const QString& applicabilityRole)
{
    if (applicabilityRole == QLatin1String("contract_matched"))
        return QStringLiteral("Contract-Matched");
    if (applicabilityRole == QLatin1String("european_lower_bound_benchmark"))
        return QStringLiteral("European Lower-Bound Benchmark");
    if (applicabilityRole == QLatin1String("american_early_exercise_counterfactual"))
        return QStringLiteral("Counterfactual American Exercise");
    // Also the answer for a role not listed above, so a new role needs its own branch before the
    // card can name it.
    return QStringLiteral("Not Applicable");
}

QString heroValue(double modelValue)
{
    return NumberFormat::printfFormat(u"$%.4f / sh", modelValue);
}

QString controlVariateLine(double value)
{
    return NumberFormat::printfFormat(u"Control Variate: $%.4f", value);
}

QString extrinsicLine(double value)
{
    // The + flag prints a sign for gains too, so 0.25 and -0.25 differ visibly as "+0.2500" and
    // "-0.2500".
    return NumberFormat::printfFormat(u"Extrinsic: %+.4f", value);
}

std::optional<QString> sensitivityPlaceholder(const ComparativeValuationResultDTO& result)
{
    // Only presence counts: a sweeps object with no axes still suppresses the placeholder. The two
    // functions below test their studies in the same way.
    if (result.sensitivities)
        return std::nullopt;
    return QStringLiteral("Sensitivity sweeps omitted in this artifact.");
}

std::optional<QString> convergencePlaceholder(const ComparativeValuationResultDTO& result)
{
    if (result.convergence)
        return std::nullopt;
    return QStringLiteral("Convergence study omitted in this artifact.");
}

std::optional<QString> surfacePlaceholder(const ComparativeValuationResultDTO& result)
{
    if (result.surface)
        return std::nullopt;
    // A reason carried by the result wins over the general sentence, which is used only when the
    // optional is empty.
    return result.surfaceUnavailableReason.value_or(
        QStringLiteral("2D comparative surface unavailable for this specification."));
}

QString greekCell(const std::optional<double>& value)
{
    // Tests the optional and not the number, so a Greek of exactly zero prints "0.0000".
    return value ? NumberFormat::printfFormat(u"%.4f", *value) : dash;
}

QString spreadCell(const std::optional<double>& value)
{
    // The fifth decimal keeps small spreads visible: 0.00004 would print as 0.0000 with the four
    // decimals of greekCell.
    return value ? NumberFormat::printfFormat(u"%.5f", *value) : dash;
}

std::optional<QString> auditValues(const HistoricalBsmV1AuditDTO& audit)
{
    if (!audit.historicalModelValue || !audit.rawEuropeanValue)
        return std::nullopt;
    return NumberFormat::printfFormat(u"bsm_v1: $%.4f", *audit.historicalModelValue) +
           NumberFormat::printfFormat(u" vs European: $%.4f", *audit.rawEuropeanValue);
}

std::optional<QString> auditDistortion(const HistoricalBsmV1AuditDTO& audit)
{
    // Without a distortion the whole line is dropped, including the Taylor part: that flag is a
    // plain bool with no absent state, and would otherwise read "No".
    if (!audit.priceDistortionVsEuropean)
        return std::nullopt;
    return NumberFormat::printfFormat(u"Price distortion: %+.4f",
                                      *audit.priceDistortionVsEuropean) +
           QStringLiteral(" \u00b7 Greek Taylor mismatch: ") +
           (audit.greekTaylorInconsistency ? QStringLiteral("Yes") : QStringLiteral("No"));
}

QString auditBadge(const HistoricalBsmV1AuditDTO& audit)
{
    return audit.floorClamped ? QStringLiteral("Floor Clamping Active")
                              : QStringLiteral("No Floor Clamping");
}

Tone auditBadgeTone(const HistoricalBsmV1AuditDTO& audit)
{
    return audit.floorClamped ? Tone::crimson : Tone::emerald;
}

QString disagreementHeadline(const DisagreementDiagnosticDTO& diagnostic)
{
    // Capitalises for display only; disagreementTone needs the severity in its original lower
    // case.
    return ComparativeTexts::capitalized(diagnostic.severity) + QStringLiteral(": ") +
           diagnostic.title;
}

Tone disagreementTone(const QString& severity)
{
    if (severity == QLatin1String("critical"))
        return Tone::crimson;
    if (severity == QLatin1String("warning"))
        return Tone::violetSoft;
    // Covers "info" and any severity not named above.
    return Tone::primary;
}

QString digestPrefix(const QString& digest)
{
    // left() returns the whole digest when it has 20 characters or fewer, and the ellipsis follows
    // in either case.
    return digest.left(20) + u'\u2026';
}

QString replayBadge(const ComparativeReplayDTO& replay)
{
    // The reproduced flag alone picks the wording; the drift figure is part of the fixed text.
    return replay.reproduced ? QStringLiteral("Replay Verified \u00b7 0.0 Drift")
                             : QStringLiteral("Replay Mismatch");
}

Tone replayBadgeTone(const ComparativeReplayDTO& replay)
{
    return replay.reproduced ? Tone::emerald : Tone::crimson;
}

QString savedSnapshotsHeading(qsizetype count)
{
    return QStringLiteral("Saved Snapshots (") + QString::number(count) + u')';
}

QString savedTime(const QDateTime& savedAt, const QLocale& locale)
{
    // The conversion must come before time(), which drops the date and zone it depends on. A save
    // at 12:00 UTC reads as 14:00 on a machine at UTC+2.
    return locale.toString(savedAt.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace ComparativeScreenTexts
