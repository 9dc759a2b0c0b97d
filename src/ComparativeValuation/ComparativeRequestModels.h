/*
 * Defines the two shapes of a valuation request: the payload the console sends and the domain
 * request the service echoes. They share the dividend records and most inputs, but the payload
 * gives a horizon in days and may leave out the spot, while the echo has an explicit expiration, a
 * definite spot and provenance for its facts. The jsonFields tables tie members to wire keys for
 * the codec. The records are plain data and check nothing, so ranges and fitting combinations are
 * up to whoever fills them.
 */
#pragma once

#include "Platform/JsonRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What the laboratory sends to value one contract, and the request as the service normalised
// and echoes it inside every artifact. Money per share in US dollars; volatility, rates and
// yields as decimal fractions.

// One cash dividend of a schedule.
struct CashDividendDTO
{
    // The codec writes timestamps in whole seconds, so an instant with a fraction of a second is
    // no longer equal to itself after being written and read back.
    QDateTime exTimestamp;
    double amount = 0;

    // The ex-timestamp in seconds since 1970 and the amount, each in its shortest decimal form
    // ("0.0-3.0").
    QString id() const;

    // The amounts must match to the last bit here. To ask whether two schedules mean the same
    // input, use the tolerant comparison behind ComparativeFiguresNotice instead.
    friend bool operator==(const CashDividendDTO&, const CashDividendDTO&) = default;
    static constexpr auto jsonFields()
    {
        // A member missing from this table would still take part in operator== but would never
        // reach the wire.
        return std::tuple{Json::field("ex_timestamp", &CashDividendDTO::exTimestamp),
                          Json::field("amount", &CashDividendDTO::amount)};
    }
};

// How dividends are modelled: a continuous yield ("continuous_yield") or a cash schedule
// ("cash_schedule"), with the provenance of the assumption.
struct DividendSpecificationDTO
{
    // Decides which of the next two members counts. The comparison of inputs reads the yield under
    // "continuous_yield" and the cash dividends otherwise, and ignores the other one.
    QString treatment;
    // A fraction: 0.02 is a yield of 2 %. Empty is distinct from 0 for operator==, although the
    // figures notice treats the two as equal.
    std::optional<double> continuousYield;
    QList<CashDividendDTO> cashDividends;
    // This and the next two members describe where the assumption came from. They take part in
    // operator== but not in the figures notice, so two specifications can be unequal and still
    // bring no notice.
    QString kind;
    std::optional<QString> source;
    std::optional<QDateTime> asOf;

    friend bool operator==(const DividendSpecificationDTO&,
                           const DividendSpecificationDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = DividendSpecificationDTO;
        return std::tuple{Json::field("treatment", &R::treatment),
                          Json::field("continuous_yield", &R::continuousYield),
                          Json::field("cash_dividends", &R::cashDividends),
                          Json::field("kind", &R::kind),
                          Json::field("source", &R::source),
                          Json::field("as_of", &R::asOf)};
    }
};

// The body of a valuation request.
struct ComparativeValuationHttpRequestPayload
{
    QString schemaVersion;
    QString inputMode; // "hypothetical" or "authorized_quote"
    QString symbol;
    QString optionType;    // "call" or "put"
    QString exerciseStyle; // "american" or "european"
    // Empty for an authorized quote, whose spot the service finds itself. A reader must test it
    // even when the rest of the request is filled.
    std::optional<double> underlyingPrice;
    double strike = 0;
    // When present, it is the day from which the horizon and the cash dividends' ex-days are
    // counted, so changing it alone shifts those days.
    std::optional<QDateTime> valuationTimestamp;
    // Whole calendar days in place of an expiration: 30 stands for the UTC date 30 days after the
    // valuation's. The echo gives the expiration instead, and echoedInputs converts it back.
    std::optional<int> horizonDays;
    // A fraction, as is the rate below: 21 % typed in the form is 0.21 here. Putting 21 here would
    // mean 2100 %.
    double volatility = 0;
    double riskFreeRate = 0;
    DividendSpecificationDTO dividends;
    int crrSteps = 0;
    // Time and space counts are independent and may differ.
    int fdTimeSteps = 0;
    int fdSpaceSteps = 0;
    // The switches from here down choose what is computed besides the values. Two requests that
    // differ only in them are unequal by operator==, yet count as the same inputs in the figures
    // notice.
    bool includeCounterfactualExercise = false;
    bool includeConvergence = false;
    bool includeSensitivities = false;
    bool includeSurface = false;
    bool includeHistoricalBsmV1 = false;

    // Compares everything, including the schema version and the switches, with doubles matched
    // exactly. It tells whether two requests are identical, not whether they would give the same
    // figures.
    friend bool operator==(const ComparativeValuationHttpRequestPayload&,
                           const ComparativeValuationHttpRequestPayload&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativeValuationHttpRequestPayload;
        // The keys are matched to members by hand and several members share a type, so swapping
        // two of them, such as the step counts, would still compile and send wrong values.
        return std::tuple{
            Json::field("schema_version", &R::schemaVersion),
            Json::field("input_mode", &R::inputMode),
            Json::field("symbol", &R::symbol),
            Json::field("option_type", &R::optionType),
            Json::field("exercise_style", &R::exerciseStyle),
            Json::field("underlying_price", &R::underlyingPrice),
            Json::field("strike", &R::strike),
            Json::field("valuation_timestamp", &R::valuationTimestamp),
            Json::field("horizon_days", &R::horizonDays),
            Json::field("volatility", &R::volatility),
            Json::field("risk_free_rate", &R::riskFreeRate),
            Json::field("dividends", &R::dividends),
            Json::field("crr_steps", &R::crrSteps),
            Json::field("fd_time_steps", &R::fdTimeSteps),
            Json::field("fd_space_steps", &R::fdSpaceSteps),
            Json::field("include_counterfactual_exercise", &R::includeCounterfactualExercise),
            Json::field("include_convergence", &R::includeConvergence),
            Json::field("include_sensitivities", &R::includeSensitivities),
            Json::field("include_surface", &R::includeSurface),
            Json::field("include_historical_bsm_v1", &R::includeHistoricalBsmV1)};
    }
};

// One fact of the contract with its provenance; the three wire records differ only in the type
// of the value (ContractFactStringDTO, ContractFactIntDTO, ContractFactDateDTO).
template <typename Value> struct ContractFactDTO
{
    // May be empty while the kind is still given, so a fact can be on record without a value.
    // Callers need a fallback, as echoedInputs has for the exercise style.
    std::optional<Value> value;
    QString kind;
    std::optional<QString> source;
    std::optional<QDateTime> asOf;

    friend bool operator==(const ContractFactDTO&, const ContractFactDTO&) = default;
    static constexpr auto jsonFields()
    {
        // Inside its own template the bare class name means the current instantiation, so this one
        // table serves all three aliases. A new value type also has to be one that the JSON layer
        // can read and write.
        return std::tuple{Json::field("value", &ContractFactDTO::value),
                          Json::field("kind", &ContractFactDTO::kind),
                          Json::field("source", &ContractFactDTO::source),
                          Json::field("as_of", &ContractFactDTO::asOf)};
    }
};

using ContractFactStringDTO = ContractFactDTO<QString>;
using ContractFactIntDTO = ContractFactDTO<int>;
using ContractFactDateDTO = ContractFactDTO<QDateTime>;

// The contract's terms as separate facts, each with its own source and time, so one can be known
// from a quote while another is assumed.
struct ContractMetadataDTO
{
    ContractFactStringDTO exerciseStyle;
    ContractFactStringDTO settlement;
    ContractFactStringDTO deliverables;
    ContractFactIntDTO multiplier;
    // A fact with provenance that may have no value. The horizon is computed from the required
    // expirationTimestamp of ComparativeDomainRequestDTO, not from this one.
    ContractFactDateDTO expirationTimestamp;
    ContractFactStringDTO expirationConvention;

    friend bool operator==(const ContractMetadataDTO&, const ContractMetadataDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ContractMetadataDTO;
        return std::tuple{Json::field("exercise_style", &R::exerciseStyle),
                          Json::field("settlement", &R::settlement),
                          Json::field("deliverables", &R::deliverables),
                          Json::field("multiplier", &R::multiplier),
                          Json::field("expiration_timestamp", &R::expirationTimestamp),
                          Json::field("expiration_convention", &R::expirationConvention)};
    }
};

// Where the spot of a valuation came from.
struct SpotProvenanceDTO
{
    QString source;
    QDateTime observedAt;
    // The starting false is only a default and says nothing about the spot until the record has
    // been read.
    bool isMock = false;
    // Has three states: true, false and not stated. Testing only whether the optional holds a
    // value would take a stated false for a yes. The same goes for `consolidated`.
    std::optional<bool> delayed;
    QString coverage;
    std::optional<bool> consolidated;
    QString inputClassification;

    friend bool operator==(const SpotProvenanceDTO&, const SpotProvenanceDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = SpotProvenanceDTO;
        return std::tuple{Json::field("source", &R::source),
                          Json::field("observed_at", &R::observedAt),
                          Json::field("is_mock", &R::isMock),
                          Json::field("delayed", &R::delayed),
                          Json::field("coverage", &R::coverage),
                          Json::field("consolidated", &R::consolidated),
                          Json::field("input_classification", &R::inputClassification)};
    }
};

// The request as the service valued it: the spot it used, an explicit expiration, the
// contract's facts and the spot's provenance. Every field is required.
struct ComparativeDomainRequestDTO
{
    QString schemaVersion;
    QString inputMode;
    QString symbol;
    QString optionType;
    // Not optional, unlike the payload's: it holds a spot for an authorized quote too.
    // echoedInputs passes it on only in the hypothetical mode, where the form has a spot to
    // compare with.
    double underlyingPrice = 0;
    double strike = 0;
    QDateTime valuationTimestamp;
    // An instant, where the payload has a day count. Its time of day does not affect the horizon
    // derived from it, since only the UTC dates are subtracted.
    QDateTime expirationTimestamp;
    double volatility = 0;
    double riskFreeRate = 0;
    // The exercise style is found in here and not beside the option type, as it is in the payload.
    // Its value may be empty.
    ContractMetadataDTO contractMetadata;
    DividendSpecificationDTO dividends;
    SpotProvenanceDTO spotProvenance;
    int crrSteps = 0;
    int fdTimeSteps = 0;
    int fdSpaceSteps = 0;
    bool includeCounterfactualExercise = false;
    bool includeConvergence = false;
    bool includeSensitivities = false;
    bool includeSurface = false;
    bool includeHistoricalBsmV1 = false;

    friend bool operator==(const ComparativeDomainRequestDTO&,
                           const ComparativeDomainRequestDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativeDomainRequestDTO;
        // Differs from the payload's table in that it has no "exercise_style" or "horizon_days"
        // and adds "expiration_timestamp", "contract_metadata" and "spot_provenance". An input
        // added to both requests needs a line in both tables and a copy in echoedInputs.
        return std::tuple{
            Json::field("schema_version", &R::schemaVersion),
            Json::field("input_mode", &R::inputMode),
            Json::field("symbol", &R::symbol),
            Json::field("option_type", &R::optionType),
            Json::field("underlying_price", &R::underlyingPrice),
            Json::field("strike", &R::strike),
            Json::field("valuation_timestamp", &R::valuationTimestamp),
            Json::field("expiration_timestamp", &R::expirationTimestamp),
            Json::field("volatility", &R::volatility),
            Json::field("risk_free_rate", &R::riskFreeRate),
            Json::field("contract_metadata", &R::contractMetadata),
            Json::field("dividends", &R::dividends),
            Json::field("spot_provenance", &R::spotProvenance),
            Json::field("crr_steps", &R::crrSteps),
            Json::field("fd_time_steps", &R::fdTimeSteps),
            Json::field("fd_space_steps", &R::fdSpaceSteps),
            Json::field("include_counterfactual_exercise", &R::includeCounterfactualExercise),
            Json::field("include_convergence", &R::includeConvergence),
            Json::field("include_sensitivities", &R::includeSensitivities),
            Json::field("include_surface", &R::includeSurface),
            Json::field("include_historical_bsm_v1", &R::includeHistoricalBsmV1)};
    }
};
