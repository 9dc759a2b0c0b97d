#pragma once

#include "DerivativesModeler/ModelerLeg.h"
#include "DerivativesModeler/ModelerStrategy.h"
#include "DerivativesModeler/ModelerValueRanges.h"
#include "Platform/JsonRecord.h"

#include <QList>
#include <array>

// One leg as the pricing sees it: no label text, so pricing a grid allocates nothing.
struct ModelerLegTerm
{
    ModelerOptionRight right = ModelerOptionRight::call;
    double strike = 0;
    int quantity = 0;
    // The leg's label is labelPrefix + the strike in whole dollars + labelSuffix.
    const char* labelPrefix = "";
    const char* labelSuffix = "";
};

struct ModelerLegTerms
{
    std::array<ModelerLegTerm, 4> terms{};
    int count = 0;

    const ModelerLegTerm* begin() const { return terms.data(); }
    const ModelerLegTerm* end() const { return terms.data() + count; }
};

// One scenario of one strategy. Money in dollars per share, time in calendar days, volatility,
// rate and dividend yield in percent (38 means 38 %). Nothing is enforced here: each consumer
// says what it makes of short strike lists or odd numbers.
struct ModelerInputs
{
    ModelerStrategy kind = ModelerStrategy::bullCallSpread;
    double underlying = 0;
    QList<double> strikes;
    int dteDays = 0;
    double ivPct = 0;
    double ratePct = 0;
    double dividendPct = 0;

    // The option legs that are priced, computed afresh on every call. Missing strikes fall
    // back to fractions of the underlying; two-strike strategies order their strikes; an iron
    // condor uses its four lowest strikes, or its default strikes when it has fewer than four.
    // A covered call's long shares are not a leg (the pricing adds the spot for them).
    QList<ModelerLeg> legs() const;
    ModelerLegTerms legTerms() const;

    // Exact, field by field: the view model relies on it to tell whether a service surface
    // still describes the scenario on screen.
    friend bool operator==(const ModelerInputs&, const ModelerInputs&) = default;

    // A known raw value, exactly.
    struct StrategyText
    {
        static ModelerStrategy read(const Json::Reader& reader);
        static QJsonValue write(ModelerStrategy strategy);
    };
    // A number inside the range the modeler can use.
    template <const ModelerValueRanges::Range& range> struct Usable
    {
        static double read(const Json::Reader& reader) { return readUsable(reader, range); }
    };
    // Strikes, each a usable price.
    struct UsablePrices
    {
        static QList<double> read(const Json::Reader& reader);
    };
    // A whole number of days inside the range the modeler can use.
    struct WholeDays
    {
        static int read(const Json::Reader& reader);
    };
    // The number, or a refusal naming its key: "The number is outside the range the modeler can
    // use (at strikes[1])."
    static double readUsable(const Json::Reader& reader, const ModelerValueRanges::Range& range);

    // The stored form of snapshots: the seven field names as keys, every one required.
    static constexpr auto jsonFields()
    {
        using I = ModelerInputs;
        namespace R = ModelerValueRanges;
        return std::tuple{Json::field<StrategyText>("kind", &I::kind),
                          Json::field<Usable<R::price>>("underlying", &I::underlying),
                          Json::field<UsablePrices>("strikes", &I::strikes),
                          Json::field<WholeDays>("dteDays", &I::dteDays),
                          Json::field<Usable<R::volatilityPct>>("ivPct", &I::ivPct),
                          Json::field<Usable<R::ratePct>>("ratePct", &I::ratePct),
                          Json::field<Usable<R::dividendPct>>("dividendPct", &I::dividendPct)};
    }
};
