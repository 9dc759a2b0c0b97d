#include "NimboLaboratory/NimboExportFormatter.h"

#include "NimboLaboratory/NimboBootstrapText.h"
#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"
#include "Platform/CsvField.h"
#include "Platform/NumberFormat.h"
#include "Platform/Sha256.h"

#include <QStringList>
#include <algorithm>

namespace {

const QString emDash = QStringLiteral("\u2014");

QString percent(double value, int decimals)
{
    return NumberFormat::fixed(value, decimals) + u'%';
}

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString optionalText(const std::optional<double>& value, const auto& format)
{
    return value ? format(*value) : emDash;
}

const EstimatorLabCard* briefCard(const NimboLabAnalysisResponse& analysis)
{
    const auto& cards = analysis.estimators;
    const auto match = std::find_if(cards.begin(), cards.end(), [&](const EstimatorLabCard& card) {
        return card.method == analysis.activeEstimator;
    });
    if (match != cards.end())
        return &*match;
    return cards.isEmpty() ? nullptr : &cards.first();
}

QString competingEstimatorRow(const EstimatorLabCard& card)
{
    // A fit that did not converge has no forecast and no half-life, whatever the card carries
    // (its figures are where the optimiser stopped): each of those cells says why.
    const auto fit = NimboPersistenceFigures::of(&card, std::nullopt);
    const auto forecastCell = [&](const QString& key, const auto& text) {
        const auto detail = card.horizons.constFind(key);
        if (fit.withheldReason)
            return fit.withheldText();
        return detail == card.horizons.constEnd() ? emDash : text(*detail);
    };
    QStringList cells{card.displayName,
                      card.eligible ? QStringLiteral("Yes") : QStringLiteral("No")};
    for (const qint64 horizon : {1, 5, 21})
        cells.append(forecastCell(nimboHorizonKey(horizon), [](const HorizonForecastDetail& d) {
            return percent(d.annualizedVolPct, 2);
        }));
    cells.append(forecastCell(nimboHorizonKey(21), [](const HorizonForecastDetail& d) {
        return u'[' + percent(d.calibratedVolPctQuantiles.p05, 1) + QStringLiteral(", ") +
               percent(d.calibratedVolPctQuantiles.p95, 1) + u']';
    }));
    cells.append(fit.withheldReason ? fit.withheldText()
                 : card.halfLifeSessions
                     ? NumberFormat::fixed(*card.halfLifeSessions, 1) + QStringLiteral(" sess")
                     : QStringLiteral("Flat"));
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

QString walkForwardRow(const QString& method, const WalkForwardMethodStats& stats)
{
    const QStringList cells{
        optionalText(stats.meanQlike, [](double v) { return NumberFormat::fixed(v, 4); }),
        optionalText(stats.dailyBiasBp2,
                     [](double v) { return NumberFormat::printfFormat(u"%+.0f", v); }),
        optionalText(stats.rmsDailyErrorBp2, [](double v) { return NumberFormat::fixed(v, 0); }),
        optionalText(stats.rawCoverage90, [](double v) { return percent(v * 100.0, 1); }),
        optionalText(stats.calibratedCoverage90, [](double v) { return percent(v * 100.0, 1); }),
    };
    return QStringLiteral("| `") + method + QStringLiteral("` | ") +
           QString::number(stats.origins) + QStringLiteral(" | ") +
           cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

} // namespace

namespace NimboExportFormatter {

QString canonicalDigestHex(const NimboLabAnalysisResponse& analysis)
{
    if (!analysis.exportDigestSha256.isEmpty())
        return analysis.exportDigestSha256;
    try {
        return Sha256::hexDigest(NimboLabAnalysis::encodePretty(analysis));
    } catch (const ConsoleError&) {
        return QString();
    }
}

QString markdown(const NimboLabAnalysisResponse& analysis)
{
    return markdown(analysis, analysis.selectedHorizonSessions);
}

QString markdown(const NimboLabAnalysisResponse& analysis, qint64 horizon)
{
    const QString key = nimboHorizonKey(horizon);
    const QString horizonText = QString::number(horizon);
    const LabSubjectProvenance& subject = analysis.subject;
    const EstimatorLabCard* card = briefCard(analysis);
    const HorizonForecastDetail* detail = nullptr;
    if (card) {
        const auto found = card->horizons.constFind(key);
        if (found != card->horizons.constEnd())
            detail = &*found;
    }
    const auto spread = analysis.disagreement.constFind(key);
    const auto metrics = analysis.walkForward.metricsByHorizon.constFind(key);

    QStringList lines;
    lines << QStringLiteral("# Nimbo Forecast Laboratory \u2014 Reproducible Research Artifact")
          << QString();
    lines << QStringLiteral("- **Schema**: `") + analysis.schemaVersion +
                 QStringLiteral("` \u00b7 **Model ID**: `") +
                 analysis.methodologyAndLimitations.modelId + u'`';
    lines << QStringLiteral("- **Artifact Digest (SHA-256)**: `") + canonicalDigestHex(analysis) +
                 u'`';
    lines << QStringLiteral("- **Generated At**: `") + analysis.generatedAt + u'`';
    lines << QStringLiteral("- **Mode**: `") + NimboLabModes::rawValue(analysis.mode) +
                 QStringLiteral("` \u00b7 **Subject**: `") + subject.identifier +
                 QStringLiteral("` (") + subject.displayName + u')';
    lines << QStringLiteral("- **Data Source**: `") + subject.source +
                 QStringLiteral("` \u00b7 **Mock/Synthetic**: `") + flagText(subject.isMock) + u'`';
    lines << QStringLiteral("- **Forecast Origin Session**: `") + subject.forecastOriginSession +
                 QStringLiteral("` \u00b7 **Close Timestamp**: `") + subject.historyCloseAt + u'`';
    if (subject.quotePrice && subject.quoteTimestamp)
        lines << QStringLiteral("- **Observed Quote**: $") +
                     NumberFormat::fixed(*subject.quotePrice, 2) + QStringLiteral(" at `") +
                     *subject.quoteTimestamp + QStringLiteral("` (delayed: `") +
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
    if (card && detail) {
        lines << QStringLiteral("- **Primary Estimator**: ") + card->displayName +
                     QStringLiteral(" (`") + card->method + QStringLiteral("` \u2192 resolved `") +
                     analysis.resolvedMethod + QStringLiteral("`)");
        if (analysis.fallbackReason)
            lines << QStringLiteral("- **Fallback Reason**: ") + *analysis.fallbackReason;
        lines << QStringLiteral("- **Expected Annualized Volatility**: ") +
                     percent(detail->annualizedVolPct, 2) +
                     QStringLiteral(" (Integrated Variance: ") +
                     NumberFormat::fixed(detail->expectedIntegratedVarianceBp2, 1) +
                     QStringLiteral(" bp\u00b2)");
        lines << QStringLiteral("- **Uncalibrated Nominal 90% Interval**: [") +
                     percent(detail->rawVolPctQuantiles.p05, 2) + QStringLiteral(", ") +
                     percent(detail->rawVolPctQuantiles.p95, 2) + u']';
        lines << QStringLiteral("- **Causal Log-CQR 90% Interval**: [") +
                     percent(detail->calibratedVolPctQuantiles.p05, 2) + QStringLiteral(", ") +
                     percent(detail->calibratedVolPctQuantiles.p95, 2) + QStringLiteral("] (`") +
                     detail->calibrationStatus + QStringLiteral("`, m=") +
                     QString::number(detail->calibrationOrigins) + u'/' +
                     QString::number(detail->minimumRequiredOrigins) + u')';
    }
    if (spread != analysis.disagreement.constEnd())
        lines << QStringLiteral("- **Estimator Disagreement Spread**: ") +
                     NumberFormat::fixed(spread->spreadVolPts, 2) +
                     QStringLiteral(" vol pts (min `") + spread->minMethod + QStringLiteral("` ") +
                     percent(spread->minVolPct, 2) + QStringLiteral(" .. max `") +
                     spread->maxMethod + QStringLiteral("` ") + percent(spread->maxVolPct, 2) +
                     u')';
    const MeanReversionSummary& reversion = analysis.meanReversion;
    if (reversion.parameterBootstrap90)
        if (const auto intervals = NimboBootstrapText::intervals(
                *reversion.parameterBootstrap90, reversion.persistence, reversion.alpha))
            lines << QStringLiteral("- **Parameter Bootstrap 90%** (`") +
                         reversion.referenceMethod + QStringLiteral("`): ") + *intervals;
    lines << QString() << QStringLiteral("## Competing Estimators") << QString();
    lines << QStringLiteral("| Estimator | Eligible | 1D Vol | 5D Vol | 21D Vol | Cal. 21D 90% "
                            "Range | Half-Life |")
          << QStringLiteral("|---|---|---:|---:|---:|---:|---:|");
    for (const EstimatorLabCard& each : analysis.estimators)
        lines << competingEstimatorRow(each);
    lines << QString()
          << QStringLiteral("## Walk-Forward Accuracy & Coverage (`H = ") + horizonText +
                 QStringLiteral("`)")
          << QString();
    if (metrics != analysis.walkForward.metricsByHorizon.constEnd()) {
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
    lines << QStringLiteral("- **Calibration**: ") + methodology.calibrationMethod;
    lines << QStringLiteral("- **Purge Rule**: ") + methodology.purgeRule;
    for (const QString& limitation : methodology.limitations)
        lines << QStringLiteral("- ") + limitation;
    lines << QString();
    return lines.join(u'\n');
}

QString walkForwardCSV(const NimboLabAnalysisResponse& analysis)
{
    QString text = QStringLiteral(
        "security,origin_date,completion_date,regime,expected_vol_pct,realized_vol_pct,"
        "raw_low_vol_pct,raw_high_vol_pct,cal_low_vol_pct,cal_high_vol_pct,raw_hit_90,"
        "cal_hit_90,raw_below_p05,raw_above_p95,calibration_status,calibration_origins,qlike,"
        "horizon_sessions\n");
    const QString horizon = QString::number(walkForwardTraceHorizonSessions);
    for (const WalkForwardOriginPoint& point : analysis.walkForward.originTrace21GarchT8) {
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
                                 horizon};
        text += fields.join(u',') + u'\n';
    }
    return text;
}

} // namespace NimboExportFormatter
