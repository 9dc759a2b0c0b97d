/*
 * Holds the value records for one contract's engine results, its Greeks set side by side and the
 * breakdown of its American value. Each jsonFields table ties the members to their wire keys, and
 * the codec reads and writes a record through it. The records nest: a valuation may carry a Greeks
 * snapshot, the comparison holds rows, and the breakdown holds boundary points. Nothing is
 * computed or checked here, so a total matches its parts only as far as the service sent them so.
 * A member added without a line in jsonFields would be compared by operator== but neither read nor
 * written.
 */
#pragma once

#include "Platform/JsonRecord.h"

#include <QList>
#include <QString>
#include <optional>

// One contract valued side by side by the European closed form ("bsm_european_v2"), the
// American lattice ("crr_american_v1") and the American finite-difference engine
// ("american_fd_v1"): each engine's value and Greeks, the Greeks across engines, and the
// American value taken apart. Values in US dollars per share; the service computes them all.

// Each Greek may be left out by an engine. Theta per calendar day, vega per 1 % of volatility,
// rho per 1 % of rate.
struct GreeksSnapshotDTO
{
    // Empty means the engine gave no figure, which differs from a Greek of 0. Test it before use,
    // since dereferencing an empty optional is undefined.
    std::optional<double> delta;
    std::optional<double> gamma;
    // For example, a decay of $7.30 over a 365-day year stands here as -0.02.
    std::optional<double> thetaPerDay;
    // Volatility itself travels as a fraction, so one point is a step of 0.01: with 0.25 here,
    // going from 0.20 to 0.21 adds about $0.25 per share.
    std::optional<double> vegaPerVolPoint;
    std::optional<double> rhoPerRatePoint;

    // Doubles are compared exactly, with no tolerance, and two empty optionals are equal. A NaN
    // makes a record unequal even to itself.
    friend bool operator==(const GreeksSnapshotDTO&, const GreeksSnapshotDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = GreeksSnapshotDTO;
        // The key strings must match the wire letter for letter. A C++ member can be renamed
        // freely as long as its key stays.
        return std::tuple{Json::field("delta", &R::delta), Json::field("gamma", &R::gamma),
                          Json::field("theta_per_day", &R::thetaPerDay),
                          Json::field("vega_per_vol_point", &R::vegaPerVolPoint),
                          Json::field("rho_per_rate_point", &R::rhoPerRatePoint)};
    }
};

// One engine's answer for the contract. The figures are optional so that an engine that could not
// value it still has a record, with a status and a reason in place of numbers.
struct EngineValuationDTO
{
    QString engineId;
    QString displayName;
    QString exerciseStyleModeled;
    QString dividendModel;
    // Kept as text rather than an enum, so a status unknown to the console is still read and can
    // be shown.
    QString status; // "computed", "incompatible", "domain_restricted", ...
    QString applicabilityRole;
    std::optional<QString> limitationCode;
    std::optional<QString> incompatibilityReason;
    std::optional<double> modelValue;
    std::optional<double> controlVariateValue;
    std::optional<double> richardsonValue;
    std::optional<double> intrinsicValue;
    std::optional<double> extrinsicValue;
    // Absence has two levels: the whole snapshot may be missing, or a single Greek within it. A
    // reader has to test both.
    std::optional<GreeksSnapshotDTO> greeks;
    // Separate from the request's crrSteps, which is the count asked for. A display of the lattice
    // size behind the value should read this one when it is present.
    std::optional<int> effectiveCrrSteps;
    std::optional<bool> crrStepsAdjustedForStability;
    std::optional<int> fdTimeSteps;
    std::optional<int> fdSpaceSteps;
    std::optional<QString> gammaSource;
    std::optional<bool> exerciseRegion;
    QList<QString> notes;

    // Returns a reference into the record, so it must not outlive the record or be taken from a
    // temporary.
    const QString& id() const { return engineId; }

    friend bool operator==(const EngineValuationDTO&, const EngineValuationDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = EngineValuationDTO;
        // Written keys are sorted by the codec, so the order of these lines does not show in the
        // output.
        return std::tuple{
            Json::field("engine_id", &R::engineId),
            Json::field("display_name", &R::displayName),
            Json::field("exercise_style_modeled", &R::exerciseStyleModeled),
            Json::field("dividend_model", &R::dividendModel),
            Json::field("status", &R::status),
            Json::field("applicability_role", &R::applicabilityRole),
            Json::field("limitation_code", &R::limitationCode),
            Json::field("incompatibility_reason", &R::incompatibilityReason),
            Json::field("model_value", &R::modelValue),
            Json::field("control_variate_value", &R::controlVariateValue),
            Json::field("richardson_value", &R::richardsonValue),
            Json::field("intrinsic_value", &R::intrinsicValue),
            Json::field("extrinsic_value", &R::extrinsicValue),
            Json::field("greeks", &R::greeks),
            Json::field("effective_crr_steps", &R::effectiveCrrSteps),
            Json::field("crr_steps_adjusted_for_stability", &R::crrStepsAdjustedForStability),
            Json::field("fd_time_steps", &R::fdTimeSteps),
            Json::field("fd_space_steps", &R::fdSpaceSteps),
            Json::field("gamma_source", &R::gammaSource),
            Json::field("exercise_region", &R::exerciseRegion),
            Json::field("notes", &R::notes)};
    }
};

// One Greek across the three engines; the engine columns are keyed by the engine ids.
struct GreekComparisonRowDTO
{
    // Serves as the row's id, so two rows for the same Greek in one list could not be told apart
    // by it.
    QString greek;
    QString label;
    QString unit;
    // The columns are fixed members, not a map: a fourth engine would need its own member here and
    // its own key below.
    std::optional<double> bsmEuropeanV2;
    std::optional<double> crrAmericanV1;
    std::optional<double> americanFdV1;
    // Taken as sent and not derived from the three columns, so changing a column in memory leaves
    // it as it was.
    std::optional<double> maxSpread;
    std::optional<QString> divergenceNote;

    const QString& id() const { return greek; }

    friend bool operator==(const GreekComparisonRowDTO&, const GreekComparisonRowDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = GreekComparisonRowDTO;
        return std::tuple{Json::field("greek", &R::greek),
                          Json::field("label", &R::label),
                          Json::field("unit", &R::unit),
                          Json::field("bsm_european_v2", &R::bsmEuropeanV2),
                          Json::field("crr_american_v1", &R::crrAmericanV1),
                          Json::field("american_fd_v1", &R::americanFdV1),
                          Json::field("max_spread", &R::maxSpread),
                          Json::field("divergence_note", &R::divergenceNote)};
    }
};

// The rows and notes keep the order in which they were sent, and equality depends on that order
// too.
struct GreeksComparisonDTO
{
    QList<GreekComparisonRowDTO> rows;
    QList<QString> notes;

    friend bool operator==(const GreeksComparisonDTO&, const GreeksComparisonDTO&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("rows", &GreeksComparisonDTO::rows),
                          Json::field("notes", &GreeksComparisonDTO::notes)};
    }
};

// One point of the critical exercise boundary: the spot at which exercising becomes optimal
// with this many (fractional) days left.
struct BoundaryPointDTO
{
    double daysToExpiration = 0;
    // May be empty while the days are known, so a plot of the boundary has to skip or break at
    // such a point instead of drawing a spot of 0.
    std::optional<double> criticalSpot;

    // The days are fractional, so compare this id as a double. Rounding it to whole days would
    // merge points such as 0.25 and 0.5.
    double id() const { return daysToExpiration; }

    friend bool operator==(const BoundaryPointDTO&, const BoundaryPointDTO&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("days_to_expiration", &BoundaryPointDTO::daysToExpiration),
                          Json::field("critical_spot", &BoundaryPointDTO::criticalSpot)};
    }
};

// American value = immediate intrinsic + European signed carry + early-exercise premium.
struct EarlyExerciseDecompositionDTO
{
    std::optional<QString> primaryAmericanEngine;
    std::optional<QString> europeanReferenceEngine;
    // The one term of the sum that is not optional. For example, intrinsic 10, signed carry -0.5
    // and premium 0.9 give an American value of 10.4; the carry lowers the total when it is
    // negative.
    double immediateIntrinsic = 0;
    std::optional<double> europeanReferenceValue;
    std::optional<double> europeanSignedCarry;
    std::optional<double> americanValue;
    std::optional<double> earlyExercisePremium;
    // Carried beside americanValue as a figure of its own, so the two can be compared. Neither is
    // derived from the other here.
    std::optional<double> reconstructedAmericanValue;
    std::optional<double> americanExtrinsic;
    // Has no empty state: false is also the starting value of a record that has not been filled.
    bool earlyExerciseOptimalNow = false;
    std::optional<double> carryDifferentialPerYear;
    QString hullRegimeClassification;
    std::optional<double> pvCashDividends;
    std::optional<double> hullEscrowedEuropeanReference;
    std::optional<double> blacksApproximationCallReference;
    // May be empty, so take no first or last point without a check.
    QList<BoundaryPointDTO> criticalExerciseBoundary;
    QString explanation;

    friend bool operator==(const EarlyExerciseDecompositionDTO&,
                           const EarlyExerciseDecompositionDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = EarlyExerciseDecompositionDTO;
        return std::tuple{
            Json::field("primary_american_engine", &R::primaryAmericanEngine),
            Json::field("european_reference_engine", &R::europeanReferenceEngine),
            Json::field("immediate_intrinsic", &R::immediateIntrinsic),
            Json::field("european_reference_value", &R::europeanReferenceValue),
            Json::field("european_signed_carry", &R::europeanSignedCarry),
            Json::field("american_value", &R::americanValue),
            Json::field("early_exercise_premium", &R::earlyExercisePremium),
            Json::field("reconstructed_american_value", &R::reconstructedAmericanValue),
            Json::field("american_extrinsic", &R::americanExtrinsic),
            Json::field("early_exercise_optimal_now", &R::earlyExerciseOptimalNow),
            Json::field("carry_differential_per_year", &R::carryDifferentialPerYear),
            Json::field("hull_regime_classification", &R::hullRegimeClassification),
            Json::field("pv_cash_dividends", &R::pvCashDividends),
            Json::field("hull_escrowed_european_reference", &R::hullEscrowedEuropeanReference),
            Json::field("blacks_approximation_call_reference",
                        &R::blacksApproximationCallReference),
            Json::field("critical_exercise_boundary", &R::criticalExerciseBoundary),
            Json::field("explanation", &R::explanation)};
    }
};
