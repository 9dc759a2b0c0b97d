/*
 * Plain value types that hold study results computed elsewhere; nothing here calculates or
 * validates. Each struct lists its JSON keys beside pointers to its members in jsonFields(), which
 * gives a codec one table to walk, and nested structs are reached through their own tables.
 * Optionals mark figures that may be missing, as distinct from zero. Types shown as list entries
 * also offer an id() built from their own data, which is unique only while that data is.
 */
#pragma once

#include "ComparativeValuation/ComparativeEngineModels.h"

#include <QList>
#include <QString>
#include <optional>

// The studies a valuation carries when asked (convergence ladders, sensitivity sweeps, the
// value surface), the cross-engine disagreements and the audit of the legacy bsm_v1 engine.
// Values in US dollars per share, days as calendar days (possibly fractional).

// One rung of the lattice ladder. The Cauchy deltas are the absolute changes from the previous
// rung; the first rung has none.
struct CrrConvergenceRowDTO
{
    // Lattice size of this rung, which also serves as its id.
    int steps = 0;
    double rawCrrValue = 0;
    double controlVariateValue = 0;
    double richardsonValue = 0;
    // The option's delta, a Greek like gamma and theta below; changes between rungs are in the
    // cauchy fields.
    double delta = 0;
    // Optional, so a rung without this Greek stays distinct from one where it is zero.
    std::optional<double> gamma;
    std::optional<double> thetaPerDay;
    // If the previous rung gave 6.10 and this one gives 6.07, the change is stored as 0.03,
    // without its sign. Zero would mean that the rungs agree, which is why the first rung stays
    // empty.
    std::optional<double> cauchyDeltaRaw;
    std::optional<double> cauchyDeltaCv;

    // Two rungs with the same step count would share an id.
    int id() const { return steps; }

    // Memberwise and exact: doubles must match fully, with no tolerance, and two empty optionals
    // are equal. A NaN in any field makes a row unequal even to itself. The other structs here
    // compare the same way.
    friend bool operator==(const CrrConvergenceRowDTO&, const CrrConvergenceRowDTO&) = default;
    // The strings are the JSON names and are independent of the members, so a member can be
    // renamed freely, while changing a string changes the format and breaks the reading of text
    // already saved. A new member needs an entry here, or it takes part in equality but not in the
    // JSON.
    static constexpr auto jsonFields()
    {
        using R = CrrConvergenceRowDTO;
        return std::tuple{Json::field("steps", &R::steps),
                          Json::field("raw_crr_value", &R::rawCrrValue),
                          Json::field("control_variate_value", &R::controlVariateValue),
                          Json::field("richardson_value", &R::richardsonValue),
                          Json::field("delta", &R::delta),
                          Json::field("gamma", &R::gamma),
                          Json::field("theta_per_day", &R::thetaPerDay),
                          Json::field("cauchy_delta_raw", &R::cauchyDeltaRaw),
                          Json::field("cauchy_delta_cv", &R::cauchyDeltaCv)};
    }
};

// One rung of the finite-difference ladder; unlike the lattice rung, gamma is required.
struct FdConvergenceRowDTO
{
    int timeSteps = 0;
    int spaceSteps = 0;
    double modelValue = 0;
    double delta = 0;
    double gamma = 0;
    // Empty when there is no earlier rung to compare with; a 0 there would read as perfect
    // convergence.
    std::optional<double> cauchyDelta;

    // Uses the time steps alone, so rungs that differ only in spaceSteps get the same id.
    int id() const { return timeSteps; }

    friend bool operator==(const FdConvergenceRowDTO&, const FdConvergenceRowDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = FdConvergenceRowDTO;
        return std::tuple{Json::field("time_steps", &R::timeSteps),
                          Json::field("space_steps", &R::spaceSteps),
                          Json::field("model_value", &R::modelValue),
                          Json::field("delta", &R::delta),
                          Json::field("gamma", &R::gamma),
                          Json::field("cauchy_delta", &R::cauchyDelta)};
    }
};

// Holds the two ladders side by side. Their lengths are independent, and a rung in one need not
// have a partner in the other.
struct ConvergenceStudyDTO
{
    // List order carries meaning: each Cauchy delta refers to the rung before it, so sorting or
    // filtering a ladder would leave those figures describing the wrong neighbour.
    QList<CrrConvergenceRowDTO> crrLadder;
    QList<FdConvergenceRowDTO> fdLadder;
    // This and the residual below are optional, so a study can carry its ladders without either
    // summary figure.
    std::optional<double> crrEstimatedOrder;
    std::optional<double> fdVsCrrMaxResidual;
    QString summary;

    friend bool operator==(const ConvergenceStudyDTO&, const ConvergenceStudyDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ConvergenceStudyDTO;
        return std::tuple{Json::field("crr_ladder", &R::crrLadder),
                          Json::field("fd_ladder", &R::fdLadder),
                          Json::field("crr_estimated_order", &R::crrEstimatedOrder),
                          Json::field("fd_vs_crr_max_residual", &R::fdVsCrrMaxResidual),
                          Json::field("summary", &R::summary)};
    }
};

// One point of a sweep. The finite-difference value is present only at the sweep's
// cross-check knots.
struct SensitivityPointDTO
{
    // Measured in the unit of the series that owns the point; the point alone can't say whether 30
    // is a price or a number of days.
    double xValue = 0;
    double intrinsicValue = 0;
    // Each engine's value can be missing on its own, so a curve drawn from these points must allow
    // for gaps. Only the x and intrinsic values are there for every point.
    std::optional<double> bsmEuropeanV2Value;
    std::optional<double> crrAmericanV1Value;
    std::optional<double> crrAmericanV1CvValue;
    std::optional<double> americanFdV1Value;
    std::optional<double> earlyExercisePremium;
    // Greeks are kept for the European engine and the lattice; the finite-difference engine
    // contributes a value only.
    std::optional<GreeksSnapshotDTO> bsmEuropeanV2Greeks;
    std::optional<GreeksSnapshotDTO> crrAmericanV1Greeks;

    // A floating-point id matches only on exact equality, so it should be taken from the stored
    // point and not recomputed.
    double id() const { return xValue; }

    friend bool operator==(const SensitivityPointDTO&, const SensitivityPointDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = SensitivityPointDTO;
        return std::tuple{Json::field("x_value", &R::xValue),
                          Json::field("intrinsic_value", &R::intrinsicValue),
                          Json::field("bsm_european_v2_value", &R::bsmEuropeanV2Value),
                          Json::field("crr_american_v1_value", &R::crrAmericanV1Value),
                          Json::field("crr_american_v1_cv_value", &R::crrAmericanV1CvValue),
                          Json::field("american_fd_v1_value", &R::americanFdV1Value),
                          Json::field("early_exercise_premium", &R::earlyExercisePremium),
                          Json::field("bsm_european_v2_greeks", &R::bsmEuropeanV2Greeks),
                          Json::field("crr_american_v1_greeks", &R::crrAmericanV1Greeks)};
    }
};

// Every engine's values as one input ("underlying_price", "volatility", "risk_free_rate",
// "days_to_expiration") moves while the others stay at the request's values.
struct SensitivityAxisSeriesDTO
{
    // The fixed key that tells the series apart, and its id, so a set of sweeps should hold each
    // axis once.
    QString axis;
    QString label;
    QString unit;
    // On the same scale as the points' xValue. Nothing here requires a point to lie exactly at it,
    // so code looking for the current point can't rely on an exact match.
    double currentX = 0;
    std::optional<int> fdSweepMesh;
    QList<SensitivityPointDTO> points;

    // Returns a reference into this object, so it must not outlive the series.
    const QString& id() const { return axis; }

    friend bool operator==(const SensitivityAxisSeriesDTO&,
                           const SensitivityAxisSeriesDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = SensitivityAxisSeriesDTO;
        return std::tuple{Json::field("axis", &R::axis),
                          Json::field("label", &R::label),
                          Json::field("unit", &R::unit),
                          Json::field("current_x", &R::currentX),
                          Json::field("fd_sweep_mesh", &R::fdSweepMesh),
                          Json::field("points", &R::points)};
    }
};

// Wraps the list in an object, so the JSON reads {"axes": [...]}. A present object with an empty
// list is not the same as no sweeps: the screen's placeholder depends on the object being absent.
struct SensitivitySweepsDTO
{
    QList<SensitivityAxisSeriesDTO> axes;

    friend bool operator==(const SensitivitySweepsDTO&, const SensitivitySweepsDTO&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("axes", &SensitivitySweepsDTO::axes)};
    }
};

// Values over spot (columns) and days to expiration (rows): row i of each grid belongs to
// daysToExpiration[i], its value j to underlyingPrices[j]. Shapes are not checked on decode.
struct ComparativeSurfaceDTO
{
    // Both axes should ascend: the boundary overlay is drawn only when the first entry of each is
    // below its last.
    QList<double> underlyingPrices;
    QList<double> daysToExpiration;
    // With 3 expirations and 4 prices each grid has 3 rows of 4 values, and
    // europeanValueGrid[2][1] belongs to daysToExpiration[2] and underlyingPrices[1]. The four
    // grids share this layout, so one row and column pair addresses the same market point in each
    // of them.
    QList<QList<double>> europeanValueGrid;
    QList<QList<double>> americanCrrValueGrid;
    QList<QList<double>> earlyExercisePremiumGrid;
    QList<QList<double>> intrinsicGrid;
    // Independent of the grid rows: each point carries its own days to expiration, and one without
    // a critical spot is left out of the drawn curve.
    QList<BoundaryPointDTO> exerciseBoundaryCurve;
    // Kept in display order, since the engine note joins the names as they come.
    QList<QString> surfaceEngines;
    int crrSurfaceSteps = 0;
    double currentUnderlying = 0;
    double currentDaysToExpiration = 0;

    friend bool operator==(const ComparativeSurfaceDTO&, const ComparativeSurfaceDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativeSurfaceDTO;
        return std::tuple{Json::field("underlying_prices", &R::underlyingPrices),
                          Json::field("days_to_expiration", &R::daysToExpiration),
                          Json::field("european_value_grid", &R::europeanValueGrid),
                          Json::field("american_crr_value_grid", &R::americanCrrValueGrid),
                          Json::field("early_exercise_premium_grid", &R::earlyExercisePremiumGrid),
                          Json::field("intrinsic_grid", &R::intrinsicGrid),
                          Json::field("exercise_boundary_curve", &R::exerciseBoundaryCurve),
                          Json::field("surface_engines", &R::surfaceEngines),
                          Json::field("crr_surface_steps", &R::crrSurfaceSteps),
                          Json::field("current_underlying", &R::currentUnderlying),
                          Json::field("current_days_to_expiration", &R::currentDaysToExpiration)};
    }
};

// One finding where engines, methods or assumptions disagree; severity "info", "warning" or
// "critical".
struct DisagreementDiagnosticDTO
{
    QString category;
    // Stays in lower case, because the tone lookup matches it exactly.
    QString severity;
    QString title;
    QString detail;
    // Empty for a finding that has no single number to report.
    std::optional<double> measuredSpread;

    // Category "model" and title "Spread" give "model-Spread". Findings that share both get the
    // same id even if their details differ. The string is built on each call, hence the return by
    // value.
    QString id() const { return category + u'-' + title; }

    friend bool operator==(const DisagreementDiagnosticDTO&,
                           const DisagreementDiagnosticDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = DisagreementDiagnosticDTO;
        return std::tuple{Json::field("category", &R::category),
                          Json::field("severity", &R::severity), Json::field("title", &R::title),
                          Json::field("detail", &R::detail),
                          Json::field("measured_spread", &R::measuredSpread)};
    }
};

// The legacy bsm_v1 engine floors its price at the larger of the European value and the
// intrinsic value while it returns unfloored European Greeks.
struct HistoricalBsmV1AuditDTO
{
    QString engineId;
    QString status;
    std::optional<QString> incompatibilityReason;
    // Optional like the two values below, so an audit can be carried without prices, with the
    // status and reason to explain it.
    std::optional<double> historicalModelValue;
    std::optional<double> rawEuropeanValue;
    std::optional<double> immediateIntrinsic;
    // With a European value of 16.9824 and an intrinsic value of 20, the floor lifts the price to
    // 20: this is true and the distortion below is +3.0176. Where the European value is the
    // larger, the floor changes nothing.
    bool floorClamped = false;
    std::optional<double> priceDistortionVsEuropean;
    std::optional<double> shortfallVsAmerican;
    bool greekTaylorInconsistency = false;
    // Slopes of the European value. While the floor holds, the price follows the intrinsic value
    // instead, so these do not predict how historicalModelValue moves.
    std::optional<GreeksSnapshotDTO> unflooredGreeks;
    QString explanation;

    friend bool operator==(const HistoricalBsmV1AuditDTO&,
                           const HistoricalBsmV1AuditDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = HistoricalBsmV1AuditDTO;
        return std::tuple{
            Json::field("engine_id", &R::engineId),
            Json::field("status", &R::status),
            Json::field("incompatibility_reason", &R::incompatibilityReason),
            Json::field("historical_model_value", &R::historicalModelValue),
            Json::field("raw_european_value", &R::rawEuropeanValue),
            Json::field("immediate_intrinsic", &R::immediateIntrinsic),
            Json::field("floor_clamped", &R::floorClamped),
            Json::field("price_distortion_vs_european", &R::priceDistortionVsEuropean),
            Json::field("shortfall_vs_american", &R::shortfallVsAmerican),
            Json::field("greek_taylor_inconsistency", &R::greekTaylorInconsistency),
            Json::field("unfloored_greeks", &R::unflooredGreeks),
            Json::field("explanation", &R::explanation)};
    }
};
