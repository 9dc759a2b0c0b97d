/*
 * Holds the catalogue as plain value records that carry no behaviour beyond comparison and a field
 * table. CapabilitiesResponseDTO is the root: it owns the list of engines and the list of presets,
 * and each preset owns its cash dividends. Every record lists its JSON keys beside its members in
 * jsonFields(), so a change to the wire format is made there.
 */
#pragma once

#include "Platform/JsonRecord.h"

#include <QList>
#include <QString>
#include <optional>

// The service's catalogue: what it can value, with which engines, and its ready-made presets.
// Engine ids, styles and treatments are kept as received, whatever their vocabulary.

struct EngineCapabilityDTO
{
    QString engineId;
    QString displayName;
    QList<QString> exerciseStyles;
    QList<QString> dividendTreatments;
    // A record built without a value for this counts as unavailable.
    bool available = false;

    // Returns a reference into the record, so it must not be kept longer than the record itself.
    const QString& id() const { return engineId; }

    // Compares member by member, and lists in order: the same exercise styles in another order
    // make two engines unequal.
    friend bool operator==(const EngineCapabilityDTO&, const EngineCapabilityDTO&) = default;
    // Pairs each wire key with a pointer to its member. A member added to the struct but not here
    // would still count in the comparison above, yet have no key.
    static constexpr auto jsonFields()
    {
        using R = EngineCapabilityDTO;
        return std::tuple{Json::field("engine_id", &R::engineId),
                          Json::field("display_name", &R::displayName),
                          Json::field("exercise_styles", &R::exerciseStyles),
                          Json::field("dividend_treatments", &R::dividendTreatments),
                          Json::field("available", &R::available)};
    }
};

// One ready-made set of inputs. Its cash dividends are offsets in days from the valuation date,
// and its valuation time is kept as plain text, never read as a timestamp.
struct ComparativePresetDTO
{
    // Nested because it has meaning only within a preset, whose valuation date its days are
    // counted from.
    struct CashOffsetDTO
    {
        int daysFromValuation = 0;
        double amount = 0;

        friend bool operator==(const CashOffsetDTO&, const CashOffsetDTO&) = default;
        static constexpr auto jsonFields()
        {
            return std::tuple{Json::field("days_from_valuation", &CashOffsetDTO::daysFromValuation),
                              Json::field("amount", &CashOffsetDTO::amount)};
        }
    };

    QString presetId;
    QString title;
    QString subtitle;
    QString symbol;
    // Plain text like the style and the treatment, so an unfamiliar word is held here unchanged
    // and whoever applies the preset has to interpret it.
    QString optionType;
    QString exerciseStyle;
    double underlyingPrice = 0;
    double strike = 0;
    int horizonDays = 0;
    double volatility = 0;
    double riskFreeRate = 0;
    QString dividendTreatment;
    // Absent and 0 are different states: a preset without a yield does not equal one whose yield
    // is 0.
    std::optional<double> continuousYield;
    QList<CashOffsetDTO> cashDividends;
    QString valuationTimestamp;

    const QString& id() const { return presetId; }

    // Numbers are compared exactly, with no tolerance, so a volatility of 0.2 and one of 0.2000001
    // make two different presets.
    friend bool operator==(const ComparativePresetDTO&, const ComparativePresetDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = ComparativePresetDTO;
        // The keys are spelled out as strings, so renaming a member leaves the wire format alone,
        // while editing a string changes it.
        return std::tuple{Json::field("preset_id", &R::presetId),
                          Json::field("title", &R::title),
                          Json::field("subtitle", &R::subtitle),
                          Json::field("symbol", &R::symbol),
                          Json::field("option_type", &R::optionType),
                          Json::field("exercise_style", &R::exerciseStyle),
                          Json::field("underlying_price", &R::underlyingPrice),
                          Json::field("strike", &R::strike),
                          Json::field("horizon_days", &R::horizonDays),
                          Json::field("volatility", &R::volatility),
                          Json::field("risk_free_rate", &R::riskFreeRate),
                          Json::field("dividend_treatment", &R::dividendTreatment),
                          Json::field("continuous_yield", &R::continuousYield),
                          Json::field("cash_dividends", &R::cashDividends),
                          Json::field("valuation_timestamp", &R::valuationTimestamp)};
    }
};

struct CapabilitiesResponseDTO
{
    QString apiVersion;
    QString artifactVersion;
    // Nothing in the record ties this flag to the version and the reason below. Test each optional
    // before reading it, whatever the flag says.
    bool quantlibAvailable = false;
    std::optional<QString> quantlibVersion;
    std::optional<QString> quantlibUnavailableReason;
    QList<EngineCapabilityDTO> engines;
    QList<ComparativePresetDTO> presets;
    QString disclaimer;

    friend bool operator==(const CapabilitiesResponseDTO&,
                           const CapabilitiesResponseDTO&) = default;
    static constexpr auto jsonFields()
    {
        using R = CapabilitiesResponseDTO;
        return std::tuple{Json::field("api_version", &R::apiVersion),
                          Json::field("artifact_version", &R::artifactVersion),
                          Json::field("quantlib_available", &R::quantlibAvailable),
                          Json::field("quantlib_version", &R::quantlibVersion),
                          Json::field("quantlib_unavailable_reason", &R::quantlibUnavailableReason),
                          Json::field("engines", &R::engines),
                          Json::field("presets", &R::presets),
                          Json::field("disclaimer", &R::disclaimer)};
    }
};
