#pragma once

#include "PositionAttribution/AttributionDateCodec.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <variant>

// The request side of the position wire format: a position of option, equity and cash legs,
// the dated market observations whose every input carries where it came from, and the engine
// that values it. Records are plain values with value equality over every field (doubles by
// IEEE comparison, so a record holding NaN equals nothing); keys are matched exactly; absent
// optionals are left out when written.

// How the service values the legs; its wire text is its value.
enum class AttributionPricingEngine
{
    bsmEuropeanV2,
    crrAmericanV1,
    americanFdV1,
    bsmV1
};

template <> struct Json::EnumText<AttributionPricingEngine>
{
    static constexpr std::pair<AttributionPricingEngine, const char*> values[] = {
        {AttributionPricingEngine::bsmEuropeanV2, "bsm_european_v2"},
        {AttributionPricingEngine::crrAmericanV1, "crr_american_v1"},
        {AttributionPricingEngine::americanFdV1, "american_fd_v1"},
        {AttributionPricingEngine::bsmV1, "bsm_v1"}};
};

namespace AttributionPricingEngines {
// Every engine in case order (the engine picker's order).
QList<AttributionPricingEngine> allCases();
QString id(AttributionPricingEngine engine);
// The engine's name in the engine picker ("CRR American Lattice v1").
QString title(AttributionPricingEngine engine);
} // namespace AttributionPricingEngines

// The Mendro volatility evidence behind an inferred volatility; written by the service only.
struct ForecastEvidence
{
    QString modelId;
    QString method;
    std::optional<QString> fallbackReason; // its key is written as null when absent
    QString historySource;
    QString adjustment;
    QString exchangeMic;
    QString historyStart; // a day as text, not a timestamp
    QDateTime historyCloseAt;
    qint64 bars = 0;
    double varianceSessions = 0;
    double integratedVariance = 0;
    QList<double> nextSessionVarianceInterval90;
    QString assumptions;

    friend bool operator==(const ForecastEvidence&, const ForecastEvidence&) = default;
    static constexpr auto jsonFields()
    {
        using R = ForecastEvidence;
        return std::tuple{
            Json::field("model_id", &R::modelId),
            Json::field("method", &R::method),
            Json::nullableField("fallback_reason", &R::fallbackReason),
            Json::field("history_source", &R::historySource),
            Json::field("adjustment", &R::adjustment),
            Json::field("exchange_mic", &R::exchangeMic),
            Json::field("history_start", &R::historyStart),
            Json::field("history_close_at", &R::historyCloseAt),
            Json::field("bars", &R::bars),
            Json::field("variance_sessions", &R::varianceSessions),
            Json::field("integrated_variance", &R::integratedVariance),
            Json::field("next_session_variance_interval_90", &R::nextSessionVarianceInterval90),
            Json::field("assumptions", &R::assumptions)};
    }
};

// A market input with its provenance. Volatilities, rates and yields are decimal fractions.
struct AttributedScalar
{
    double value = 0;
    QString kind;   // "user_supplied" for what the user typed
    QString source; // "Manual input"
    std::optional<QDateTime> asOf;
    std::optional<ForecastEvidence> mendroEvidence;

    friend bool operator==(const AttributedScalar&, const AttributedScalar&) = default;
    static constexpr auto jsonFields()
    {
        using R = AttributedScalar;
        return std::tuple{Json::field("value", &R::value), Json::field("kind", &R::kind),
                          Json::field("source", &R::source), Json::field("as_of", &R::asOf),
                          Json::field("mendro_evidence", &R::mendroEvidence)};
    }
};

// An observed quote of one leg, in dollars per unit.
struct LegMarketQuote
{
    QString legId;
    double bid = 0;
    double ask = 0;
    QDateTime quoteTimestamp;
    QString source;
    bool isMock = false;
    std::optional<bool> delayed;

    friend bool operator==(const LegMarketQuote&, const LegMarketQuote&) = default;
    static constexpr auto jsonFields()
    {
        using R = LegMarketQuote;
        return std::tuple{
            Json::field("leg_id", &R::legId),   Json::field("bid", &R::bid),
            Json::field("ask", &R::ask),        Json::field("quote_timestamp", &R::quoteTimestamp),
            Json::field("source", &R::source),  Json::field("is_mock", &R::isMock),
            Json::field("delayed", &R::delayed)};
    }
};

// One dated observation of the market inputs; the service attributes P&L between them.
struct MarketObservationCheckpoint
{
    QString checkpointId;
    QString label;
    QDateTime timestamp;
    std::optional<AttributedScalar> underlyingPrice;
    std::optional<AttributedScalar> volatility;
    std::optional<QMap<QString, AttributedScalar>> legVolatilities; // by leg id
    std::optional<AttributedScalar> riskFreeRate;
    std::optional<AttributedScalar> dividendYield;
    std::optional<QList<LegMarketQuote>> observedQuotes;
    std::optional<QString> notes;

    const QString& id() const { return checkpointId; }

    friend bool operator==(const MarketObservationCheckpoint&,
                           const MarketObservationCheckpoint&) = default;
    static constexpr auto jsonFields()
    {
        using R = MarketObservationCheckpoint;
        return std::tuple{Json::field("checkpoint_id", &R::checkpointId),
                          Json::field("label", &R::label),
                          Json::field("timestamp", &R::timestamp),
                          Json::field("underlying_price", &R::underlyingPrice),
                          Json::field("volatility", &R::volatility),
                          Json::field("leg_volatilities", &R::legVolatilities),
                          Json::field("risk_free_rate", &R::riskFreeRate),
                          Json::field("dividend_yield", &R::dividendYield),
                          Json::field("observed_quotes", &R::observedQuotes),
                          Json::field("notes", &R::notes)};
    }
};

struct OptionPositionLeg
{
    QString instrumentType = QStringLiteral("option");
    QString legId;
    std::optional<QString> label;
    QString optionType; // "call" or "put"
    double strike = 0;  // dollars per share
    QDateTime expirationTimestamp;
    QString direction; // "long" or "short"
    qint64 quantity = 0;
    qint64 multiplier = 0;

    friend bool operator==(const OptionPositionLeg&, const OptionPositionLeg&) = default;
    static constexpr auto jsonFields()
    {
        using R = OptionPositionLeg;
        return std::tuple{Json::field("instrument_type", &R::instrumentType),
                          Json::field("leg_id", &R::legId),
                          Json::field("label", &R::label),
                          Json::field("option_type", &R::optionType),
                          Json::field("strike", &R::strike),
                          Json::field("expiration_timestamp", &R::expirationTimestamp),
                          Json::field("direction", &R::direction),
                          Json::field("quantity", &R::quantity),
                          Json::field("multiplier", &R::multiplier)};
    }
};

struct EquityPositionLeg
{
    QString instrumentType = QStringLiteral("equity");
    QString legId;
    std::optional<QString> label;
    QString direction;
    double shares = 0;

    friend bool operator==(const EquityPositionLeg&, const EquityPositionLeg&) = default;
    static constexpr auto jsonFields()
    {
        using R = EquityPositionLeg;
        return std::tuple{Json::field("instrument_type", &R::instrumentType),
                          Json::field("leg_id", &R::legId), Json::field("label", &R::label),
                          Json::field("direction", &R::direction),
                          Json::field("shares", &R::shares)};
    }
};

struct CashCollateralLeg
{
    QString instrumentType = QStringLiteral("cash_collateral");
    QString legId;
    std::optional<QString> label;
    QString direction; // not part of the caption
    double principalDollars = 0;
    bool accruesInterest = false;

    friend bool operator==(const CashCollateralLeg&, const CashCollateralLeg&) = default;
    static constexpr auto jsonFields()
    {
        using R = CashCollateralLeg;
        return std::tuple{Json::field("instrument_type", &R::instrumentType),
                          Json::field("leg_id", &R::legId),
                          Json::field("label", &R::label),
                          Json::field("direction", &R::direction),
                          Json::field("principal_dollars", &R::principalDollars),
                          Json::field("accrues_interest", &R::accruesInterest)};
    }
};

// One leg: on the wire the object of its payload, whose "instrument_type" ("option", "equity"
// or "cash_collateral", exactly) tells the kind. Equal only to a leg of the same kind with an
// equal payload.
struct PositionLeg
{
    std::variant<OptionPositionLeg, EquityPositionLeg, CashCollateralLeg> payload;

    PositionLeg() = default;
    PositionLeg(OptionPositionLeg leg) : payload(std::move(leg)) {}
    PositionLeg(EquityPositionLeg leg) : payload(std::move(leg)) {}
    PositionLeg(CashCollateralLeg leg) : payload(std::move(leg)) {}

    const OptionPositionLeg* option() const { return std::get_if<OptionPositionLeg>(&payload); }
    const EquityPositionLeg* equity() const { return std::get_if<EquityPositionLeg>(&payload); }
    const CashCollateralLeg* cash() const { return std::get_if<CashCollateralLeg>(&payload); }

    const QString& id() const;
    // The leg's own label when it has a non-empty one; otherwise "Long 2x $100.00 Call",
    // "Short 100 shares" or "Cash Collateral ($25000.00)".
    QString displayLabel() const;

    friend bool operator==(const PositionLeg&, const PositionLeg&) = default;
    static PositionLeg readJson(const Json::Reader& reader);
    QJsonValue writeJson() const;
};

struct PositionDefinition
{
    QString positionId;
    QString underlyingSymbol;
    QString strategyLabel;
    QString origin; // "hypothetical_manual" once the user builds or changes legs
    QList<PositionLeg> legs;

    friend bool operator==(const PositionDefinition&, const PositionDefinition&) = default;
    static constexpr auto jsonFields()
    {
        using R = PositionDefinition;
        return std::tuple{Json::field("position_id", &R::positionId),
                          Json::field("underlying_symbol", &R::underlyingSymbol),
                          Json::field("strategy_label", &R::strategyLabel),
                          Json::field("origin", &R::origin), Json::field("legs", &R::legs)};
    }
};

// How the position was entered; kept as it arrives and sent back unchanged.
struct PositionEntryRecord
{
    std::optional<double> netEntryCostPerUnitShare;
    std::optional<double> entryUnitScale;
    std::optional<QMap<QString, double>> legEntryFills;
    std::optional<double> totalEntryDollarsOverride;
    double transactionFees = 0;
    std::optional<QDateTime> entryTimestamp;
    QString source;

    friend bool operator==(const PositionEntryRecord&, const PositionEntryRecord&) = default;
    static constexpr auto jsonFields()
    {
        using R = PositionEntryRecord;
        return std::tuple{
            Json::field("net_entry_cost_per_unit_share", &R::netEntryCostPerUnitShare),
            Json::field("entry_unit_scale", &R::entryUnitScale),
            Json::field("leg_entry_fills", &R::legEntryFills),
            Json::field("total_entry_dollars_override", &R::totalEntryDollarsOverride),
            Json::field("transaction_fees", &R::transactionFees),
            Json::field("entry_timestamp", &R::entryTimestamp),
            Json::field("source", &R::source)};
    }
};

// What the laboratory edits and sends to be attributed.
struct PositionEvolutionRequest
{
    QString schemaVersion;
    AttributionPricingEngine pricingEngine = AttributionPricingEngine::bsmEuropeanV2;
    qint64 crrSteps = 0; // lattice steps of the CRR engine, sent whatever the engine
    PositionDefinition position;
    QList<MarketObservationCheckpoint> checkpoints;
    std::optional<PositionEntryRecord> entryRecord;

    friend bool operator==(const PositionEvolutionRequest&,
                           const PositionEvolutionRequest&) = default;
    static constexpr auto jsonFields()
    {
        using R = PositionEvolutionRequest;
        return std::tuple{Json::field("schema_version", &R::schemaVersion),
                          Json::field("pricing_engine", &R::pricingEngine),
                          Json::field("crr_steps", &R::crrSteps),
                          Json::field("position", &R::position),
                          Json::field("checkpoints", &R::checkpoints),
                          Json::field("entry_record", &R::entryRecord)};
    }
};
