#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <optional>

// What the forecast laboratory's four charts plot and print, as plain values: the views only
// turn these into marks and widgets. Colours are named by role (NimboTint) and resolved by the
// views for the appearance in use. An absent statistic reads "—", never 0.

enum class NimboTint
{
    electricBlue,
    signalCyan,
    slateViolet,
    violetSoft,
    emerald,
    crimson,
    tertiaryInk,
    secondaryInk,
    primaryInk
};

struct NimboChip
{
    QString label;
    QString value;
    NimboTint tint = NimboTint::secondaryInk;
    bool operator==(const NimboChip&) const = default;
};

namespace NimboLabChartData {

inline const QString emDash = QStringLiteral("\u2014");

// "%.2f%%"-style texts, C printf rounding.
QString percent(double value, int decimals);
// "Elevated" from "elevated", "Very High" from "very HIGH".
QString capitalizedWords(const QString& text);

// ---- Trajectory fan

constexpr qint64 firstSession = 1;
constexpr qint64 lastSession = 21;

struct FanBandPoint
{
    qint64 session = 0;
    double low90 = 0, high90 = 0, low80 = 0, high80 = 0, low50 = 0, high50 = 0;
    double expectedCumulative = 0;
    double expectedDaily = 0;
    bool operator==(const FanBandPoint&) const = default;
};

struct FanOverlay
{
    QString method;
    NimboTint tint = NimboTint::secondaryInk;
    QList<QPointF> points; // (session, expected cumulative vol); empty: legend entry only
    // Why a fit that did not converge draws no line ("fit did not converge"); empty otherwise.
    QString withheldReason;
    bool operator==(const FanOverlay&) const = default;
};

QString fanTitle();
QString fanSubtitle(bool calibrated);
// The calibrated or the raw quantiles of every step, in the trajectory's order.
QList<FanBandPoint> fanBands(const QList<TrajectoryStepPoint>& trajectory, bool calibrated);
// The first step's long-run level, only when it is above zero and the fit behind the trajectory
// (the active card's) reverts to a long-run level: none for a flat estimator or a fit that did
// not converge.
std::optional<double> longRunAnchor(const NimboPersistenceFigures& fit,
                                    const QList<TrajectoryStepPoint>& trajectory);
QString longRunAnnotation(double longRunVolPct);
NimboTint overlayTint(const QString& method);
// One entry per comparison estimator in ascending id order, the active card's method left out.
// An estimator whose fit did not converge (NimboPersistenceFigures) draws no line, whatever
// trajectory the analysis holds.
QList<FanOverlay> fanOverlays(const QSet<QString>& comparisonEstimators,
                              const std::optional<QString>& activeMethod,
                              const NimboLabAnalysisResponse& analysis);
// "Overlay: ewma", or "Overlay: ewma (fit did not converge)".
QString overlayLegendLabel(const FanOverlay& overlay);
qint64 markerSession(std::optional<qint64> hoveredSession, qint64 selectedHorizon);
// The session under a pointer's x value: rounded to the nearest session and clamped to 1..21.
std::optional<qint64> hoveredSessionAt(std::optional<double> xValue);
// The step's chips; the shock remaining reads "—" for a fit that did not converge.
QList<NimboChip> fanChips(const std::optional<TrajectoryStepPoint>& step, bool calibrated,
                          const NimboPersistenceFigures& fit);
// The same chips at a session with every value "—": no fit gives a forecast to read.
QList<NimboChip> withheldFanChips(qint64 session, bool calibrated);

// ---- Competing estimators

struct EstimatorWhisker
{
    QString method;
    QString displayName;
    double low = 0;
    double high = 0;
    double point = 0;
    bool active = false;
    QString pointLabel;
    bool operator==(const EstimatorWhisker&) const = default;
};

QString competingTitle(qint64 horizon);
QString competingSubtitle();
// Eligible cards with a forecast at the horizon, in the analysis's order; a fit that did not
// converge (NimboPersistenceFigures) is left out even when marked eligible: its figures are where
// the optimiser stopped.
QList<EstimatorWhisker> estimatorWhiskers(const NimboLabAnalysisResponse& analysis, qint64 horizon,
                                          bool calibrated,
                                          const std::optional<QString>& activeMethod);
// The spread chip reads "—" when an end of the spread is a fit that did not converge
// (NimboLabSelections::unconvergedSpreadEnd); the gap ratio chip, named after Yang-Zhang, reads
// "—" when the Yang-Zhang fit did not converge, as its card does.
QList<NimboChip> disagreementChips(const NimboLabAnalysisResponse& analysis,
                                   const DisagreementHorizonSummary* disagreement);
// The service's note on the disagreement at a horizon, as it comes, unless it rests on an
// estimator whose figures the laboratory withholds (a fit that did not converge): an end of the
// spread, an estimator it names, or one it counts (an eligible card with a forecast at the
// horizon, which the service compares). Then the console's own sentence says why the note is not
// shown, for the note would quote or count a figure the screen holds back.
QString interpretationNote(const NimboLabAnalysisResponse& analysis,
                           const DisagreementHorizonSummary& disagreement, qint64 horizon);

// ---- Accuracy and calibration

struct CoverageBar
{
    QString id;
    QString bandLabel;
    QString series;
    double percentage = 0;
    bool operator==(const CoverageBar&) const = default;
};

struct OriginTimelinePoint
{
    qint64 index = 0;
    double low = 0;
    double high = 0;
    double realized = 0;
    bool miss = false;
    QString security;
    bool operator==(const OriginTimelinePoint&) const = default;
};

// One security's kept origins: its own realized line and band. A panel interleaves its
// securities' origins by date, and one line through them all would zigzag between levels.
struct OriginTimelineSeries
{
    QString security;
    QString name; // "Realized σ", or "Realized σ · GOOG" when the trace holds several securities
    NimboTint lineTint = NimboTint::primaryInk;
    NimboTint bandTint = NimboTint::electricBlue;
    QList<OriginTimelinePoint> points;
    bool operator==(const OriginTimelineSeries&) const = default;
};

struct RankingRow
{
    QString estimator;
    QStringList cells; // Origins, Mean QLIKE, Bias, RMSE, Raw 90%, OOS Cal 90%
    NimboTint rawTint = NimboTint::primaryInk;
    bool operator==(const RankingRow&) const = default;
};

inline const QStringList rankingMethods{
    QStringLiteral("garch_t8"),        QStringLiteral("nimbo_production"),
    QStringLiteral("garch_normal"),    QStringLiteral("ewma"),
    QStringLiteral("yang_zhang"),      QStringLiteral("close"),
    QStringLiteral("rogers_satchell"), QStringLiteral("garman_klass"),
    QStringLiteral("parkinson"),       QStringLiteral("lagged_choice")};

QString accuracyTitle(qint64 horizon);
// The origin count and whether targets overlap come from the analysis.
QString accuracySubtitle(const WalkForwardDiagnostics& walkForward);
// The primary estimator's statistics, else "garch_t8"'s, else "nimbo_production"'s.
std::optional<WalkForwardMethodStats>
referenceStatistics(const QMap<QString, WalkForwardMethodStats>& metrics,
                    const QString& primaryEstimator);
// Whose statistics those are; none when none of the three has any.
std::optional<QString> referenceMethod(const QMap<QString, WalkForwardMethodStats>& metrics,
                                       const QString& primaryEstimator);
// "Chips and bars: ewma's walk-forward record.", or, when the preferred estimator has none at
// the horizon, "Chips and bars: garch_t8's walk-forward record (ewma has none at this
// horizon)."; empty when no record is shown. `givenBy` is the card in front when it gives the
// preferred estimator's forecast under another id: "Chips and bars: ewma's walk-forward record,
// whose forecasts nimbo_production gives."
QString referenceRecordText(const QMap<QString, WalkForwardMethodStats>& metrics,
                            const QString& preferredMethod, const QString& givenBy = QString());
QList<NimboChip> coverageChips(const std::optional<WalkForwardMethodStats>& stats);
QList<CoverageBar> coverageBars(const std::optional<WalkForwardMethodStats>& stats);
constexpr qsizetype timelineOrigins = 80;
QList<OriginTimelinePoint> originTimeline(const QList<WalkForwardOriginPoint>& trace,
                                          bool calibrated);
// The kept points by security, in order of first appearance, each keeping its position.
QList<OriginTimelineSeries> originTimelineSeries(const QList<OriginTimelinePoint>& points);
QString originTimelineTitle(qsizetype keptPoints);
// Whose record the band chart plots, for the analysis carries one origin trace, Student-t
// GARCH's, whatever estimator is in front: "Student-t GARCH's record (garch_t8), the one origin
// trace of the analysis." Empty when the chips beside it (`chipsMethod`) are that record too, or
// when there is no trace to plot.
QString originTimelineSource(const NimboLabAnalysisResponse& analysis,
                             const std::optional<QString>& chipsMethod);
QStringList rankingHeader();
QList<RankingRow> rankingRows(const QMap<QString, WalkForwardMethodStats>& metrics);

// ---- Regime and mean reversion

struct ElevatedSpan
{
    qint64 start = 0;
    qint64 end = 0;
    bool operator==(const ElevatedSpan&) const = default;
};

QString regimeTitle();
// The elevated threshold is the analysis's own.
QString regimeSubtitle(const RegimeAnalysisSummary& regime);
// `fit` is that of the mean-reversion summary's estimator (NimboLabSelections::referenceFit): a
// fit that did not converge shows no half-life. The half-life chip names that estimator
// ("Half-Life (garch_t8)"), for the forecast in front may be another's.
QList<NimboChip> regimeChips(const RegimeAnalysisSummary& regime,
                             const MeanReversionSummary& reversion,
                             const NimboPersistenceFigures& fit);
// Stretches of consecutive "elevated" points, each from its first position to one past its last.
QList<ElevatedSpan> elevatedSpans(const QList<RegimeTimelinePoint>& timeline);
// The security whose regime timeline a panel's chart plots: when the walk-forward trace holds
// several securities and the timeline's dates are the origins of exactly one of them, no more
// and no fewer. None for a subject of one security, or when the dates do not tell.
struct TimelineSubject
{
    QString security;
    QStringList panel; // the trace's securities, in order of first appearance
    qsizetype points = 0;
    bool operator==(const TimelineSubject&) const = default;
};
std::optional<TimelineSubject> regimeTimelineSubject(const NimboLabAnalysisResponse& analysis);
// "Timeline of SPY (94 origins), one security of this GOOG and SPY panel."
QString regimeTimelineSubjectText(const TimelineSubject& subject);
// The regime split counts the whole walk-forward record's origins: when the chart plots one
// security of a panel, this line under its heading says they are the panel's ("Counts over all
// origins of the GOOG and SPY panel, not SPY's alone."); empty otherwise.
QString regimeSplitScope(const std::optional<TimelineSubject>& subject);
// The mean-reversion panel's lines: heading, levels (no long-run level for a flat estimator),
// persistence, and the bootstrap line when both intervals hold two values (each flagged where it
// excludes its estimate, with the count of refits at a bound). A fit that did not converge shows
// "—" for every figure it would have given, and each line says why.
QStringList meanReversionLines(const MeanReversionSummary& reversion,
                               const NimboPersistenceFigures& fit);
// The regime split's lines under its heading: none unless the elevated and ordinary regimes
// both have Student-t GARCH statistics.
QStringList regimeSplitLines(const RegimeAnalysisSummary& regime);

} // namespace NimboLabChartData
