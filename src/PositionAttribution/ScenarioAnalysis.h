/*
 * Defines the value records that carry a scenario request in and its results out. The report nests
 * the smaller records: curve points in four flat lists, matrix cells in a list of rows, and named
 * stresses with their own breakdowns. Each record pairs its members with JSON keys in a static
 * jsonFields() tuple and compares memberwise. Nothing here computes or validates a number, so
 * relations between fields are rules for the code that fills them.
 */
#pragma once

#include "PositionAttribution/PositionEvolutionReport.h"

// Scenario analysis from one anchor checkpoint: the request carries the position, the anchor's
// market inputs and the four shocks as they stand (percent, volatility points, days, basis
// points); the service answers with one sensitivity curve per input, a spot-by-volatility matrix
// and named stresses. Every field of these records is required.

struct ScenarioAnalysisRequest
{
    QString schemaVersion = QStringLiteral("1.0");
    AttributionPricingEngine pricingEngine = AttributionPricingEngine::bsmEuropeanV2;
    // Listed in jsonFields() unconditionally, so the key belongs to the request whichever pricing
    // engine is selected.
    qint64 crrSteps = 0;
    PositionDefinition position;
    MarketObservationCheckpoint anchorCheckpoint;
    // The four shocks keep the units they are quoted in, so a 5 percent spot move is 5, not 0.05,
    // and a 25 basis point rate move is 25, not 0.0025. Code that prices with them has to convert
    // first.
    double spotShockPct = 0;
    double volShiftPts = 0;
    double elapsedDays = 0;
    double rateShiftBps = 0;

    // Compares every member, the doubles exactly, so two requests that differ only by rounding are
    // unequal.
    friend bool operator==(const ScenarioAnalysisRequest&,
                           const ScenarioAnalysisRequest&) = default;
    static constexpr auto jsonFields()
    {
        using R = ScenarioAnalysisRequest;
        // Each entry ties a JSON key to a member pointer, so renaming a member leaves the key
        // alone, while editing a string changes the format. A new member still compiles when it is
        // not listed here, but it then takes part in equality and not in this tuple.
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("pricing_engine", &R::pricingEngine),
                          Json::field("crr_steps", &R::crrSteps),
                          Json::field("position", &R::position),
                          Json::field("anchor_checkpoint", &R::anchorCheckpoint),
                          Json::field("spot_shock_pct", &R::spotShockPct),
                          Json::field("vol_shift_pts", &R::volShiftPts),
                          Json::field("elapsed_days", &R::elapsedDays),
                          Json::field("rate_shift_bps", &R::rateShiftBps)};
    }
};

// One point of a sensitivity curve; parameterValue is in the curve input's own unit.
struct SensitivityPoint
{
    double parameterValue = 0;
    // Also serves as the point's identity through id(), so points within one curve need distinct
    // deltas to be told apart.
    double shockDelta = 0;
    double totalValueDollars = 0;
    double repricedPnlDollars = 0;
    // The P/L figures and the residual are stored, not derived from each other. Code that alters
    // one of them has to bring the others into line itself.
    double firstOrderPnlDollars = 0;
    double secondOrderPnlDollars = 0;
    double extendedTaylorPnlDollars = 0;
    double residualDollars = 0;

    // Identifies a point only within its own curve: a delta of 1 can occur in the spot curve and
    // in the rate curve with different units.
    double id() const { return shockDelta; }

    friend bool operator==(const SensitivityPoint&, const SensitivityPoint&) = default;
    static constexpr auto jsonFields()
    {
        using R = SensitivityPoint;
        return std::tuple{Json::field("parameter_value", &R::parameterValue),
                          Json::field("shock_delta", &R::shockDelta),
                          Json::field("total_value_dollars", &R::totalValueDollars),
                          Json::field("repriced_pnl_dollars", &R::repricedPnlDollars),
                          Json::field("first_order_pnl_dollars", &R::firstOrderPnlDollars),
                          Json::field("second_order_pnl_dollars", &R::secondOrderPnlDollars),
                          Json::field("extended_taylor_pnl_dollars", &R::extendedTaylorPnlDollars),
                          Json::field("residual_dollars", &R::residualDollars)};
    }
};

// One cell of the spot-by-volatility matrix.
struct ScenarioCell
{
    // The cell repeats its own coordinates although its place in the matrix implies them. The spot
    // price and volatility shift must therefore agree with the report's grid axes at the same
    // column and row.
    double spotPrice = 0;
    double spotShockPct = 0;
    double volatilityShiftPts = 0;
    double modeledValueDollars = 0;
    double modeledPnlDollars = 0;
    double secondOrderApproxPnlDollars = 0;
    double residualDollars = 0;

    friend bool operator==(const ScenarioCell&, const ScenarioCell&) = default;
    static constexpr auto jsonFields()
    {
        using R = ScenarioCell;
        return std::tuple{
            Json::field("spot_price", &R::spotPrice),
            Json::field("spot_shock_pct", &R::spotShockPct),
            Json::field("volatility_shift_pts", &R::volatilityShiftPts),
            Json::field("modeled_value_dollars", &R::modeledValueDollars),
            Json::field("modeled_pnl_dollars", &R::modeledPnlDollars),
            Json::field("second_order_approx_pnl_dollars", &R::secondOrderApproxPnlDollars),
            Json::field("residual_dollars", &R::residualDollars)};
    }
};

// One named multi-factor stress, attributed like a step.
struct NamedStressOutcome
{
    QString scenarioId;
    QString label;
    QString description;
    double spotShockPct = 0;
    double volatilityShiftPts = 0;
    double elapsedDays = 0;
    double rateShiftBps = 0;
    AttributionBreakdown breakdown;
    QList<WaterfallComponent> waterfall;
    QList<ApproximationComparison> approximations;

    // Returns a reference into this record, valid only while the outcome lives and its scenarioId
    // is left alone. Copy the string to keep it longer.
    const QString& id() const { return scenarioId; }

    friend bool operator==(const NamedStressOutcome&, const NamedStressOutcome&) = default;
    static constexpr auto jsonFields()
    {
        using R = NamedStressOutcome;
        // The volatility key here is volatility_shift_pts, while the request spells it
        // vol_shift_pts. The two sets of shock keys are therefore not interchangeable, even though
        // the quantities match.
        return std::tuple{Json::field("scenario_id", &R::scenarioId),
                          Json::field("label", &R::label),
                          Json::field("description", &R::description),
                          Json::field("spot_shock_pct", &R::spotShockPct),
                          Json::field("volatility_shift_pts", &R::volatilityShiftPts),
                          Json::field("elapsed_days", &R::elapsedDays),
                          Json::field("rate_shift_bps", &R::rateShiftBps),
                          Json::field("breakdown", &R::breakdown),
                          Json::field("waterfall", &R::waterfall),
                          Json::field("approximations", &R::approximations)};
    }
};

// The complete answer to one request. It repeats the engine and position next to the anchor's
// time, price and value, so the figures can be read without the request at hand.
struct ScenarioAnalysisReport
{
    // Starts empty, unlike the request's version, which defaults to 1.0, so whoever builds the
    // report has to set it.
    QString schemaVersion;
    QString kernelVersion;
    AttributionPricingEngine pricingEngine = AttributionPricingEngine::bsmEuropeanV2;
    PositionDefinition position;
    // A default QDateTime is invalid, so a report that was never filled can be told apart here,
    // whereas its zero prices look like ordinary numbers.
    QDateTime anchorTimestamp;
    double anchorUnderlyingPrice = 0;
    double anchorValueDollars = 0;
    QList<SensitivityPoint> spotCurve;
    QList<SensitivityPoint> volatilityCurve;
    QList<SensitivityPoint> timeDecayCurve;
    QList<SensitivityPoint> rateCurve;
    // The two grids are the axes of spotVolMatrix. With three prices and two shifts the matrix has
    // two rows of three cells, and spotVolMatrix[1][2] pairs volShiftGridPts[1] with
    // spotGridPrices[2]. Reordering or trimming an axis means doing the same to the matrix.
    QList<double> spotGridPrices;
    QList<double> volShiftGridPts;
    // Row i belongs to volShiftGridPts[i]; its cells follow the columns of spotGridPrices.
    QList<QList<ScenarioCell>> spotVolMatrix;
    QList<NamedStressOutcome> namedScenarios;
    QStringList warnings;
    QStringList disclosures;

    // List comparison is by position, so reports holding the same points or scenarios in another
    // order are unequal.
    friend bool operator==(const ScenarioAnalysisReport&, const ScenarioAnalysisReport&) = default;
    static constexpr auto jsonFields()
    {
        using R = ScenarioAnalysisReport;
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("kernel_version", &R::kernelVersion),
                          Json::field("pricing_engine", &R::pricingEngine),
                          Json::field("position", &R::position),
                          Json::field("anchor_timestamp", &R::anchorTimestamp),
                          Json::field("anchor_underlying_price", &R::anchorUnderlyingPrice),
                          Json::field("anchor_value_dollars", &R::anchorValueDollars),
                          Json::field("spot_curve", &R::spotCurve),
                          Json::field("volatility_curve", &R::volatilityCurve),
                          Json::field("time_decay_curve", &R::timeDecayCurve),
                          Json::field("rate_curve", &R::rateCurve),
                          Json::field("spot_grid_prices", &R::spotGridPrices),
                          Json::field("vol_shift_grid_pts", &R::volShiftGridPts),
                          Json::field("spot_vol_matrix", &R::spotVolMatrix),
                          Json::field("named_scenarios", &R::namedScenarios),
                          Json::field("warnings", &R::warnings),
                          Json::field("disclosures", &R::disclosures)};
    }
};
