/*
 * Carries an analysis's forecast figures as plain value records, each with a table that pairs its
 * JSON keys with the members they fill. FanQuantiles is the leaf shared by horizon details and
 * trajectory steps; horizon details sit in a map inside an estimator's card, and a bootstrap
 * summary may hang from the mean-reversion record. Nothing here computes one figure from another
 * or checks that they agree, so consumers must not count on ranges or consistency. A new member
 * needs its entry in jsonFields as well, because the defaulted equality picks it up by itself but
 * the table does not.
 */
#pragma once

#include "Platform/JsonRecord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The forecasts of one analysis: each competing estimator's card with its forecast at every
// horizon, the predictive quantiles behind the fans, the session-by-session trajectories and
// the mean-reversion state of the reference estimator. Units follow the keys: "_pct" percent,
// "_bp2" squared basis points, "_sessions" trading sessions; shock shares are fractions.

// Seven predictive quantiles; expected ascending, not checked. The JSON keys are the names.
struct FanQuantiles
{
    // The number in each name is the percentage of probability lying below the value, so p05 to
    // p95 span the middle 90 % and p25 to p75 the middle half.
    double p05 = 0;
    double p10 = 0;
    double p25 = 0;
    double p50 = 0;
    double p75 = 0;
    double p90 = 0;
    double p95 = 0;

    // p05, p10, p25, p50, p75, p90, p95, whatever their order of size.
    QList<double> orderedValues() const { return {p05, p10, p25, p50, p75, p90, p95}; }

    // Doubles are compared exactly: a difference in the last bit makes two fans unequal, and a fan
    // holding a NaN is not even equal to itself. The records that contain fans inherit this.
    friend bool operator==(const FanQuantiles&, const FanQuantiles&) = default;
    static constexpr auto jsonFields()
    {
        using R = FanQuantiles;
        // The table holds pointers to members rather than values, so it can be built without an
        // object.
        return std::tuple{Json::field("p05", &R::p05), Json::field("p10", &R::p10),
                          Json::field("p25", &R::p25), Json::field("p50", &R::p50),
                          Json::field("p75", &R::p75), Json::field("p90", &R::p90),
                          Json::field("p95", &R::p95)};
    }
};

// One estimator's forecast over one horizon. The spread is given four times, as volatility and as
// variance, each raw and calibrated, so a view must take its fan and its centre in the same unit.
struct HorizonForecastDetail
{
    qint64 horizonSessions = 0;
    double expectedIntegratedVariance = 0;
    // One squared basis point is 1e-8 in squared fractions, so an integrated variance of 0.0025
    // would read 250000 here. Both figures come as given; neither is derived from the other.
    double expectedIntegratedVarianceBp2 = 0;
    // On a sqrt(252) basis, an integrated variance of 0.0025 over 21 sessions annualizes to
    // sqrt(0.0025 * 252 / 21), about 17.3 percent.
    double annualizedVolPct = 0;
    QString calibrationStatus;
    // This count and the minimum below are for display or comparison by the reader; no code in the
    // record sets calibrationStatus from them.
    qint64 calibrationOrigins = 0;
    qint64 minimumRequiredOrigins = 0;
    std::optional<QString> calibrationFallbackReason;
    // QMap::value gives 0 for a key that is not there, not the neutral factor 1, so test for the
    // key before multiplying.
    QMap<QString, double> inflationFactors;
    FanQuantiles rawVolPctQuantiles;
    // Not optional, so an answer must supply calibrated fans even where calibration fell back.
    // calibrationStatus and the fallback reason, not the presence of a fan, tell how to read it.
    FanQuantiles calibratedVolPctQuantiles;
    FanQuantiles rawVarianceBp2Quantiles;
    FanQuantiles calibratedVarianceBp2Quantiles;

    friend bool operator==(const HorizonForecastDetail&, const HorizonForecastDetail&) = default;
    static constexpr auto jsonFields()
    {
        using R = HorizonForecastDetail;
        return std::tuple{
            Json::field("horizon_sessions", &R::horizonSessions),
            Json::field("expected_integrated_variance", &R::expectedIntegratedVariance),
            Json::field("expected_integrated_variance_bp2", &R::expectedIntegratedVarianceBp2),
            Json::field("annualized_vol_pct", &R::annualizedVolPct),
            Json::field("calibration_status", &R::calibrationStatus),
            Json::field("calibration_origins", &R::calibrationOrigins),
            Json::field("minimum_required_origins", &R::minimumRequiredOrigins),
            Json::field("calibration_fallback_reason", &R::calibrationFallbackReason),
            Json::field("inflation_factors", &R::inflationFactors),
            Json::field("raw_vol_pct_quantiles", &R::rawVolPctQuantiles),
            Json::field("calibrated_vol_pct_quantiles", &R::calibratedVolPctQuantiles),
            Json::field("raw_variance_bp2_quantiles", &R::rawVarianceBp2Quantiles),
            Json::field("calibrated_variance_bp2_quantiles", &R::calibratedVarianceBp2Quantiles)};
    }
};

// One competing estimator as fitted for the analysis; identified by its method id.
struct EstimatorLabCard
{
    // Plain text rather than an enumeration, so a card for an estimator unknown to the console can
    // still be held.
    QString method;
    QString displayName;
    QString family;
    std::optional<QString> resolvedMethod;
    std::optional<QString> fallbackReason;
    // The four flags are independent and start false: a card may say both converged and
    // boundaryHit, so neither can be inferred from the other.
    bool eligible = false;
    bool converged = false;
    bool boundaryHit = false;
    bool meanReverting = false;
    qint64 minBars = 0;
    QString summary;
    // From here to the half-life, an empty value means that the answer states no such figure,
    // which differs from a stated 0. Test each one before dereferencing it.
    std::optional<double> spotDailyVolPct;
    std::optional<double> longRunVolPct;
    std::optional<double> persistence;
    std::optional<double> alpha;
    std::optional<double> beta;
    // In a GARCH(1,1) model persistence is alpha + beta and the half-life is ln 0.5 / ln
    // persistence: 0.07 + 0.90 = 0.97 gives about 22.8 sessions. At a persistence of 1 there is no
    // finite half-life to state.
    std::optional<double> halfLifeSessions;
    // Keyed by the text from nimboHorizonKey. QMap sorts such keys as text, "1", "21", "5", so
    // iterating does not visit the horizons by length.
    QMap<QString, HorizonForecastDetail> horizons;

    // Returns a reference into the card, valid only while the card lives; copy the text when the
    // card is a temporary.
    const QString& id() const { return method; }
    friend bool operator==(const EstimatorLabCard&, const EstimatorLabCard&) = default;
    static constexpr auto jsonFields()
    {
        using R = EstimatorLabCard;
        return std::tuple{Json::field("method", &R::method),
                          Json::field("display_name", &R::displayName),
                          Json::field("family", &R::family),
                          Json::field("resolved_method", &R::resolvedMethod),
                          Json::field("fallback_reason", &R::fallbackReason),
                          Json::field("eligible", &R::eligible),
                          Json::field("converged", &R::converged),
                          Json::field("boundary_hit", &R::boundaryHit),
                          Json::field("mean_reverting", &R::meanReverting),
                          Json::field("min_bars", &R::minBars),
                          Json::field("summary", &R::summary),
                          Json::field("spot_daily_vol_pct", &R::spotDailyVolPct),
                          Json::field("long_run_vol_pct", &R::longRunVolPct),
                          Json::field("persistence", &R::persistence),
                          Json::field("alpha", &R::alpha),
                          Json::field("beta", &R::beta),
                          Json::field("half_life_sessions", &R::halfLifeSessions),
                          Json::field("horizons", &R::horizons)};
    }
};

// One session of an estimator's conditional-volatility path; identified by its session.
struct TrajectoryStepPoint
{
    qint64 session = 0;
    double expectedDailyVolPct = 0;
    double expectedCumulativeVolPct = 0;
    double longRunVolPct = 0;
    // A fraction, not a percentage. Under geometric decay with a persistence of 0.97, 21 sessions
    // leave 0.97^21, about 0.53 of the shock.
    double shockWeightRemaining = 0;
    QString calibrationStatus;
    FanQuantiles rawVolPct;
    FanQuantiles calibratedVolPct;

    qint64 id() const { return session; }
    friend bool operator==(const TrajectoryStepPoint&, const TrajectoryStepPoint&) = default;
    static constexpr auto jsonFields()
    {
        using R = TrajectoryStepPoint;
        return std::tuple{Json::field("session", &R::session),
                          Json::field("expected_daily_vol_pct", &R::expectedDailyVolPct),
                          Json::field("expected_cumulative_vol_pct", &R::expectedCumulativeVolPct),
                          Json::field("long_run_vol_pct", &R::longRunVolPct),
                          Json::field("shock_weight_remaining", &R::shockWeightRemaining),
                          Json::field("calibration_status", &R::calibrationStatus),
                          Json::field("raw_vol_pct", &R::rawVolPct),
                          Json::field("calibrated_vol_pct", &R::calibratedVolPct)};
    }
};

// Bootstrap 90 % intervals, lower bound first; lists of any length read. The refit counts are
// absent in answers that do not state them (older fixtures and snapshots among them).
struct ParameterBootstrapSummary
{
    // Check the size before taking the two bounds, since an empty or one-element list is accepted
    // as it comes.
    QList<double> longRunVolPct90;
    QList<double> persistence90;
    QList<double> alpha90;
    QString note;
    // Refits drawn, and how many of them stopped at a parameter bound (the note says whether the
    // intervals count them at their bound or, as older bootstraps did, leave them out).
    std::optional<qint64> refits;
    // A share at the bound needs both counts present and refits above zero: 30 of 200 is 15
    // percent.
    std::optional<qint64> refitsAtBound;

    friend bool operator==(const ParameterBootstrapSummary&,
                           const ParameterBootstrapSummary&) = default;
    static constexpr auto jsonFields()
    {
        using R = ParameterBootstrapSummary;
        return std::tuple{Json::field("long_run_vol_pct_90", &R::longRunVolPct90),
                          Json::field("persistence_90", &R::persistence90),
                          Json::field("alpha_90", &R::alpha90),
                          Json::field("note", &R::note),
                          Json::field("refits", &R::refits),
                          Json::field("refits_at_bound", &R::refitsAtBound)};
    }
};

// Unlike on an estimator's card, the volatilities, persistence, alpha and beta are required here;
// just the half-life and the bootstrap may be missing.
struct MeanReversionSummary
{
    QString referenceMethod;
    double spotDailyVolPct = 0;
    double longRunVolPct = 0;
    // Starts at 0, whereas the placeholder analysis sets 1.0, so a default-constructed summary
    // does not stand for a state without a shock.
    double varianceShockRatio = 0;
    double persistence = 0;
    double alpha = 0;
    double beta = 0;
    double shockShare = 0;
    std::optional<double> halfLifeSessions;
    // Fractions keyed by horizon text, with the same text ordering as the horizons of a card.
    QMap<QString, double> shockRemainingByHorizon;
    // Empty when the answer brings no bootstrap, which a request asks for through
    // includeParameterBootstrap.
    std::optional<ParameterBootstrapSummary> parameterBootstrap90;

    friend bool operator==(const MeanReversionSummary&, const MeanReversionSummary&) = default;
    static constexpr auto jsonFields()
    {
        using R = MeanReversionSummary;
        return std::tuple{Json::field("reference_method", &R::referenceMethod),
                          Json::field("spot_daily_vol_pct", &R::spotDailyVolPct),
                          Json::field("long_run_vol_pct", &R::longRunVolPct),
                          Json::field("variance_shock_ratio", &R::varianceShockRatio),
                          Json::field("persistence", &R::persistence),
                          Json::field("alpha", &R::alpha),
                          Json::field("beta", &R::beta),
                          Json::field("shock_share", &R::shockShare),
                          Json::field("half_life_sessions", &R::halfLifeSessions),
                          Json::field("shock_remaining_by_horizon", &R::shockRemainingByHorizon),
                          Json::field("parameter_bootstrap_90", &R::parameterBootstrap90)};
    }
};
