/*
 * Writes an analysis out as a Markdown brief and as a CSV of its walk-forward origins. The brief
 * is gathered as a list of lines, section by section, with small helpers making the bullets and
 * table rows, and joined at the end. Where a fit did not converge, the forecast bullets, the
 * estimator table, the disagreement spread and the bootstrap line give a reason in place of
 * figures. Nothing here keeps state or changes the analysis, so the same input gives the same
 * text.
 */
#include "NimboLaboratory/NimboExportFormatter.h"

#include "NimboLaboratory/NimboBootstrapText.h"
#include "NimboLaboratory/NimboForecastSource.h"
#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"
#include "Platform/CsvField.h"
#include "Platform/MarkdownText.h"
#include "Platform/NumberFormat.h"
#include "Platform/Sha256.h"

#include <QStringList>
#include <algorithm>

namespace {

const QString emDash = QStringLiteral("\u2014");

// Every text of the analysis comes from the service or an imported snapshot: it is written as
// code, so none of it can become a heading, a link, an image or HTML, or end a table row.
QString code(const QString& text)
{
    return MarkdownText::codeSpan(text);
}

// Expects a value already in percent. A fraction has to be multiplied by 100 first, as
// walkForwardRow does with coverages: 0.905 becomes 90.5 and prints as "90.5%".
QString percent(double value, int decimals)
{
    return NumberFormat::fixed(value, decimals) + u'%';
}

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Only an absent value gives the dash. A zero is a result and is formatted like any other number.
QString optionalText(const std::optional<double>& value, const auto& format)
{
    return value ? format(*value) : emDash;
}

const HorizonForecastDetail* detailAt(const EstimatorLabCard* card, const QString& key)
{
    // A null card and a missing horizon both give null, so callers can pass either card of a
    // forecast source without checking it. The pointer leads into the card's own map and holds
    // only while that map is unchanged.
    if (!card)
        return nullptr;
    const auto found = card->horizons.constFind(key);
    return found == card->horizons.constEnd() ? nullptr : &*found;
}

QString interval(const FanQuantiles& quantiles)
{
    // The ends are the 5% and 95% quantiles, which leave 5% on each side of a 90% interval, for
    // example "[12.31%, 27.80%]".
    return u'[' + percent(quantiles.p05, 2) + QStringLiteral(", ") + percent(quantiles.p95, 2) +
           u']';
}

QString calibrationNote(const HorizonForecastDetail& detail)
{
    // The pair after "m=" is the calibration origins over the minimum required: "m=12/40" means 12
    // where 40 are needed. The first number may also be the larger one. The status is printed as
    // the analysis words it, not worked out from the two.
    return QStringLiteral(" (") + code(detail.calibrationStatus) + QStringLiteral(", m=") +
           QString::number(detail.calibrationOrigins) + u'/' +
           QString::number(detail.minimumRequiredOrigins) + u')';
}

// "`Nimbo Production Forecast` (`nimbo_production` → resolved `garch_t8`)": the card's own
// resolved method, never the analysis's for another card.
QString estimatorNamed(const EstimatorLabCard& card, const NimboLabAnalysisResponse& analysis)
{
    return code(card.displayName) + QStringLiteral(" (") + code(card.method) +
           QStringLiteral(" \u2192 resolved ") +
           code(NimboLabSelections::resolvedMethod(analysis, card)) + u')';
}

// Why the card's forecast fell back: its own reason, or, for the analysis's own active estimator,
// the analysis's.
std::optional<QString> fallbackReasonOf(const EstimatorLabCard& card,
                                        const NimboLabAnalysisResponse& analysis)
{
    if (card.fallbackReason)
        return card.fallbackReason;
    return card.method == analysis.activeEstimator ? analysis.fallbackReason : std::nullopt;
}

// "; calibration ×1.045 borrowed from nimbo_production's record (ewma's own ×1.292)" when the
// calibrated interval was widened by factors not learned on the forecasts it widens.
QString borrowedNote(const NimboLabAnalysisResponse& analysis, const EstimatorLabCard& card,
                     qint64 horizon)
{
    const auto borrowed = NimboLabSelections::borrowedCalibration(analysis, card, horizon);
    // The note brings its own separator and is empty when nothing was borrowed, so the caller
    // appends it without a check. Passing code as the name writer puts the estimator names in code
    // spans like the rest of the line.
    return borrowed
               ? QStringLiteral("; ") + NimboLabScreenTexts::borrowedCalibrationText(*borrowed, code)
               : QString();
}

// The Active Forecast bullets: those of the estimator whose forecast the laboratory shows (the
// card the user put in front); when that one gives none, which estimator stands in for it and
// why, or, with none standing in, "—" and the reason where its figures would be.
QStringList activeForecastLines(const NimboLabAnalysisResponse& analysis, qint64 horizon,
                                const QString& primaryEstimator)
{
    const QString key = nimboHorizonKey(horizon);
    const NimboForecastSource source = NimboForecastSource::of(analysis, primaryEstimator);
    // Three outcomes follow: the source's card has this horizon and its figures are printed; only
    // the card passed over has it and dashes are printed; or neither has it and the list stays
    // empty, which leaves the section with its heading alone.
    const HorizonForecastDetail* detail = detailAt(source.card, key);
    QStringList lines;
    const auto fallback = [&](const EstimatorLabCard& card) {
        if (const auto reason = fallbackReasonOf(card, analysis))
            lines << QStringLiteral("- **Fallback Reason**: ") + code(*reason);
    };
    if (source.card && detail) {
        if (source.passedOver)
            lines << QStringLiteral("- **Primary Estimator**: ") +
                         estimatorNamed(*source.card, analysis) + QStringLiteral(", in place of ") +
                         estimatorNamed(*source.passedOver, analysis) + QStringLiteral(": ") +
                         NimboPersistenceFigures::of(analysis, source.passedOver)
                             .withheldPhrase(code);
        else
            lines << QStringLiteral("- **Primary Estimator**: ") +
                         estimatorNamed(*source.card, analysis);
        fallback(*source.card);
        lines << QStringLiteral("- **Expected Annualized Volatility**: ") +
                     percent(detail->annualizedVolPct, 2) +
                     QStringLiteral(" (Integrated Variance: ") +
                     NumberFormat::fixed(detail->expectedIntegratedVarianceBp2, 1) +
                     QStringLiteral(" bp\u00b2)");
        lines << QStringLiteral("- **Uncalibrated Nominal 90% Interval**: ") +
                     interval(detail->rawVolPctQuantiles);
        lines << QStringLiteral("- **Causal Log-CQR 90% Interval**: ") +
                     interval(detail->calibratedVolPctQuantiles) + calibrationNote(*detail) +
                     borrowedNote(analysis, *source.card, horizon);
        return lines;
    }
    // The card in front was passed over and no stand-in has a forecast at this horizon: where
    // its figures would have been, a dash and the reason.
    const HorizonForecastDetail* withheld = detailAt(source.passedOver, key);
    if (!withheld)
        return lines;
    // Worked out once, because the volatility and both intervals are withheld for the same reason.
    const QString dash =
        NimboPersistenceFigures::of(analysis, source.passedOver).withheldText(code);
    lines << QStringLiteral("- **Primary Estimator**: ") +
                 estimatorNamed(*source.passedOver, analysis);
    fallback(*source.passedOver);
    lines << QStringLiteral("- **Expected Annualized Volatility**: ") + dash +
                 (source.card ? QStringLiteral("; ") + code(source.card->displayName) +
                                    QStringLiteral(" (") + code(source.card->method) +
                                    QStringLiteral("), which stands in for it, has no forecast "
                                                   "at this horizon")
                              : QStringLiteral("; no converged eligible estimator gives a "
                                               "forecast"));
    lines << QStringLiteral("- **Uncalibrated Nominal 90% Interval**: ") + dash;
    lines << QStringLiteral("- **Causal Log-CQR 90% Interval**: ") + dash;
    return lines;
}

QString competingEstimatorRow(const NimboLabAnalysisResponse& analysis,
                              const EstimatorLabCard& card)
{
    // A fit that did not converge has no forecast and no half-life, whatever the card carries
    // (its figures are where the optimiser stopped): each of those cells says why.
    const auto fit = NimboPersistenceFigures::of(analysis, &card);
    const auto forecastCell = [&](const QString& key, const auto& text) {
        const auto detail = card.horizons.constFind(key);
        // Convergence is checked before the map entry. A fit that did not converge gives its
        // reason even where the card has no such horizon, and a plain dash is left to mean a
        // converged fit without a forecast there. The names go through tableCell, since a bare
        // pipe would split the row.
        if (fit.withheldReason)
            return fit.withheldText(MarkdownText::tableCell);
        return detail == card.horizons.constEnd() ? emDash : text(*detail);
    };
    // The seven cells follow the header that markdown() writes: name, eligibility, three
    // volatilities, the 21-session range and the half-life. A cell added or moved here needs the
    // same change in the header and in its alignment row.
    QStringList cells{MarkdownText::tableCell(card.displayName),
                      card.eligible ? QStringLiteral("Yes") : QStringLiteral("No")};
    // These horizons are fixed by the column titles and do not follow the horizon the brief is
    // written for.
    for (const qint64 horizon : {1, 5, 21})
        cells.append(forecastCell(nimboHorizonKey(horizon), [](const HorizonForecastDetail& d) {
            return percent(d.annualizedVolPct, 2);
        }));
    cells.append(forecastCell(nimboHorizonKey(21), [](const HorizonForecastDetail& d) {
        return u'[' + percent(d.calibratedVolPctQuantiles.p05, 1) + QStringLiteral(", ") +
               percent(d.calibratedVolPctQuantiles.p95, 1) + u']';
    }));
    // The order matters: a fit that did not converge must not show the half-life its card may
    // still carry. "Flat" is left for a converged fit that states no half-life.
    cells.append(fit.withheldReason ? fit.withheldText(MarkdownText::tableCell)
                 : card.halfLifeSessions
                     ? NumberFormat::fixed(*card.halfLifeSessions, 1) + QStringLiteral(" sess")
                     : QStringLiteral("Flat"));
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

QString walkForwardRow(const QString& method, const WalkForwardMethodStats& stats)
{
    // Five cells after the method and its origin count, in the order of the accuracy table's
    // header. The bias always carries its sign, so 12.4 reads "+12" and cannot be taken for a size
    // alone, as the error column can. Coverages arrive as fractions and are scaled to percent
    // here.
    const QStringList cells{
        optionalText(stats.meanQlike, [](double v) { return NumberFormat::fixed(v, 4); }),
        optionalText(stats.dailyBiasBp2,
                     [](double v) { return NumberFormat::printfFormat(u"%+.0f", v); }),
        optionalText(stats.rmsDailyErrorBp2, [](double v) { return NumberFormat::fixed(v, 0); }),
        optionalText(stats.rawCoverage90, [](double v) { return percent(v * 100.0, 1); }),
        optionalText(stats.calibratedCoverage90, [](double v) { return percent(v * 100.0, 1); }),
    };
    return QStringLiteral("| ") + MarkdownText::tableCell(method) + QStringLiteral(" | ") +
           QString::number(stats.origins) + QStringLiteral(" | ") +
           cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

} // namespace

namespace NimboExportFormatter {

QString canonicalDigestHex(const NimboLabAnalysisResponse& analysis)
{
    // A digest the analysis already states is printed as given; only an analysis without one is
    // hashed here.
    if (!analysis.exportDigestSha256.isEmpty())
        return analysis.exportDigestSha256;
    try {
        // The hash covers the exact text of encodePretty, so any change to that layout changes the
        // digest. The digest field is empty at this point, so the hashed text does not hold its
        // own digest.
        return Sha256::hexDigest(NimboLabAnalysis::encodePretty(analysis));
    } catch (const ConsoleError&) {
        // An analysis that cannot be encoded gets an empty digest instead of an exception, so the
        // rest of the brief can still be written. Exceptions of other types pass through.
        return QString();
    }
}

QString markdown(const NimboLabAnalysisResponse& analysis)
{
    // Uses the horizon and active estimator the analysis itself states. A caller whose user has
    // picked others needs the longer overload.
    return markdown(analysis, analysis.selectedHorizonSessions, analysis.activeEstimator);
}

// The horizon selects the active forecast, the disagreement spread and the accuracy table. The
// primary estimator affects the active forecast only; the bootstrap line stays with the analysis's
// reference method.
QString markdown(const NimboLabAnalysisResponse& analysis, qint64 horizon,
                 const QString& primaryEstimator)
{
    const QString key = nimboHorizonKey(horizon);
    const QString horizonText = QString::number(horizon);
    const LabSubjectProvenance& subject = analysis.subject;
    // Either lookup may find nothing for this horizon. Without a spread its bullet is dropped;
    // without metrics the accuracy section keeps its heading but has no table.
    const auto spread = analysis.disagreement.constFind(key);
    const auto metrics = analysis.walkForward.metricsByHorizon.constFind(key);

    QStringList lines;
    // Each entry is one line of the text, and an empty entry becomes the blank line that parts a
    // heading from the list or table after it.
    lines << QStringLiteral("# Nimbo Forecast Laboratory \u2014 Reproducible Research Artifact")
          << QString();
    lines << QStringLiteral("- **Schema**: ") + code(analysis.schemaVersion) +
                 QStringLiteral(" \u00b7 **Model ID**: ") +
                 code(analysis.methodologyAndLimitations.modelId);
    lines << QStringLiteral("- **Artifact Digest (SHA-256)**: ") +
                 code(canonicalDigestHex(analysis));
    lines << QStringLiteral("- **Generated At**: ") + code(analysis.generatedAt);
    // The mode sits between literal backticks because its raw value comes from the console's own
    // enumeration, while the identifier and name beside it are outside text and go through code().
    lines << QStringLiteral("- **Mode**: `") + NimboLabModes::rawValue(analysis.mode) +
                 QStringLiteral("` \u00b7 **Subject**: ") + code(subject.identifier) +
                 QStringLiteral(" (") + code(subject.displayName) + u')';
    lines << QStringLiteral("- **Data Source**: ") + code(subject.source) +
                 QStringLiteral(" \u00b7 **Mock/Synthetic**: `") + flagText(subject.isMock) + u'`';
    lines << QStringLiteral("- **Forecast Origin Session**: ") +
                 code(subject.forecastOriginSession) +
                 QStringLiteral(" \u00b7 **Close Timestamp**: ") + code(subject.historyCloseAt);
    // A price without its time, or a time without a price, is no usable quote, so the line needs
    // both. The delayed flag may be absent on its own and then shows a dash.
    if (subject.quotePrice && subject.quoteTimestamp)
        lines << QStringLiteral("- **Observed Quote**: $") +
                     NumberFormat::fixed(*subject.quotePrice, 2) + QStringLiteral(" at ") +
                     code(*subject.quoteTimestamp) + QStringLiteral(" (delayed: `") +
                     (subject.delayed ? flagText(*subject.delayed) : emDash) + QStringLiteral("`)");
    lines << QStringLiteral("- **Sample Size**: ") + QString::number(subject.sampleBars) +
                 QStringLiteral(" OHLC bars (") + QString::number(subject.fitWindowBars) +
                 QStringLiteral(" fit window, ") + QString::number(subject.returnObservations) +
                 QStringLiteral(" returns, ") +
                 QString::number(analysis.walkForward.originsEvaluated) +
                 QStringLiteral(" walk-forward origins)");
    lines << QString()
          << QStringLiteral("## Active Forecast (") + horizonText +
                 QStringLiteral("-Session Horizon)")
          << QString();
    lines << activeForecastLines(analysis, horizon, primaryEstimator);
    if (spread != analysis.disagreement.constEnd()) {
        // If the estimator at either end did not converge, the distance between the ends would
        // rest on a figure that is no estimate. The line then shows a dash, which end it is, the
        // method and the reason, in place of the number.
        if (const auto end = NimboLabSelections::unconvergedSpreadEnd(analysis, *spread))
            lines << QStringLiteral("- **Estimator Disagreement Spread**: \u2014 (") +
                         (end->isMinimum ? QStringLiteral("min ") : QStringLiteral("max ")) +
                         code(end->method) + QStringLiteral(": ") + end->reason + u')';
        else
            lines << QStringLiteral("- **Estimator Disagreement Spread**: ") +
                         NumberFormat::fixed(spread->spreadVolPts, 2) +
                         QStringLiteral(" vol pts (min ") + code(spread->minMethod) + u' ' +
                         percent(spread->minVolPct, 2) + QStringLiteral(" .. max ") +
                         code(spread->maxMethod) + u' ' + percent(spread->maxVolPct, 2) + u')';
    }
    const MeanReversionSummary& reversion = analysis.meanReversion;
    // The line is left out when there is no bootstrap or when either interval lacks its two ends.
    // A reference fit that did not converge still gets the line, with its reason where the
    // intervals would be.
    if (reversion.parameterBootstrap90)
        if (const auto intervals = NimboBootstrapText::intervals(
                *reversion.parameterBootstrap90, reversion.persistence, reversion.alpha,
                NimboLabSelections::referenceFit(analysis), code))
            lines << QStringLiteral("- **Parameter Bootstrap 90%** (") +
                         code(reversion.referenceMethod) + QStringLiteral("): ") + *intervals;
    lines << QString() << QStringLiteral("## Competing Estimators") << QString();
    lines << QStringLiteral("| Estimator | Eligible | 1D Vol | 5D Vol | 21D Vol | Cal. 21D 90% "
                            "Range | Half-Life |")
          << QStringLiteral("|---|---|---:|---:|---:|---:|---:|");
    // Ineligible and unconverged estimators are listed as well, in the analysis's own order; their
    // cells show their standing.
    for (const EstimatorLabCard& each : analysis.estimators)
        lines << competingEstimatorRow(analysis, each);
    lines << QString()
          << QStringLiteral("## Walk-Forward Accuracy & Coverage (`H = ") + horizonText +
                 QStringLiteral("`)")
          << QString();
    if (metrics != analysis.walkForward.metricsByHorizon.constEnd()) {
        // A method with no evaluated origin gets no row, so the header can stand alone when none
        // has any.
        lines << QStringLiteral("| Method | Origins | Mean QLIKE | Bias (bp\u00b2/d) | RMSE "
                                "(bp\u00b2/d) | Raw 90% Cov | OOS Cal 90% Cov |")
              << QStringLiteral("|---|---:|---:|---:|---:|---:|---:|");
        // QMap keeps its keys in code-point order, the table's order.
        for (auto it = metrics->constBegin(); it != metrics->constEnd(); ++it)
            if (it->origins >= 1)
                lines << walkForwardRow(it.key(), *it);
    }
    lines << QString();
    const MethodologyDisclosure& methodology = analysis.methodologyAndLimitations;
    lines << QStringLiteral("## Methodology & Explicit Limitations") << QString();
    lines << QStringLiteral("- **Calibration**: ") + code(methodology.calibrationMethod);
    lines << QStringLiteral("- **Purge Rule**: ") + code(methodology.purgeRule);
    for (const QString& limitation : methodology.limitations)
        lines << QStringLiteral("- ") + code(limitation);
    // The join puts no break after the last entry, so this empty one makes the text end with a
    // newline.
    lines << QString();
    return lines.join(u'\n');
}

// The header is written whatever the trace holds, so an analysis without origins gives a file of
// column names only.
QString walkForwardCSV(const NimboLabAnalysisResponse& analysis)
{
    QString text = QStringLiteral(
        "security,origin_date,completion_date,regime,expected_vol_pct,realized_vol_pct,"
        "raw_low_vol_pct,raw_high_vol_pct,cal_low_vol_pct,cal_high_vol_pct,raw_hit_90,"
        "cal_hit_90,raw_below_p05,raw_above_p95,calibration_status,calibration_origins,qlike,"
        "horizon_sessions,method\n");
    // The trace covers one fixed horizon and method, so both are made once and repeated on each
    // row; the horizon selected in the analysis plays no part.
    const QString horizon = QString::number(walkForwardTraceHorizonSessions);
    const QString method = CsvField::text(walkForwardTraceMethod);
    for (const WalkForwardOriginPoint& point : analysis.walkForward.originTrace21GarchT8) {
        // Nineteen values in the order of the header's nineteen names; a change to one list needs
        // the same change in the other. Text goes through CsvField so that a comma or quote in it
        // cannot shift the columns, while numbers and flags are joined as they are.
        const QStringList fields{CsvField::text(point.security),
                                 CsvField::text(point.originDate),
                                 CsvField::text(point.completionDate),
                                 CsvField::text(point.regime),
                                 NumberFormat::fixed(point.expectedVolPct, 4),
                                 NumberFormat::fixed(point.realizedVolPct, 4),
                                 NumberFormat::fixed(point.rawLowVolPct, 4),
                                 NumberFormat::fixed(point.rawHighVolPct, 4),
                                 NumberFormat::fixed(point.calLowVolPct, 4),
                                 NumberFormat::fixed(point.calHighVolPct, 4),
                                 flagText(point.rawHit90),
                                 flagText(point.calHit90),
                                 flagText(point.rawBelowP05),
                                 flagText(point.rawAboveP95),
                                 CsvField::text(point.calibrationStatus),
                                 QString::number(point.calibrationOrigins),
                                 NumberFormat::fixed(point.qlike, 5),
                                 horizon,
                                 method};
        // Each row ends its own line, the last one included, so rows can be appended without a
        // separator.
        text += fields.join(u',') + u'\n';
    }
    return text;
}

} // namespace NimboExportFormatter
