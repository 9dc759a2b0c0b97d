/*
 * Holds the diagnostics part of an analysis as plain value records that can be read from and
 * written to JSON. Each record names its fields once in jsonFields, pairing a JSON key with a
 * member, and compares member by member. The small records nest in two larger ones:
 * WalkForwardDiagnostics gathers the method statistics, bootstrap intervals and origin trace, and
 * RegimeAnalysisSummary gathers a timeline and reuses the same statistics table. Nothing is
 * computed or cross-checked here, so related figures agree only as far as their source made them
 * agree. A new field needs both a member and a jsonFields entry.
 */
#pragma once

#include "Platform/JsonRecord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The evidence on how good and how stable the forecasts are: the walk-forward evaluation, the
// training-only regime analysis and the cross-estimator disagreement. Coverage and rate fields
// are fractions; "_pts" are differences of volatility percentages.

// One method at one horizon (or within one regime). Only the two counts are required.
struct WalkForwardMethodStats
{
    qint64 origins = 0;
    // An empty optional means the figure was not given, which is different from 0: a coverage of 0
    // says that no outcome fell inside the band. Test for a value before showing or averaging any
    // of these.
    std::optional<double> meanQlike;
    std::optional<double> dailyBiasBp2;
    std::optional<double> rmsDailyErrorBp2;
    std::optional<double> rawCoverage50;
    std::optional<double> rawCoverage80;
    std::optional<double> rawCoverage90;
    // The 5th and 95th percentiles enclose a central 90 percent band, which leaves a nominal 0.05
    // in each tail. A rate of 0.12 on one side alone points to a band that sits too far to the
    // other side.
    std::optional<double> rawBelowP05Rate;
    std::optional<double> rawAboveP95Rate;
    std::optional<double> calibratedCoverage50;
    std::optional<double> calibratedCoverage80;
    std::optional<double> calibratedCoverage90;
    // Not optional, so it can be 0 while the coverage beside it is empty. Read the two together,
    // since a coverage from few origins says little.
    qint64 calibratedWarmOrigins = 0;
    std::optional<double> calibratedWarmCoverage90;

    // Doubles are compared exactly, with no tolerance, and a NaN makes a record unequal even to
    // itself. Two empty optionals are equal, but an empty one and 0 are not.
    friend bool operator==(const WalkForwardMethodStats&, const WalkForwardMethodStats&) = default;
    // The keys are the JSON contract and do not follow the member names by any automatic rule, so
    // a member can be renamed freely but a key cannot. A member left out of this list still counts
    // in the comparison above, so a record could differ from its own copy after a round trip
    // through JSON.
    static constexpr auto jsonFields()
    {
        using R = WalkForwardMethodStats;
        return std::tuple{Json::field("origins", &R::origins),
                          Json::field("mean_qlike", &R::meanQlike),
                          Json::field("daily_bias_bp2", &R::dailyBiasBp2),
                          Json::field("rms_daily_error_bp2", &R::rmsDailyErrorBp2),
                          Json::field("raw_coverage_50", &R::rawCoverage50),
                          Json::field("raw_coverage_80", &R::rawCoverage80),
                          Json::field("raw_coverage_90", &R::rawCoverage90),
                          Json::field("raw_below_p05_rate", &R::rawBelowP05Rate),
                          Json::field("raw_above_p95_rate", &R::rawAboveP95Rate),
                          Json::field("calibrated_coverage_50", &R::calibratedCoverage50),
                          Json::field("calibrated_coverage_80", &R::calibratedCoverage80),
                          Json::field("calibrated_coverage_90", &R::calibratedCoverage90),
                          Json::field("calibrated_warm_origins", &R::calibratedWarmOrigins),
                          Json::field("calibrated_warm_coverage_90", &R::calibratedWarmCoverage90)};
    }
};

// A difference between two methods with its 95 percent interval. An interval that contains zero,
// such as -0.02 to 0.01, does not settle which side is better; one from 0.01 to 0.04 does. Which
// side is subtracted from which is not fixed by this type, so the sign needs the comparison text
// beside it.
struct PairedBootstrapCI
{
    QString comparison;
    double pointDifference = 0;
    double ci95Low = 0;
    double ci95High = 0;
    // Whole counts that describe the resampling, not the result.
    qint64 replicates = 0;
    qint64 blockOrigins = 0;

    friend bool operator==(const PairedBootstrapCI&, const PairedBootstrapCI&) = default;
    static constexpr auto jsonFields()
    {
        using R = PairedBootstrapCI;
        return std::tuple{Json::field("comparison", &R::comparison),
                          Json::field("point_difference", &R::pointDifference),
                          Json::field("ci_95_low", &R::ci95Low),
                          Json::field("ci_95_high", &R::ci95High),
                          Json::field("replicates", &R::replicates),
                          Json::field("block_origins", &R::blockOrigins)};
    }
};

// One forecast origin of the 21-session trace; the field order is the CSV's column order.
struct WalkForwardOriginPoint
{
    QString security;
    // Dates stay as text here and are not parsed or checked, so an unusual spelling passes through
    // unchanged.
    QString originDate;
    QString completionDate;
    QString regime;
    double expectedVolPct = 0;
    double realizedVolPct = 0;
    // Two bands for the same outcome, in the same volatility percent as the expected and realized
    // figures, so all of them can be compared directly without conversion.
    double rawLowVolPct = 0;
    double rawHighVolPct = 0;
    double calLowVolPct = 0;
    double calHighVolPct = 0;
    // Raw and calibrated hits are kept apart because the two bands can disagree. With a realized
    // 19, a raw band of 12 to 18 misses while a calibrated band of 11 to 20 contains it.
    bool rawHit90 = false;
    bool calHit90 = false;
    // The raw miss has a direction: these two flags tell which side the outcome fell on, which a
    // hit flag alone cannot.
    bool rawBelowP05 = false;
    bool rawAboveP95 = false;
    QString calibrationStatus;
    qint64 calibrationOrigins = 0;
    double qlike = 0;

    friend bool operator==(const WalkForwardOriginPoint&, const WalkForwardOriginPoint&) = default;
    // Moving an entry here moves its place in the list that the column order rests on, so add new
    // fields with the CSV's readers in mind.
    static constexpr auto jsonFields()
    {
        using R = WalkForwardOriginPoint;
        return std::tuple{Json::field("security", &R::security),
                          Json::field("origin_date", &R::originDate),
                          Json::field("completion_date", &R::completionDate),
                          Json::field("regime", &R::regime),
                          Json::field("expected_vol_pct", &R::expectedVolPct),
                          Json::field("realized_vol_pct", &R::realizedVolPct),
                          Json::field("raw_low_vol_pct", &R::rawLowVolPct),
                          Json::field("raw_high_vol_pct", &R::rawHighVolPct),
                          Json::field("cal_low_vol_pct", &R::calLowVolPct),
                          Json::field("cal_high_vol_pct", &R::calHighVolPct),
                          Json::field("raw_hit_90", &R::rawHit90),
                          Json::field("cal_hit_90", &R::calHit90),
                          Json::field("raw_below_p05", &R::rawBelowP05),
                          Json::field("raw_above_p95", &R::rawAboveP95),
                          Json::field("calibration_status", &R::calibrationStatus),
                          Json::field("calibration_origins", &R::calibrationOrigins),
                          Json::field("qlike", &R::qlike)};
    }
};

// Statistics by an outer key (a horizon key, or a regime name) and then by method id.
using NimboMethodStatsTable = QMap<QString, QMap<QString, WalkForwardMethodStats>>;

// The whole walk-forward evaluation: first how it was run, then what it found. The settings travel
// with the results, so a reader can judge the figures without assuming window, step or path
// counts.
struct WalkForwardDiagnostics
{
    qint64 originsEvaluated = 0;
    // Keyed by security. On a const map, value() gives 0 for a security without an entry, so use
    // contains() to tell "not listed" from "listed with none".
    QMap<QString, qint64> excludedOriginsBySecurity;
    qint64 trainingWindowBars = 0;
    qint64 stepSessions = 0;
    bool nonOverlappingTargets = false;
    qint64 simulationPaths = 0;
    qint64 minCalibrationOrigins = 0;
    qint64 laggedSelectorMonotonicityViolations = 0;
    qint64 laggedSelectorCrossHorizonSwitches = 0;
    // The outer key is a horizon here. QMap sorts its keys as text, so "21" comes before "5"; code
    // that shows horizons in numeric order has to sort them itself.
    NimboMethodStatsTable metricsByHorizon;
    QMap<QString, PairedBootstrapCI> pairedBlockBootstrap95;
    QList<WalkForwardOriginPoint> originTrace21GarchT8;

    // Reaches into every nested map and list, so each nested record needs its own equality. The
    // trace is compared in order: the same points in another order are unequal.
    friend bool operator==(const WalkForwardDiagnostics&, const WalkForwardDiagnostics&) = default;
    static constexpr auto jsonFields()
    {
        using R = WalkForwardDiagnostics;
        return std::tuple{
            Json::field("origins_evaluated", &R::originsEvaluated),
            Json::field("excluded_origins_by_security", &R::excludedOriginsBySecurity),
            Json::field("training_window_bars", &R::trainingWindowBars),
            Json::field("step_sessions", &R::stepSessions),
            Json::field("non_overlapping_targets", &R::nonOverlappingTargets),
            Json::field("simulation_paths", &R::simulationPaths),
            Json::field("min_calibration_origins", &R::minCalibrationOrigins),
            Json::field("lagged_selector_monotonicity_violations",
                        &R::laggedSelectorMonotonicityViolations),
            Json::field("lagged_selector_cross_horizon_switches",
                        &R::laggedSelectorCrossHorizonSwitches),
            Json::field("metrics_by_horizon", &R::metricsByHorizon),
            Json::field("paired_block_bootstrap_95", &R::pairedBlockBootstrap95),
            Json::field("origin_trace_21_garch_t8", &R::originTrace21GarchT8)};
    }
};

// One dated step of the regime timeline, with the figures beside the label so that each point can
// be read without the summary around it.
struct RegimeTimelinePoint
{
    QString date;
    QString regime;
    // A ratio of variances is the square of the ratio of volatilities: 30 percent against 20
    // percent gives 2.25, not 1.5. Do not compare it with a plain quotient of the two volatility
    // fields.
    double varianceRatio = 0;
    double trailing20dVolPct = 0;
    double baselineVolPct = 0;

    friend bool operator==(const RegimeTimelinePoint&, const RegimeTimelinePoint&) = default;
    static constexpr auto jsonFields()
    {
        using R = RegimeTimelinePoint;
        return std::tuple{Json::field("date", &R::date), Json::field("regime", &R::regime),
                          Json::field("variance_ratio", &R::varianceRatio),
                          Json::field("trailing_20d_vol_pct", &R::trailing20dVolPct),
                          Json::field("baseline_vol_pct", &R::baselineVolPct)};
    }
};

struct RegimeAnalysisSummary
{
    QString currentRegime;
    double varianceRatio20Over252 = 0;
    double trailing20dVolPct = 0;
    double baselineVolPct = 0;
    // The limits are carried as data, so a display can draw or quote them without constants of its
    // own. The regime label is likewise taken as given and not worked out again from these
    // numbers.
    double thresholdElevated = 0;
    double thresholdCompressed = 0;
    // False until it is read or set, so a default-constructed summary does not claim to be
    // training-only.
    bool trainingOnly = false;
    QList<RegimeTimelinePoint> timeline;
    // The same table type as the metrics by horizon, but the outer key is a regime name. Both are
    // plain strings, so the compiler will not catch a horizon key used here.
    NimboMethodStatsTable regimePerformance21;

    friend bool operator==(const RegimeAnalysisSummary&, const RegimeAnalysisSummary&) = default;
    static constexpr auto jsonFields()
    {
        using R = RegimeAnalysisSummary;
        return std::tuple{Json::field("current_regime", &R::currentRegime),
                          Json::field("variance_ratio_20_over_252", &R::varianceRatio20Over252),
                          Json::field("trailing_20d_vol_pct", &R::trailing20dVolPct),
                          Json::field("baseline_vol_pct", &R::baselineVolPct),
                          Json::field("threshold_elevated", &R::thresholdElevated),
                          Json::field("threshold_compressed", &R::thresholdCompressed),
                          Json::field("training_only", &R::trainingOnly),
                          Json::field("timeline", &R::timeline),
                          Json::field("regime_performance_21", &R::regimePerformance21)};
    }
};

// How far the estimators differ at one horizon, with the methods at the two ends named. Percent
// fields are levels and point fields are differences between levels: 18 and 24 percent lie 6
// points apart, not 33 percent.
struct DisagreementHorizonSummary
{
    qint64 horizonSessions = 0;
    qint64 estimatorCount = 0;
    QString minMethod;
    double minVolPct = 0;
    QString maxMethod;
    double maxVolPct = 0;
    double medianVolPct = 0;
    double spreadVolPts = 0;
    double iqrVolPts = 0;
    double stdVolPts = 0;
    // These two ratios may be missing while the rest of the record is complete, so an empty one
    // must not be shown as 0.
    std::optional<double> overnightToIntradayVarianceRatio;
    std::optional<double> rangeToCloseVarianceRatio;
    QString interpretationNote;

    friend bool operator==(const DisagreementHorizonSummary&,
                           const DisagreementHorizonSummary&) = default;
    static constexpr auto jsonFields()
    {
        using R = DisagreementHorizonSummary;
        return std::tuple{
            Json::field("horizon_sessions", &R::horizonSessions),
            Json::field("estimator_count", &R::estimatorCount),
            Json::field("min_method", &R::minMethod),
            Json::field("min_vol_pct", &R::minVolPct),
            Json::field("max_method", &R::maxMethod),
            Json::field("max_vol_pct", &R::maxVolPct),
            Json::field("median_vol_pct", &R::medianVolPct),
            Json::field("spread_vol_pts", &R::spreadVolPts),
            Json::field("iqr_vol_pts", &R::iqrVolPts),
            Json::field("std_vol_pts", &R::stdVolPts),
            Json::field("overnight_to_intraday_variance_ratio",
                        &R::overnightToIntradayVarianceRatio),
            Json::field("range_to_close_variance_ratio", &R::rangeToCloseVarianceRatio),
            Json::field("interpretation_note", &R::interpretationNote)};
    }
};
