/*
 * Defines plain value types for one evolution report and the JSON keys of their members.
 * PositionEvolutionReport is the root: it holds the history points with their leg valuations, the
 * steps with their leg attributions, and the totals over the path, while AttributionBreakdown and
 * WaterfallComponent recur at step, leg and path level. In each struct, jsonFields pairs the keys
 * with the members and a defaulted operator== compares them. Related amounts arrive as separate
 * fields, and nothing here recomputes or cross-checks them. Optional members keep "not given"
 * apart from zero.
 */
#pragma once

#include "PositionAttribution/PositionEvolutionRequest.h"

// The research service's evolution report: the position's value at every checkpoint, the P&L
// attribution between consecutive checkpoints and over the whole path, approximations against
// full repricing, per-leg and path-dependence views, the observed performance and its bridge
// from the modeled P&L, and the checkpoints whose historical inputs were missing. The console
// never computes one; it shows, compares and writes back what it receives. Fields ending in
// Pct hold percentages (12.5 means 12.5 %), Bps basis points; money is in dollars.

enum class AttributionStatus
{
    // Also the report's initial value, so a default-constructed report already reads as complete.
    complete,
    // The report's missingHistoricalInputs list names the checkpoints concerned, and its
    // cumulative breakdown, waterfall and modeled P&L are optional, so test them before reading.
    unavailableMissingHistoricalInputs
};

// Fixes the JSON word for each status. The words are written out, not derived from the
// enumerators, so a new status needs its own row. The specialization has to be declared before
// anything uses EnumText for this type, which is why it stands ahead of the report.
template <> struct Json::EnumText<AttributionStatus>
{
    static constexpr std::pair<AttributionStatus, const char*> values[] = {
        {AttributionStatus::complete, "complete"},
        {AttributionStatus::unavailableMissingHistoricalInputs,
         "unavailable_missing_historical_inputs"}};
};

// The split of the standard breakdown's residual into higher-order and dividend terms.
struct HigherOrderBreakdown
{
    double vannaDollars = 0;
    double vommaDollars = 0;
    double charmDollars = 0;
    // Dividend effects appear here because AttributionBreakdown has no dividend amount of its own
    // beside its Greeks.
    double dividendYieldDollars = 0;
    // What the terms above leave over. A residual of 10 with terms of 4, 3, 1 and 0.5 leaves 1.5
    // here; the type doesn't enforce that sum.
    double unexplainedHigherOrderDollars = 0;

    // Doubles are compared exactly, without a tolerance, and a NaN makes an object unequal even to
    // itself. Since the outer structs compare their members the same way, one NaN deep inside
    // makes two otherwise equal reports differ.
    friend bool operator==(const HigherOrderBreakdown&, const HigherOrderBreakdown&) = default;
    // Ties each JSON key to a pointer to member, so the list needs no object. A member left out
    // here would still count in operator== but would have no key.
    static constexpr auto jsonFields()
    {
        using R = HigherOrderBreakdown;
        return std::tuple{
            Json::field("vanna_dollars", &R::vannaDollars),
            Json::field("vomma_dollars", &R::vommaDollars),
            Json::field("charm_dollars", &R::charmDollars),
            Json::field("dividend_yield_dollars", &R::dividendYieldDollars),
            Json::field("unexplained_higher_order_dollars", &R::unexplainedHigherOrderDollars)};
    }
};

// The P&L of an interval split by Greek.
struct AttributionBreakdown
{
    double deltaDollars = 0;
    double gammaDollars = 0;
    double vegaDollars = 0;
    double thetaDollars = 0;
    double rhoDollars = 0;
    // The part the five Greek amounts don't cover. higherOrderBreakdown splits this same amount,
    // so adding both to the Greeks would count it twice.
    double residualDollars = 0;
    // The whole that the parts above split: 50 delta, 8 gamma, -12 vega, -6 theta, 0.5 rho and a
    // residual of 1.5 belong to a total of 42. It is received, not summed here, so a changed part
    // doesn't update it.
    double totalModeledPnlDollars = 0;
    // A nested JSON object. It isn't optional, so an object built in code holds zeros here, which
    // can't be told from a split that really is zero.
    HigherOrderBreakdown higherOrderBreakdown;

    friend bool operator==(const AttributionBreakdown&, const AttributionBreakdown&) = default;
    static constexpr auto jsonFields()
    {
        using R = AttributionBreakdown;
        return std::tuple{Json::field("delta_dollars", &R::deltaDollars),
                          Json::field("gamma_dollars", &R::gammaDollars),
                          Json::field("vega_dollars", &R::vegaDollars),
                          Json::field("theta_dollars", &R::thetaDollars),
                          Json::field("rho_dollars", &R::rhoDollars),
                          Json::field("residual_dollars", &R::residualDollars),
                          Json::field("total_modeled_pnl_dollars", &R::totalModeledPnlDollars),
                          Json::field("higher_order_breakdown", &R::higherOrderBreakdown)};
    }
};

// One floating bar of a waterfall, from the running total before it to the one after it.
struct WaterfallComponent
{
    QString key; // the factor; "residual" draws in the residual colour
    QString label;
    // Signed: its sign picks the gain or loss colour, except for the residual.
    double dollars = 0;
    // Running totals in dollars: a first factor of +50 runs from 0 to 50, and a following one of
    // -12 from 50 to 38. The chart copies both ends, so an edited amount doesn't move its bar or
    // the bars after it.
    double startCumulativeDollars = 0;
    double endCumulativeDollars = 0;
    // When absent, the chart's share text is empty instead of showing 0 %.
    std::optional<double> pctOfInitialAbsValue; // already in percent

    // Returns a reference to the key, so it must not outlive the component; the same holds for the
    // other id() functions that return a string.
    const QString& id() const { return key; }

    friend bool operator==(const WaterfallComponent&, const WaterfallComponent&) = default;
    static constexpr auto jsonFields()
    {
        using R = WaterfallComponent;
        return std::tuple{Json::field("key", &R::key),
                          Json::field("label", &R::label),
                          Json::field("dollars", &R::dollars),
                          Json::field("start_cumulative_dollars", &R::startCumulativeDollars),
                          Json::field("end_cumulative_dollars", &R::endCumulativeDollars),
                          Json::field("pct_of_initial_abs_value", &R::pctOfInitialAbsValue)};
    }
};

// One approximation method against full deterministic repricing.
struct ApproximationComparison
{
    // The chart helper has short names for five methods and shows any other id unchanged.
    QString method; // "first_order_linear", ..., "full_repricing"
    QString label;
    double estimatedPnlDollars = 0;
    // Signed. The display marks it from one cent upwards in either direction, so -0.02 is marked
    // and 0.005 is not.
    double errorVsRepricingDollars = 0;
    // Received beside the signed error, not derived from it; code that changes one has to change
    // the other.
    double absErrorDollars = 0;

    const QString& id() const { return method; }

    friend bool operator==(const ApproximationComparison&,
                           const ApproximationComparison&) = default;
    static constexpr auto jsonFields()
    {
        using R = ApproximationComparison;
        return std::tuple{Json::field("method", &R::method), Json::field("label", &R::label),
                          Json::field("estimated_pnl_dollars", &R::estimatedPnlDollars),
                          Json::field("error_vs_repricing_dollars", &R::errorVsRepricingDollars),
                          Json::field("abs_error_dollars", &R::absErrorDollars)};
    }
};

// The attribution of one leg over one step or over the whole path.
struct LegStepAttribution
{
    // Links this entry to the same leg in the other lists, such as a checkpoint's legValuations,
    // so match on it rather than on list position or label.
    QString legId;
    QString label;
    QString instrumentType;
    double startValueDollars = 0;
    double endValueDollars = 0;
    // The same split as for a whole step, limited to this leg.
    AttributionBreakdown breakdown;
    // The running totals are this leg's own, so its bars can't be continued from another leg's.
    QList<WaterfallComponent> waterfall;
    QStringList warnings;

    const QString& id() const { return legId; }

    friend bool operator==(const LegStepAttribution&, const LegStepAttribution&) = default;
    static constexpr auto jsonFields()
    {
        using R = LegStepAttribution;
        return std::tuple{Json::field("leg_id", &R::legId),
                          Json::field("label", &R::label),
                          Json::field("instrument_type", &R::instrumentType),
                          Json::field("start_value_dollars", &R::startValueDollars),
                          Json::field("end_value_dollars", &R::endValueDollars),
                          Json::field("breakdown", &R::breakdown),
                          Json::field("waterfall", &R::waterfall),
                          Json::field("warnings", &R::warnings)};
    }
};

// One leg at one checkpoint.
struct LegValuationPoint
{
    QString legId;
    QString label;
    QString instrumentType;
    double signedScale = 0; // its sign is the leg's direction
    // Empty and 0 mean different things: 0 is a leg at its expiration, empty is a leg with no time
    // given.
    std::optional<double> timeToExpirationYears;
    double unitValue = 0;
    double positionValueDollars = 0;
    // Greeks for one unit of the instrument. Each is optional by itself, so the presence of one
    // says nothing about the others.
    std::optional<double> deltaPerUnit;
    std::optional<double> gammaPerUnit;
    std::optional<double> thetaPerDayPerUnit;
    // Per volatility point, not per 1.00 of volatility: at 0.12, a move from 20 % to 22 % is worth
    // about 0.24 per unit. The rho below uses a rate point in the same way.
    std::optional<double> vegaPerVolPointPerUnit;
    std::optional<double> rhoPerRatePointPerUnit;
    // From here to rho, the figures are for the leg as held and not for one unit. They come
    // ready-made from the service, so don't scale them again.
    std::optional<double> positionDelta;
    std::optional<double> positionGamma;
    std::optional<double> positionThetaPerDay;
    std::optional<double> positionVegaPerVolPt;
    std::optional<double> positionRhoPerRatePt;
    // With the extrinsic value this divides the unit value: 6.20 with 5.00 intrinsic leaves 1.20
    // extrinsic. A European option can be worth less than its intrinsic value, so the extrinsic
    // part may be negative.
    double intrinsicValuePerUnit = 0;
    double extrinsicValuePerUnit = 0;
    QStringList warnings;

    const QString& id() const { return legId; }

    friend bool operator==(const LegValuationPoint&, const LegValuationPoint&) = default;
    static constexpr auto jsonFields()
    {
        using R = LegValuationPoint;
        return std::tuple{Json::field("leg_id", &R::legId),
                          Json::field("label", &R::label),
                          Json::field("instrument_type", &R::instrumentType),
                          Json::field("signed_scale", &R::signedScale),
                          Json::field("time_to_expiration_years", &R::timeToExpirationYears),
                          Json::field("unit_value", &R::unitValue),
                          Json::field("position_value_dollars", &R::positionValueDollars),
                          Json::field("delta_per_unit", &R::deltaPerUnit),
                          Json::field("gamma_per_unit", &R::gammaPerUnit),
                          Json::field("theta_per_day_per_unit", &R::thetaPerDayPerUnit),
                          Json::field("vega_per_vol_point_per_unit", &R::vegaPerVolPointPerUnit),
                          Json::field("rho_per_rate_point_per_unit", &R::rhoPerRatePointPerUnit),
                          Json::field("position_delta", &R::positionDelta),
                          Json::field("position_gamma", &R::positionGamma),
                          Json::field("position_theta_per_day", &R::positionThetaPerDay),
                          Json::field("position_vega_per_vol_pt", &R::positionVegaPerVolPt),
                          Json::field("position_rho_per_rate_pt", &R::positionRhoPerRatePt),
                          Json::field("intrinsic_value_per_unit", &R::intrinsicValuePerUnit),
                          Json::field("extrinsic_value_per_unit", &R::extrinsicValuePerUnit),
                          Json::field("warnings", &R::warnings)};
    }
};

// The position at one checkpoint. Volatility, rate and yield are in percent here.
struct ValuationHistoryPoint
{
    // The history charts build their point ids from this and a suffix, so it has to be unique
    // within a report.
    QString checkpointId;
    // Serves as the horizontal category in the history charts, so checkpoints with equal labels
    // fall into the same category.
    QString label;
    // QDateTime compares moments, so the same instant written with two UTC offsets counts as
    // equal.
    QDateTime timestamp;
    std::optional<double> underlyingPrice;
    std::optional<double> representativeVolatilityPct;
    std::optional<double> riskFreeRatePct;
    std::optional<double> dividendYieldPct;
    std::optional<QString> volatilityOrigin; // "inferred_mendro" for a Mendro volatility
    // The header badge needs this together with the "inferred_mendro" origin and a model and
    // method it recognises; evidence alone shows nothing.
    std::optional<ForecastEvidence> mendroEvidence;
    // This and the two observed values feed the value chart. Each may be absent by itself, and an
    // absent one leaves a gap in its own line only.
    std::optional<double> modeledValueDollars;
    std::optional<double> observedMidpointValueDollars;
    std::optional<double> observedNaturalValueDollars;
    std::optional<QString> observedQuoteSource;
    // Three states: delayed, not delayed, unknown. Testing the optional itself only asks whether
    // the flag was given, so a quote marked not delayed would pass; read the value as well.
    std::optional<bool> observedQuoteDelayed;
    // Net figures for the position. The Greek chart draws delta, vega and theta from them, each
    // only where present.
    std::optional<double> netDelta;
    std::optional<double> netGamma;
    std::optional<double> netThetaPerDay;
    std::optional<double> netVegaPerVolPt;
    std::optional<double> netRhoPerRatePt;
    // The legs behind the net figures, valued at this checkpoint.
    QList<LegValuationPoint> legValuations;

    const QString& id() const { return checkpointId; }

    friend bool operator==(const ValuationHistoryPoint&, const ValuationHistoryPoint&) = default;
    static constexpr auto jsonFields()
    {
        using R = ValuationHistoryPoint;
        return std::tuple{
            Json::field("checkpoint_id", &R::checkpointId),
            Json::field("label", &R::label),
            Json::field("timestamp", &R::timestamp),
            Json::field("underlying_price", &R::underlyingPrice),
            Json::field("representative_volatility_pct", &R::representativeVolatilityPct),
            Json::field("risk_free_rate_pct", &R::riskFreeRatePct),
            Json::field("dividend_yield_pct", &R::dividendYieldPct),
            Json::field("volatility_origin", &R::volatilityOrigin),
            Json::field("mendro_evidence", &R::mendroEvidence),
            Json::field("modeled_value_dollars", &R::modeledValueDollars),
            Json::field("observed_midpoint_value_dollars", &R::observedMidpointValueDollars),
            Json::field("observed_natural_value_dollars", &R::observedNaturalValueDollars),
            Json::field("observed_quote_source", &R::observedQuoteSource),
            Json::field("observed_quote_delayed", &R::observedQuoteDelayed),
            Json::field("net_delta", &R::netDelta),
            Json::field("net_gamma", &R::netGamma),
            Json::field("net_theta_per_day", &R::netThetaPerDay),
            Json::field("net_vega_per_vol_pt", &R::netVegaPerVolPt),
            Json::field("net_rho_per_rate_pt", &R::netRhoPerRatePt),
            Json::field("leg_valuations", &R::legValuations)};
    }
};

// The attribution between two consecutive checkpoints.
struct EvolutionStep
{
    // The initial 0 is therefore no valid step number; a step built in code needs its index set
    // before it can be selected.
    qint64 stepIndex = 0; // positive; 0 is the whole path in the view model's selection
    // Both ids refer to points in the report's valuationHistory. As steps join neighbouring
    // checkpoints, the end of one is the start of the next.
    QString startCheckpointId;
    QString endCheckpointId;
    QDateTime startTimestamp;
    QDateTime endTimestamp;
    // Fractional: 36 hours are 1.5 days.
    double elapsedDays = 0;
    double underlyingChangeDollars = 0;
    // Basis points, whereas the history points hold rates in percent: a rise from 4.25 % to 4.50 %
    // is 25 here, not 0.25. The dividend yield change below follows the same rule.
    double rateChangeBps = 0;
    double dividendYieldChangeBps = 0;
    double startValueDollars = 0;
    double endValueDollars = 0;
    AttributionBreakdown breakdown;
    // Running totals for this step alone; the bars over the whole path are in the report's
    // cumulativeWaterfall.
    QList<WaterfallComponent> waterfall;
    QList<ApproximationComparison> approximations;
    QList<LegStepAttribution> legAttributions;
    QStringList warnings;

    // Returned by value, unlike the string ids.
    qint64 id() const { return stepIndex; }

    friend bool operator==(const EvolutionStep&, const EvolutionStep&) = default;
    static constexpr auto jsonFields()
    {
        using R = EvolutionStep;
        return std::tuple{Json::field("step_index", &R::stepIndex),
                          Json::field("start_checkpoint_id", &R::startCheckpointId),
                          Json::field("end_checkpoint_id", &R::endCheckpointId),
                          Json::field("start_timestamp", &R::startTimestamp),
                          Json::field("end_timestamp", &R::endTimestamp),
                          Json::field("elapsed_days", &R::elapsedDays),
                          Json::field("underlying_change_dollars", &R::underlyingChangeDollars),
                          Json::field("rate_change_bps", &R::rateChangeBps),
                          Json::field("dividend_yield_change_bps", &R::dividendYieldChangeBps),
                          Json::field("start_value_dollars", &R::startValueDollars),
                          Json::field("end_value_dollars", &R::endValueDollars),
                          Json::field("breakdown", &R::breakdown),
                          Json::field("waterfall", &R::waterfall),
                          Json::field("approximations", &R::approximations),
                          Json::field("leg_attributions", &R::legAttributions),
                          Json::field("warnings", &R::warnings)};
    }
};

// The pathwise attribution against one step taken directly from the first checkpoint to the
// last; the path effect is keyed by the breakdown's words ("delta_dollars", ...).
struct PathComparison
{
    // Uses only the first and last checkpoints, so it can differ from the report's cumulative
    // breakdown even though both span the same time.
    AttributionBreakdown directEndpointBreakdown;
    // A QMap iterates in key order, so "residual_dollars" comes before "theta_dollars"; a view
    // that wants the order of the Greeks has to look the keys up. value() returns 0 for a missing
    // key, so use contains() to tell a missing factor from no effect.
    QMap<QString, double> pathEffectByFactor;

    friend bool operator==(const PathComparison&, const PathComparison&) = default;
    static constexpr auto jsonFields()
    {
        using R = PathComparison;
        return std::tuple{Json::field("direct_endpoint_breakdown", &R::directEndpointBreakdown),
                          Json::field("path_effect_by_factor", &R::pathEffectByFactor)};
    }
};

// The performance measured on market quotes.
struct ObservedPerformance
{
    double entryGrossDollars = 0;
    double transactionFeesDollars = 0;
    double totalEntryOutlayDollars = 0;
    QString entrySource;
    // May be absent, unlike the terminal time, so a holding period can't be assumed to be
    // computable.
    std::optional<QDateTime> entryTimestamp;
    QDateTime terminalTimestamp;
    QString terminalQuoteSource;
    // A plain flag that starts as false, so an object built in code claims a real quote until this
    // is set.
    bool terminalQuoteIsMock = false;
    // Empty means the delay is unknown, which is not the same as a live quote.
    std::optional<bool> terminalQuoteDelayed;
    double terminalMidpointValueDollars = 0;
    double terminalNaturalValueDollars = 0;
    // The midpoint P&L comes gross and net, the natural one only net; compare net with net, or the
    // fees show up as a difference in price.
    double observedMidpointPnlGrossDollars = 0;
    double observedMidpointPnlNetDollars = 0;
    double observedNaturalPnlNetDollars = 0;
    // The step between the midpoint and natural net P&L: with 43 at the midpoint and a cost of 5,
    // the natural result is 38.
    double liquidationHalfSpreadCostDollars = 0;

    friend bool operator==(const ObservedPerformance&, const ObservedPerformance&) = default;
    static constexpr auto jsonFields()
    {
        using R = ObservedPerformance;
        return std::tuple{
            Json::field("entry_gross_dollars", &R::entryGrossDollars),
            Json::field("transaction_fees_dollars", &R::transactionFeesDollars),
            Json::field("total_entry_outlay_dollars", &R::totalEntryOutlayDollars),
            Json::field("entry_source", &R::entrySource),
            Json::field("entry_timestamp", &R::entryTimestamp),
            Json::field("terminal_timestamp", &R::terminalTimestamp),
            Json::field("terminal_quote_source", &R::terminalQuoteSource),
            Json::field("terminal_quote_is_mock", &R::terminalQuoteIsMock),
            Json::field("terminal_quote_delayed", &R::terminalQuoteDelayed),
            Json::field("terminal_midpoint_value_dollars", &R::terminalMidpointValueDollars),
            Json::field("terminal_natural_value_dollars", &R::terminalNaturalValueDollars),
            Json::field("observed_midpoint_pnl_gross_dollars", &R::observedMidpointPnlGrossDollars),
            Json::field("observed_midpoint_pnl_net_dollars", &R::observedMidpointPnlNetDollars),
            Json::field("observed_natural_pnl_net_dollars", &R::observedNaturalPnlNetDollars),
            Json::field("liquidation_half_spread_cost_dollars",
                        &R::liquidationHalfSpreadCostDollars)};
    }
};

// The walk from the modeled P&L to the observed natural P&L, in display order.
struct ModeledVsObservedBridge
{
    // A level, like the two observed P&L fields below; the other four are moves between levels.
    // Starting at 42, an entry edge of -3, a basis of +6 and fees that take 2 lead to 43 at the
    // midpoint, and a half-spread of 5 then leads to 38. This type doesn't fix the sign in which
    // fees and costs arrive.
    double modeledPnlDollars = 0;
    double entryModelVsFillEdgeDollars = 0;
    double terminalMarketVsModelBasisDollars = 0;
    double transactionFeesDollars = 0;
    // A subtotal within the walk, not another move; adding it to the amounts before it would count
    // them twice.
    double observedMidpointPnlNetDollars = 0;
    double liquidationHalfSpreadCostDollars = 0;
    // Where the walk ends. Like the fees, the midpoint P&L and the half-spread cost, it appears in
    // ObservedPerformance under the same key, and nothing here checks that the copies agree.
    double observedNaturalPnlNetDollars = 0;

    friend bool operator==(const ModeledVsObservedBridge&,
                           const ModeledVsObservedBridge&) = default;
    static constexpr auto jsonFields()
    {
        using R = ModeledVsObservedBridge;
        return std::tuple{
            Json::field("modeled_pnl_dollars", &R::modeledPnlDollars),
            Json::field("entry_model_vs_fill_edge_dollars", &R::entryModelVsFillEdgeDollars),
            Json::field("terminal_market_vs_model_basis_dollars",
                        &R::terminalMarketVsModelBasisDollars),
            Json::field("transaction_fees_dollars", &R::transactionFeesDollars),
            Json::field("observed_midpoint_pnl_net_dollars", &R::observedMidpointPnlNetDollars),
            Json::field("liquidation_half_spread_cost_dollars",
                        &R::liquidationHalfSpreadCostDollars),
            Json::field("observed_natural_pnl_net_dollars", &R::observedNaturalPnlNetDollars)};
    }
};

// A checkpoint whose historical inputs were missing.
struct MissingInputDisclosure
{
    // Matches a history point's checkpointId, which is how a view can place the gap on the time
    // line.
    QString checkpointId;
    QDateTime timestamp;
    // A list, since one checkpoint can lack several inputs at once; the reason below is a single
    // text for all of them.
    QStringList missingFields;
    QString reason;

    const QString& id() const { return checkpointId; }

    friend bool operator==(const MissingInputDisclosure&, const MissingInputDisclosure&) = default;
    static constexpr auto jsonFields()
    {
        using R = MissingInputDisclosure;
        return std::tuple{
            Json::field("checkpoint_id", &R::checkpointId), Json::field("timestamp", &R::timestamp),
            Json::field("missing_fields", &R::missingFields), Json::field("reason", &R::reason)};
    }
};

// The root of a reply. Path-wide results are optional or may be empty lists, so a reader has to
// handle a report that has a history but no totals.
struct PositionEvolutionReport
{
    QString schemaVersion;
    QString kernelVersion;
    QString adapterVersion;
    AttributionPricingEngine pricingEngine = AttributionPricingEngine::bsmEuropeanV2;
    // Check this before relying on the cumulative members, but still test each optional: the type
    // doesn't tie their presence to the status.
    AttributionStatus attributionStatus = AttributionStatus::complete;
    // The report carries its own position, so it can be read without the request that produced it.
    PositionDefinition position;
    // Order matters: the charts add points in list order, and the Mendro badge comes from the
    // first point that qualifies.
    QList<ValuationHistoryPoint> valuationHistory;
    // One step joins two neighbouring checkpoints, so four checkpoints give at most three steps.
    QList<EvolutionStep> steps;
    std::optional<AttributionBreakdown> cumulativeBreakdown;
    // Two kinds of nothing: an absent waterfall was not given, an empty one was given without
    // components.
    std::optional<QList<WaterfallComponent>> cumulativeWaterfall;
    QList<ApproximationComparison> cumulativeApproximations;
    std::optional<PathComparison> pathComparison;
    QList<LegStepAttribution> legCumulativeAttributions;
    // waterfallBars takes a plain double, so the caller has to decide what to do when this is
    // absent; passing 0 would draw a real-looking total.
    std::optional<double> modeledPnlDollars;
    std::optional<ObservedPerformance> observedPerformance;
    // Optional apart from observedPerformance, so the presence of one doesn't prove the other.
    std::optional<ModeledVsObservedBridge> modeledVsObservedBridge;
    QList<MissingInputDisclosure> missingHistoricalInputs;
    QStringList warnings;
    QStringList disclosures;

    // Covers the versions, warnings and disclosures as well as the numbers, so two reports with
    // the same figures but a different warning are unequal. List order counts too.
    friend bool operator==(const PositionEvolutionReport&,
                           const PositionEvolutionReport&) = default;
    static constexpr auto jsonFields()
    {
        using R = PositionEvolutionReport;
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("kernel_version", &R::kernelVersion),
                          Json::field("adapter_version", &R::adapterVersion),
                          Json::field("pricing_engine", &R::pricingEngine),
                          Json::field("attribution_status", &R::attributionStatus),
                          Json::field("position", &R::position),
                          Json::field("valuation_history", &R::valuationHistory),
                          Json::field("steps", &R::steps),
                          Json::field("cumulative_breakdown", &R::cumulativeBreakdown),
                          Json::field("cumulative_waterfall", &R::cumulativeWaterfall),
                          Json::field("cumulative_approximations", &R::cumulativeApproximations),
                          Json::field("path_comparison", &R::pathComparison),
                          Json::field("leg_cumulative_attributions", &R::legCumulativeAttributions),
                          Json::field("modeled_pnl_dollars", &R::modeledPnlDollars),
                          Json::field("observed_performance", &R::observedPerformance),
                          Json::field("modeled_vs_observed_bridge", &R::modeledVsObservedBridge),
                          Json::field("missing_historical_inputs", &R::missingHistoricalInputs),
                          Json::field("warnings", &R::warnings),
                          Json::field("disclosures", &R::disclosures)};
    }
};
