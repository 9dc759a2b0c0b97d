#pragma once

#include "DerivativesModeler/ModelerLeg.h"
#include "DerivativesModeler/ModelerStrategy.h"

#include <QJsonObject>
#include <QList>
#include <array>

namespace Json {
class Reader;
}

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

    // The stored form of snapshots: the seven field names as keys. Writing throws
    // Json::EncodeError for a number that is not finite.
    QJsonObject toJson() const;
    // Every key required, "dteDays" an integer, "kind" a known raw value, and every number
    // inside the range the modeler can use; anything else throws Json::DecodeError.
    static ModelerInputs fromJson(const Json::Reader& object);

    // Exact, field by field: the view model relies on it to tell whether a service surface
    // still describes the scenario on screen.
    friend bool operator==(const ModelerInputs&, const ModelerInputs&) = default;
};
