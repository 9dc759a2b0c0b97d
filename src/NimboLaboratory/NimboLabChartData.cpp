/*
 * Turns one analysis response into the plain values the laboratory's charts show: titles, chips,
 * bands, bars, table rows and explanatory sentences. The functions keep no state between calls and
 * depend only on their arguments. Two choices run through them: a `calibrated` flag picks between
 * the raw and the calibrated figures, and NimboPersistenceFigures tells whether a fit's figures
 * are withheld, in which case a dash, a reason or a gap takes their place. Some results feed
 * others: the points of originTimeline go into originTimelineSeries, and the subject found by
 * regimeTimelineSubject goes into the two sentences about a panel.
 */
#include "NimboLaboratory/NimboLabChartData.h"

#include "NimboLaboratory/NimboBootstrapText.h"
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "Platform/NumberFormat.h"
#include "Platform/OutsideText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace NimboLabChartData {

namespace {

QString fixed(double value, int decimals)
{
    return NumberFormat::fixed(value, decimals);
}

// The formatter runs only when there is a value, so the lambdas passed in can take a plain double
// and need no check of their own. An empty optional reads as the dash, which keeps a missing
// statistic distinct from a measured zero.
QString optionalText(const std::optional<double>& value, const auto& format)
{
    return value ? format(*value) : emDash;
}

// Returns a reference into the step, so the step has to outlive the result. Callers bind it to a
// step they hold by reference for the whole use.
const FanQuantiles& quantilesOf(const TrajectoryStepPoint& step, bool calibrated)
{
    return calibrated ? step.calibratedVolPct : step.rawVolPct;
}

// Looks up the regime first and the method within it second. A miss at either level gives nullopt,
// so callers need not tell an unknown regime from a method without a record in it.
std::optional<WalkForwardMethodStats> statsOf(const NimboMethodStatsTable& table,
                                              const QString& regime, const QString& method)
{
    const auto byMethod = table.constFind(regime);
    if (byMethod == table.constEnd())
        return std::nullopt;
    const auto stats = byMethod->constFind(method);
    if (stats == byMethod->constEnd())
        return std::nullopt;
    return *stats;
}

} // namespace

// Expects a value already in percent units. Rates held as fractions are multiplied by 100 at the
// call: a coverage of 0.913 is passed as 91.3 and reads "91.3%" with one decimal.
QString percent(double value, int decimals)
{
    return fixed(value, decimals) + u'%';
}

QString capitalizedWords(const QString& text)
{
    // Lowering the whole text first is what lets the loop touch only the first letter of each
    // word.
    QString result = text.toLower();
    bool startOfWord = true;
    for (QChar& character : result) {
        // Only white space opens a new word, and a run of spaces leaves the flag set until the
        // next character. "risk-off" therefore becomes "Risk-off", with the part after the hyphen
        // left in lower case.
        if (character.isSpace()) {
            startOfWord = true;
        } else if (startOfWord) {
            character = character.toUpper();
            startOfWord = false;
        }
    }
    return result;
}

// ---- Trajectory fan

QString fanTitle()
{
    return QStringLiteral(
        "Conditional Volatility Trajectory & Predictive Fan (1\u201321 Sessions)");
}

QString fanSubtitle(bool calibrated)
{
    return calibrated ? QStringLiteral("Out-of-sample causal log-CQR bands (50%, 80%, 90%) over "
                                       "cumulative annualized realized volatility.")
                      : QStringLiteral("Uncalibrated fixed-parameter Monte Carlo bands (50%, 80%, "
                                       "90%) holding fitted point estimates fixed.");
}

QList<FanBandPoint> fanBands(const QList<TrajectoryStepPoint>& trajectory, bool calibrated)
{
    QList<FanBandPoint> bands;
    bands.reserve(trajectory.size());
    for (const TrajectoryStepPoint& step : trajectory) {
        const FanQuantiles& q = quantilesOf(step, calibrated);
        // The values are placed by position: the outer pair p05/p95 fills the 90% band, p10/p90
        // the 80% band and p25/p75 the 50% band. All are doubles, so a change in the order of
        // FanBandPoint's fields would still compile and silently swap the bands.
        bands.append({step.session, q.p05, q.p95, q.p10, q.p90, q.p25, q.p75,
                      step.expectedCumulativeVolPct, step.expectedDailyVolPct});
    }
    return bands;
}

std::optional<double> longRunAnchor(const NimboPersistenceFigures& fit,
                                    const QList<TrajectoryStepPoint>& trajectory)
{
    if (!fit.hasLongRunLevel)
        return std::nullopt;
    // Written as a negated "greater than" so that NaN is refused along with zero and negative
    // levels; a test for "<= 0" would let NaN through to the chart.
    if (trajectory.isEmpty() || !(trajectory.first().longRunVolPct > 0))
        return std::nullopt;
    return trajectory.first().longRunVolPct;
}

QString longRunAnnotation(double longRunVolPct)
{
    return QStringLiteral("Long-Run \u221aL ") + percent(longRunVolPct, 2);
}

// Fixed colour roles by estimator id, so an overlay keeps its colour whichever others are
// selected. Ids not listed here share secondaryInk.
NimboTint overlayTint(const QString& method)
{
    if (method == u"yang_zhang")
        return NimboTint::slateViolet;
    if (method == u"ewma")
        return NimboTint::crimson;
    if (method == u"close")
        return NimboTint::tertiaryInk;
    if (method == u"garch_normal")
        return NimboTint::emerald;
    if (method == u"garch_t8")
        return NimboTint::electricBlue;
    return NimboTint::secondaryInk;
}

QList<FanOverlay> fanOverlays(const QSet<QString>& comparisonEstimators,
                              const std::optional<QString>& activeMethod,
                              const NimboLabAnalysisResponse& analysis)
{
    QStringList ids(comparisonEstimators.begin(), comparisonEstimators.end());
    // A QSet iterates in no dependable order, so without the sort the overlays could change places
    // from one run to the next.
    ids.sort(); // plain string order, as the legend lists them
    QList<FanOverlay> overlays;
    for (const QString& id : ids) {
        // The active method already has the main fan, so an overlay of it would draw the same
        // forecast twice.
        if (activeMethod && *activeMethod == id)
            continue;
        FanOverlay overlay{id, overlayTint(id), {}, {}};
        overlay.withheldReason =
            NimboPersistenceFigures::of(analysis, NimboLabSelections::cardOf(analysis, id))
                .withheldPhrase();
        // Points are filled in only when nothing is withheld, yet the overlay is appended either
        // way, so the legend can still name the estimator and give the reason. An id without a
        // trajectory yields an empty list, hence an entry with neither points nor reason.
        if (overlay.withheldReason.isEmpty())
            for (const TrajectoryStepPoint& step : analysis.trajectories.value(id))
                overlay.points.append(QPointF(double(step.session), step.expectedCumulativeVolPct));
        overlays.append(overlay);
    }
    return overlays;
}

QString overlayLegendLabel(const FanOverlay& overlay)
{
    QString label = QStringLiteral("Overlay: ") + overlay.method;
    if (!overlay.withheldReason.isEmpty())
        label += QStringLiteral(" (") + overlay.withheldReason + u')';
    return label;
}

qint64 markerSession(std::optional<qint64> hoveredSession, qint64 selectedHorizon)
{
    // A hovered session takes precedence; once the pointer leaves, the marker falls back to the
    // selected horizon.
    return hoveredSession.value_or(selectedHorizon);
}

std::optional<qint64> hoveredSessionAt(std::optional<double> xValue)
{
    // NaN and infinity have to be turned away before the cast below, since converting a double
    // that qint64 cannot hold is undefined.
    if (!xValue || !std::isfinite(*xValue))
        return std::nullopt;
    // Rounds first and clamps second: 7.5 gives 8, 0.3 rounds to 0 and is raised to 1, and 40 is
    // lowered to 21. The result is thus a valid session even when the pointer is in the chart's
    // margins.
    const double clamped =
        std::fmin(std::fmax(std::round(*xValue), double(firstSession)), double(lastSession));
    return qint64(clamped);
}

QList<NimboChip> fanChips(const std::optional<TrajectoryStepPoint>& step, bool calibrated,
                          const NimboPersistenceFigures& fit)
{
    // Without a step there are no chips at all; the row of dashes comes from withheldFanChips,
    // which the caller has to choose.
    if (!step)
        return {};
    const FanQuantiles& q = quantilesOf(*step, calibrated);
    // Only the shock chip depends on the fit here. The expected volatility and the 90% interval
    // are read from the step regardless, so a caller that wants those blank as well needs
    // withheldFanChips. The remaining weight is a fraction: 0.42 reads "42%".
    const bool shockReadable = !fit.withheldReason;
    return {
        {QStringLiteral("Session ") + QString::number(step->session) + u'D',
         QStringLiteral("E[\u03c3] ") + percent(step->expectedCumulativeVolPct, 2),
         NimboTint::electricBlue},
        {calibrated ? QStringLiteral("Cal. 90%") : QStringLiteral("Raw 90%"),
         u'[' + percent(q.p05, 1) + QStringLiteral(", ") + percent(q.p95, 1) + u']',
         NimboTint::signalCyan},
        {QStringLiteral("Shock Rem."),
         shockReadable ? percent(step->shockWeightRemaining * 100.0, 0) : emDash,
         NimboTint::violetSoft},
    };
}

// Labels, tints and order repeat those of fanChips, so the row keeps its shape when figures give
// way to dashes. A change to one function needs the same change in the other.
QList<NimboChip> withheldFanChips(qint64 session, bool calibrated)
{
    return {
        {QStringLiteral("Session ") + QString::number(session) + u'D',
         QStringLiteral("E[\u03c3] ") + emDash, NimboTint::electricBlue},
        {calibrated ? QStringLiteral("Cal. 90%") : QStringLiteral("Raw 90%"), emDash,
         NimboTint::signalCyan},
        {QStringLiteral("Shock Rem."), emDash, NimboTint::violetSoft},
    };
}

// ---- Competing estimators

QString competingTitle(qint64 horizon)
{
    return QStringLiteral("Competing Volatility Estimators & Specification Disagreement (") +
           QString::number(horizon) + QStringLiteral("-Session Horizon)");
}

QString competingSubtitle()
{
    return QStringLiteral("Point annualized volatility forecasts alongside 90% predictive "
                          "whiskers across historical, OHLC range, EWMA, and GARCH "
                          "specifications.");
}

QList<EstimatorWhisker> estimatorWhiskers(const NimboLabAnalysisResponse& analysis, qint64 horizon,
                                          bool calibrated,
                                          const std::optional<QString>& activeMethod)
{
    QList<EstimatorWhisker> whiskers;
    const QString key = nimboHorizonKey(horizon);
    for (const EstimatorLabCard& card : analysis.estimators) {
        // Eligibility and convergence are separate tests: a card may be marked eligible while its
        // fit's figures are withheld, and such a card must not reach the chart.
        if (!card.eligible || NimboPersistenceFigures::of(analysis, &card).withheldReason)
            continue;
        // Horizons are keyed by text, so the number goes through nimboHorizonKey once before the
        // loop. A card without that key is skipped rather than drawn at zero.
        const auto detail = card.horizons.constFind(key);
        if (detail == card.horizons.constEnd())
            continue;
        const FanQuantiles& q =
            calibrated ? detail->calibratedVolPctQuantiles : detail->rawVolPctQuantiles;
        // The calibrated flag moves only the whisker's ends; the point and its label come from the
        // same annualized forecast in both modes. With no active method no whisker is marked
        // active.
        whiskers.append({card.method, card.displayName, q.p05, q.p95, detail->annualizedVolPct,
                         activeMethod && *activeMethod == card.method,
                         percent(detail->annualizedVolPct, 2)});
    }
    return whiskers;
}

QList<NimboChip> disagreementChips(const NimboLabAnalysisResponse& analysis,
                                   const DisagreementHorizonSummary* disagreement)
{
    // A null summary means there is nothing to compare at this horizon and gives an empty list,
    // not a row of dashes.
    if (!disagreement)
        return {};
    const bool spreadWithheld =
        NimboLabSelections::unconvergedSpreadEnd(analysis, *disagreement).has_value();
    QList<NimboChip> chips{
        {QStringLiteral("Spec Spread"),
         spreadWithheld ? emDash : fixed(disagreement->spreadVolPts, 2) + QStringLiteral(" pts"),
         NimboTint::slateViolet}};
    // Unlike the spread chip, which is present for any summary, this one is left out when the
    // analysis has no ratio. The dash is kept for a ratio that exists but rests on a withheld fit.
    if (disagreement->overnightToIntradayVarianceRatio) {
        const EstimatorLabCard* yangZhang =
            NimboLabSelections::cardOf(analysis, QStringLiteral("yang_zhang"));
        // When the analysis has no Yang-Zhang card there is no fit to hold the ratio back, so it
        // is shown.
        const bool gapWithheld =
            yangZhang && NimboPersistenceFigures::of(analysis, yangZhang).withheldReason;
        chips.append({QStringLiteral("YZ / RS Gap Ratio"),
                      gapWithheld ? emDash
                                  : fixed(*disagreement->overnightToIntradayVarianceRatio, 2) + u'x',
                      NimboTint::electricBlue});
    }
    return chips;
}

namespace {

bool namesWord(const QString& text, const QString& word)
{
    // An empty word would leave a pattern of the two lookarounds alone, which can match between
    // two spaces or in an empty text, and a card with a blank name would then count as named.
    if (word.isEmpty())
        return false;
    // Letters, digits and the underscore all count as part of a name, so "garch_t8" is not found
    // inside "garch_t80". Lookarounds are used because a plain word boundary fails after a name
    // ending in a bracket, and escaping keeps brackets and dots in a display name literal. The
    // match is case-sensitive.
    const QRegularExpression whole(QStringLiteral("(?<![A-Za-z0-9_])") +
                                   QRegularExpression::escape(word) +
                                   QStringLiteral("(?![A-Za-z0-9_])"));
    return whole.match(text).hasMatch();
}

// A card resolved to another card's forecast (the production forecast) repeats that
// card's figure: a note that counts the estimators counts the one it resolved to, not it.
bool repeatsAnotherCard(const NimboLabAnalysisResponse& analysis, const EstimatorLabCard& card)
{
    // The card it resolves to must also be present in the analysis. If it is not, nothing else
    // stands for that forecast and this card is counted itself.
    return card.resolvedMethod && *card.resolvedMethod != card.method &&
           NimboLabSelections::cardOf(analysis, *card.resolvedMethod);
}

} // namespace

QString interpretationNote(const NimboLabAnalysisResponse& analysis,
                           const DisagreementHorizonSummary& disagreement, qint64 horizon)
{
    const QString& note = disagreement.interpretationNote;
    std::optional<std::pair<QString, QString>> withheld; // method, reason
    // An unconverged end of the spread takes precedence over the cards searched below, because the
    // spread itself is measured from it.
    if (const auto end = NimboLabSelections::unconvergedSpreadEnd(analysis, disagreement))
        withheld = std::pair(end->method, end->reason);
    // One it names first, then one it only counts ("the 5 estimators span …").
    const QString key = nimboHorizonKey(horizon);
    // Two full passes rather than one combined test: a card the note names wins over one it merely
    // counts, even when the counted card comes earlier in the analysis.
    for (const bool named : {true, false}) {
        for (const EstimatorLabCard& card : analysis.estimators) {
            // Keeps the first finding. Once something is withheld, this also ends the second pass
            // at its first card, so a reason found by name is not overwritten by a counted one.
            if (withheld)
                break;
            const auto reason = NimboPersistenceFigures::of(analysis, &card).withheldReason;
            // In the counting pass a card matters only if it is eligible, has a forecast at this
            // horizon and does not repeat another card's figure. Dropping the last test could
            // blame the production forecast instead of the estimator behind it.
            const bool restsOn =
                named ? namesWord(note, card.method) || namesWord(note, card.displayName)
                      : card.eligible && card.horizons.contains(key) &&
                            !repeatsAnotherCard(analysis, card);
            if (reason && restsOn)
                withheld = std::pair(card.method, *reason);
        }
    }
    if (!withheld)
        return note;
    return QStringLiteral("The service's note on this spread is not shown: it rests on ") +
           withheld->first + QStringLiteral(", whose figures are withheld (") + withheld->second +
           QStringLiteral(").");
}

// ---- Accuracy and calibration

QString accuracyTitle(qint64 horizon)
{
    return QStringLiteral("Walk-Forward Forecast Accuracy & Out-of-Sample Coverage Diagnostics (") +
           QString::number(horizon) + QStringLiteral("D)");
}

QString accuracySubtitle(const WalkForwardDiagnostics& walkForward)
{
    return (walkForward.nonOverlappingTargets ? QStringLiteral("Non-overlapping")
                                              : QStringLiteral("Overlapping")) +
           QStringLiteral(" historical evaluation (") +
           QString::number(walkForward.originsEvaluated) +
           QStringLiteral(" origins). Compares raw parametric intervals against strictly causal "
                          "log-CQR calibration.");
}

std::optional<QString> referenceMethod(const QMap<QString, WalkForwardMethodStats>& metrics,
                                       const QString& primaryEstimator)
{
    // The presence of the key alone decides, in this order. A record whose coverage fields are
    // empty is still chosen, and the functions that read it then leave out what is missing.
    for (const QString& method :
         {primaryEstimator, QStringLiteral("garch_t8"), QStringLiteral("nimbo_production")})
        if (metrics.contains(method))
            return method;
    return std::nullopt;
}

std::optional<WalkForwardMethodStats>
referenceStatistics(const QMap<QString, WalkForwardMethodStats>& metrics,
                    const QString& primaryEstimator)
{
    // Goes through referenceMethod so that the figures shown and the name given in
    // referenceRecordText come from the same choice. The fallback order should stay in that one
    // place.
    const auto method = referenceMethod(metrics, primaryEstimator);
    return method ? std::optional(metrics.value(*method)) : std::nullopt;
}

QString referenceRecordText(const QMap<QString, WalkForwardMethodStats>& metrics,
                            const QString& preferredMethod, const QString& givenBy)
{
    const auto method = referenceMethod(metrics, preferredMethod);
    if (!method)
        return QString();
    QString text =
        QStringLiteral("Chips and bars: ") + *method + QStringLiteral("'s walk-forward record");
    // The two additions exclude each other. When a fallback record is used, the text says so and
    // `givenBy` is ignored, since the card in front does not give that record's forecasts.
    if (*method != preferredMethod)
        text +=
            QStringLiteral(" (") + preferredMethod + QStringLiteral(" has none at this horizon)");
    else if (!givenBy.isEmpty() && givenBy != preferredMethod)
        text += QStringLiteral(", whose forecasts ") + givenBy + QStringLiteral(" gives");
    return text + u'.';
}

QList<NimboChip> coverageChips(const std::optional<WalkForwardMethodStats>& stats)
{
    // Raw and calibrated coverage are shown as a pair, so one missing value drops the whole row,
    // tail misses included.
    if (!stats || !stats->rawCoverage90 || !stats->calibratedCoverage90)
        return {};
    const double raw = *stats->rawCoverage90;
    // The raw chip changes tint when coverage is more than 7 points from 90% on either side: 0.82
    // is 0.08 away and is highlighted, while 0.95 is 0.05 away and is not.
    QList<NimboChip> chips{
        {QStringLiteral("Raw 90% Cov"), percent(raw * 100.0, 1),
         std::fabs(raw - 0.90) > 0.07 ? NimboTint::violetSoft : NimboTint::secondaryInk},
        {QStringLiteral("OOS Cal 90% Cov"), percent(*stats->calibratedCoverage90 * 100.0, 1),
         NimboTint::emerald}};
    // Both tail rates are needed, because the chip prints them as one "below / above" pair.
    if (stats->rawBelowP05Rate && stats->rawAboveP95Rate)
        chips.append({QStringLiteral("Raw Tail Miss (<p05 / >p95)"),
                      percent(*stats->rawBelowP05Rate * 100.0, 1) + QStringLiteral(" / ") +
                          percent(*stats->rawAboveP95Rate * 100.0, 1),
                      NimboTint::crimson});
    return chips;
}

QList<CoverageBar> coverageBars(const std::optional<WalkForwardMethodStats>& stats)
{
    if (!stats)
        return {};
    const struct
    {
        int level;
        std::optional<double> raw;
        std::optional<double> calibrated;
    } levels[] = {{50, stats->rawCoverage50, stats->calibratedCoverage50},
                  {80, stats->rawCoverage80, stats->calibratedCoverage80},
                  {90, stats->rawCoverage90, stats->calibratedCoverage90}};
    QList<CoverageBar> bars;
    for (const auto& level : levels) {
        // Only "%1" is replaced; the percent sign after it is literal, giving "Nominal 50%". This
        // text also starts each bar's id, and the suffixes added below keep the ids of one level
        // apart.
        const QString band = QStringLiteral("Nominal %1%").arg(level.level);
        // The target bar is added whether or not the level was measured, so all three levels keep
        // their place on the axis. Measured rates are fractions and are scaled by 100 to match it.
        bars.append({band + QStringLiteral("-target"), band, QStringLiteral("Nominal Target"),
                     double(level.level)});
        if (level.raw)
            bars.append({band + QStringLiteral("-raw"), band, QStringLiteral("Uncalibrated"),
                         *level.raw * 100.0});
        if (level.calibrated)
            bars.append({band + QStringLiteral("-cal"), band, QStringLiteral("OOS Causal Log-CQR"),
                         *level.calibrated * 100.0});
    }
    return bars;
}

QList<OriginTimelinePoint> originTimeline(const QList<WalkForwardOriginPoint>& trace,
                                          bool calibrated)
{
    // Keeps the tail of the trace: 94 origins start at 14 and leave 80, while 30 origins give -50,
    // which the maximum raises to 0. The signed size type is what makes that subtraction safe to
    // compare.
    const qsizetype first = std::max<qsizetype>(0, trace.size() - timelineOrigins);
    QList<OriginTimelinePoint> points;
    for (qsizetype i = first; i < trace.size(); ++i) {
        const WalkForwardOriginPoint& origin = trace[i];
        // Positions restart at 0 for the first kept origin. The band and the hit flag must come
        // from the same mode, or a point could be marked as a miss while lying inside the band
        // drawn.
        points.append({qint64(i - first), calibrated ? origin.calLowVolPct : origin.rawLowVolPct,
                       calibrated ? origin.calHighVolPct : origin.rawHighVolPct,
                       origin.realizedVolPct, calibrated ? !origin.calHit90 : !origin.rawHit90,
                       origin.security});
    }
    return points;
}

QList<OriginTimelineSeries> originTimelineSeries(const QList<OriginTimelinePoint>& points)
{
    QList<OriginTimelineSeries> series;
    for (const OriginTimelinePoint& point : points) {
        auto found = std::find_if(series.begin(), series.end(), [&](const auto& each) {
            return each.security == point.security;
        });
        if (found == series.end()) {
            series.append(
                {point.security, QString(), NimboTint::primaryInk, NimboTint::electricBlue, {}});
            // Appending may move the list's storage and invalidate iterators, so the position of
            // the new entry is taken afresh.
            found = series.end() - 1;
        }
        found->points.append(point);
    }
    const QString realized = QStringLiteral("Realized \u03c3");
    // A lone security needs no name in the legend and keeps the tints set when its entry was made.
    // Empty input skips this branch and the loop below, and returns an empty list.
    if (series.size() == 1) {
        series.first().name = realized;
        return series;
    }
    // Several securities: each its own hue for line and band, named in the legend.
    static const NimboTint tints[] = {NimboTint::electricBlue, NimboTint::violetSoft,
                                      NimboTint::signalCyan, NimboTint::emerald};
    for (qsizetype i = 0; i < series.size(); ++i) {
        series[i].name = realized + QStringLiteral(" \u00b7 ") + series[i].security;
        // The hues repeat after four securities: the fifth, at index 4, gets electricBlue again
        // and is told apart by its name alone.
        series[i].lineTint = series[i].bandTint = tints[i % std::size(tints)];
    }
    return series;
}

QString originTimelineTitle(qsizetype keptPoints)
{
    return QStringLiteral("21-Session Origin Realized \u03c3 vs 90% Band (Latest ") +
           QString::number(keptPoints) + QStringLiteral(" Origins)");
}

QString originTimelineSource(const NimboLabAnalysisResponse& analysis,
                             const std::optional<QString>& chipsMethod)
{
    const QString& traced = NimboExportFormatter::walkForwardTraceMethod;
    // An empty `chipsMethod` compares unequal to the traced id, so the sentence still appears when
    // no chips stand beside the chart.
    if (analysis.walkForward.originTrace21GarchT8.isEmpty() || chipsMethod == traced)
        return QString();
    const EstimatorLabCard* card = NimboLabSelections::cardOf(analysis, traced);
    const QString name = card ? card->displayName + QStringLiteral("'s record (") + traced + u')'
                              : traced + QStringLiteral("'s record");
    return name + QStringLiteral(", the one origin trace of the analysis.");
}

QStringList rankingHeader()
{
    // One more column than RankingRow holds cells, since the estimator's name is a separate field.
    // The other six must stay in the order in which rankingRows fills them.
    return {QStringLiteral("Estimator"),         QStringLiteral("Origins"),
            QStringLiteral("Mean QLIKE"),        QStringLiteral("Bias (bp\u00b2/d)"),
            QStringLiteral("RMSE (bp\u00b2/d)"), QStringLiteral("Raw 90%"),
            QStringLiteral("OOS Cal 90%")};
}

QList<RankingRow> rankingRows(const QMap<QString, WalkForwardMethodStats>& metrics)
{
    QList<RankingRow> rows;
    // Walks the fixed list rather than the map, which sets the order of the rows and leaves out
    // any method not listed.
    for (const QString& method : rankingMethods) {
        const auto found = metrics.constFind(method);
        // The end test has to come first, as the iterator may be read only when something was
        // found. A record with no origins is dropped too, since it has nothing to rank.
        if (found == metrics.constEnd() || found->origins <= 0)
            continue;
        const WalkForwardMethodStats& stats = *found;
        RankingRow row;
        row.estimator =
            method == u"lagged_choice" ? QStringLiteral("lagged_choice (challenger)") : method;
        // Same order as rankingHeader after its first column. The bias carries an explicit sign,
        // so 12.4 reads "+12" and -3 reads "-3"; the other figures are printed without a plus.
        row.cells = {
            QString::number(stats.origins),
            optionalText(stats.meanQlike, [](double v) { return fixed(v, 4); }),
            optionalText(stats.dailyBiasBp2,
                         [](double v) { return NumberFormat::printfFormat(u"%+.0f", v); }),
            optionalText(stats.rmsDailyErrorBp2, [](double v) { return fixed(v, 0); }),
            optionalText(stats.rawCoverage90, [](double v) { return percent(v * 100.0, 1); }),
            optionalText(stats.calibratedCoverage90,
                         [](double v) { return percent(v * 100.0, 1); }),
        };
        // Flags under-coverage only: 0.82 is highlighted and 0.99 is not, whereas coverageChips
        // marks departures on both sides. A missing rate keeps the normal ink.
        row.rawTint = stats.rawCoverage90 && *stats.rawCoverage90 < 0.83 ? NimboTint::violetSoft
                                                                         : NimboTint::primaryInk;
        rows.append(row);
    }
    return rows;
}

// ---- Regime and mean reversion

QString regimeTitle()
{
    return QStringLiteral("Training-Only Volatility Regime Identification & Mean-Reversion "
                          "Dynamics");
}

QString regimeSubtitle(const RegimeAnalysisSummary& regime)
{
    return QStringLiteral("Elevated regime marks origins where trailing 20-session mean squared "
                          "return exceeds ") +
           NumberFormat::shortest(regime.thresholdElevated) +
           QStringLiteral("\u00d7 the 252-session baseline (") +
           (regime.trainingOnly ? QStringLiteral("strictly causal, training-only")
                                : QStringLiteral("not restricted to training data")) +
           QStringLiteral(").");
}

QList<NimboChip> regimeChips(const RegimeAnalysisSummary& regime,
                             const MeanReversionSummary& reversion,
                             const NimboPersistenceFigures& fit)
{
    // Three cases that must stay apart: a withheld fit gives the dash, a known half-life gives
    // sessions such as "12.3 sess", and a usable fit without a half-life reads "Flat". The
    // withheld test comes first so that a leftover half-life is not shown.
    const QString halfLife = fit.withheldReason ? emDash
                             : reversion.halfLifeSessions
                                 ? fixed(*reversion.halfLifeSessions, 1) + QStringLiteral(" sess")
                                 : QStringLiteral("Flat");
    // Compares the regime as received, in lower case; the capitalized form is for display only.
    // Any other regime takes electricBlue.
    const NimboTint regimeTint = regime.currentRegime == u"elevated"     ? NimboTint::crimson
                                 : regime.currentRegime == u"compressed" ? NimboTint::emerald
                                                                         : NimboTint::electricBlue;
    return {
        {QStringLiteral("Current Regime"), capitalizedWords(regime.currentRegime), regimeTint},
        {QStringLiteral("20D / 252D Var Ratio"), fixed(regime.varianceRatio20Over252, 2) + u'x',
         NimboTint::slateViolet},
        {reversion.referenceMethod.isEmpty()
             ? QStringLiteral("Half-Life")
             : QStringLiteral("Half-Life (") + reversion.referenceMethod + u')',
         halfLife, NimboTint::signalCyan},
    };
}

QList<ElevatedSpan> elevatedSpans(const QList<RegimeTimelinePoint>& timeline)
{
    QList<ElevatedSpan> spans;
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        if (timeline[i].regime != u"elevated")
            continue;
        // Ends are exclusive, so a span whose end equals this position touches it and is extended.
        // For ordinary, elevated, elevated, ordinary, elevated the result is 1 to 3 and 4 to 5.
        if (!spans.isEmpty() && spans.last().end == i)
            spans.last().end = i + 1;
        else
            spans.append({qint64(i), qint64(i + 1)});
    }
    return spans;
}

std::optional<TimelineSubject> regimeTimelineSubject(const NimboLabAnalysisResponse& analysis)
{
    // The list keeps the securities in order of first appearance, which the hash cannot do; the
    // hash holds each one's origin dates as a set for the comparison below.
    QStringList securities;
    QHash<QString, QSet<QString>> origins;
    for (const WalkForwardOriginPoint& point : analysis.walkForward.originTrace21GarchT8) {
        if (!securities.contains(point.security))
            securities.append(point.security);
        origins[point.security].insert(point.originDate);
    }
    const QList<RegimeTimelinePoint>& timeline = analysis.regime.timeline;
    if (securities.size() < 2 || timeline.isEmpty())
        return std::nullopt;
    QSet<QString> dates;
    for (const RegimeTimelinePoint& point : timeline)
        dates.insert(point.date);
    // One security's origins, and only those: a panel's securities share a calendar, so the
    // longer history holds the shorter one's dates as well.
    std::optional<QString> plotted;
    for (const QString& security : std::as_const(securities)) {
        // Sets are compared for equality, so order and repeated dates do not matter, but one extra
        // or missing date rules the security out.
        if (origins[security] != dates)
            continue;
        if (plotted)
            return std::nullopt; // the dates fit two securities: they do not tell which
        plotted = security;
    }
    if (!plotted)
        return std::nullopt;
    // The count is the number of timeline entries plotted, not the number of distinct dates.
    return TimelineSubject{*plotted, securities, timeline.size()};
}

namespace {

// "GOOG and SPY", "A, B and C"
QString panelMembers(QStringList panel)
{
    // The list must not be empty, as takeLast needs an element. It is taken by value because this
    // call shortens it: A, B, C leaves "A, B" to join and C to follow the "and".
    const QString last = panel.takeLast();
    return panel.isEmpty() ? last
                           : panel.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

// Expects a subject with a non-empty panel, which regimeTimelineSubject guarantees by returning
// one only for two or more securities.
QString regimeTimelineSubjectText(const TimelineSubject& subject)
{
    return QStringLiteral("Timeline of ") + subject.security + QStringLiteral(" (") +
           QString::number(subject.points) + QStringLiteral(" origins), one security of this ") +
           panelMembers(subject.panel) + QStringLiteral(" panel.");
}

QString regimeSplitScope(const std::optional<TimelineSubject>& subject)
{
    // The check for an empty panel protects panelMembers, which takes the last element without
    // looking.
    if (!subject || subject->panel.isEmpty())
        return QString();
    return QStringLiteral("Counts over all origins of the ") + panelMembers(subject->panel) +
           QStringLiteral(" panel, not ") + subject->security + QStringLiteral("'s alone.");
}

QStringList meanReversionLines(const MeanReversionSummary& reversion,
                               const NimboPersistenceFigures& fit)
{
    const QString heading = QStringLiteral("Conditional Mean-Reversion State (") +
                            OutsideText::quoted(reversion.referenceMethod) + u')';
    // A fit that did not converge gives no figure here: its parameters are where the search
    // stopped, and the spot level and the shock share rest on them.
    if (fit.withheldReason) {
        // The same reason is attached to both lines of figures, so each explains its own dashes.
        const QString why = QStringLiteral(" (") + *fit.withheldReason + u')';
        QStringList lines{
            heading,
            QStringLiteral("Spot \u221ah\u2081: \u2014 \u00b7 Long-Run \u221aL: \u2014 \u00b7 "
                           "Shock h\u2081/L: \u2014") +
                why,
            QStringLiteral("Persistence p = \u2014 (\u03b1 = \u2014, \u03b2 = \u2014, shock "
                           "share = \u2014)") +
                why};
        // The bootstrap line can appear even here. The fit is handed over with the estimates so
        // that NimboBootstrapText can take its state into account, and no line is added when it
        // returns nothing.
        if (reversion.parameterBootstrap90)
            if (const auto intervals = NimboBootstrapText::intervals(
                    *reversion.parameterBootstrap90, reversion.persistence, reversion.alpha, fit))
                lines.append(QStringLiteral("Bootstrap 90%: ") + *intervals);
        return lines;
    }
    // Without a long-run level the ratio of spot variance to it has no denominator, so both read
    // as dashes. The spot level and the persistence figures do not need it and are still printed.
    const bool longRun = fit.hasLongRunLevel;
    // Line order and labels match the withheld version above, so the panel keeps its layout when a
    // fit fails. The shock share is a fraction and is scaled by 100.
    QStringList lines{
        heading,
        QStringLiteral("Spot \u221ah\u2081: ") + percent(reversion.spotDailyVolPct, 2) +
            QStringLiteral(" \u00b7 Long-Run \u221aL: ") +
            (longRun ? percent(reversion.longRunVolPct, 2) : emDash) +
            QStringLiteral(" \u00b7 Shock h\u2081/L: ") +
            (longRun ? fixed(reversion.varianceShockRatio, 2) + u'x' : emDash),
        QStringLiteral("Persistence p = ") + fixed(reversion.persistence, 4) +
            QStringLiteral(" (\u03b1 = ") + fixed(reversion.alpha, 4) +
            QStringLiteral(", \u03b2 = ") + fixed(reversion.beta, 4) +
            QStringLiteral(", shock share = ") + percent(reversion.shockShare * 100.0, 1) + u')'};
    if (reversion.parameterBootstrap90)
        if (const auto intervals = NimboBootstrapText::intervals(
                *reversion.parameterBootstrap90, reversion.persistence, reversion.alpha, fit))
            lines.append(QStringLiteral("Bootstrap 90%: ") + *intervals);
    return lines;
}

QStringList regimeSplitLines(const RegimeAnalysisSummary& regime)
{
    const auto& table = regime.regimePerformance21;
    const auto elevated = statsOf(table, QStringLiteral("elevated"), QStringLiteral("garch_t8"));
    const auto ordinary = statsOf(table, QStringLiteral("ordinary"), QStringLiteral("garch_t8"));
    // Both regimes are required because the lines are read against each other; one alone would
    // give no split.
    if (!elevated || !ordinary)
        return {};
    // EWMA is only a comparison figure, so its absence puts a dash in the elevated line rather
    // than removing the lines. The origin counts come from the garch_t8 records.
    const auto elevatedEwma = statsOf(table, QStringLiteral("elevated"), QStringLiteral("ewma"));
    const auto qlike = [](const std::optional<double>& value) {
        return optionalText(value, [](double v) { return fixed(v, 4); });
    };
    return {
        QStringLiteral("Elevated (n=") + QString::number(elevated->origins) +
            QStringLiteral("): Student-t GARCH ") + qlike(elevated->meanQlike) +
            QStringLiteral(" vs EWMA ") +
            qlike(elevatedEwma ? elevatedEwma->meanQlike : std::nullopt),
        QStringLiteral("Ordinary (n=") + QString::number(ordinary->origins) +
            QStringLiteral("): Student-t GARCH ") + qlike(ordinary->meanQlike) +
            QStringLiteral(" (OOS 90% cov ") +
            optionalText(ordinary->calibratedCoverage90,
                         [](double v) { return percent(v * 100.0, 1); }) +
            u')',
    };
}

} // namespace NimboLabChartData
