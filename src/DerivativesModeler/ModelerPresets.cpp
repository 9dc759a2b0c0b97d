/*
 * Builds the curated example scenarios and hands them out as one shared, read-only list. Each
 * entry goes through preset(), which adds the rate and dividend common to them all; makeAll()
 * fixes their order, and all() builds the list on first use.
 */
#include "DerivativesModeler/ModelerPresets.h"

namespace ModelerPresets {

namespace {

// The numbers are positional and several convert into each other silently: spot, strikes, days,
// then volatility in percent. The call with 142, {140, 150}, 45, 38 means a spot of 142, 45 days
// and 38%.
ModelerPreset preset(const char* title, const char* question, const char* blurb,
                     ModelerPerspective perspective, ModelerStrategy kind, double underlying,
                     QList<double> strikes, int dteDays, double ivPct)
{
    constexpr double ratePct = 4.5;
    constexpr double dividendPct = 0;
    // Aggregate initialization: these values follow the field order of ModelerPreset and
    // ModelerInputs, so reordering fields there must be matched here.
    return ModelerPreset{
        QString::fromUtf8(title), QString::fromUtf8(question), QString::fromUtf8(blurb),
        perspective,
        ModelerInputs{kind, underlying, std::move(strikes), dteDays, ivPct, ratePct, dividendPct}};
}

QList<ModelerPreset> makeAll()
{
    using P = ModelerPerspective;
    using S = ModelerStrategy;
    // Strikes are listed in ascending order whichever leg is long: the bear put spread buys the
    // 520 put and sells the 495 put, yet reads {495, 520}. The blurbs repeat strikes as plain
    // text, so a changed number must be changed there too. Titles serve as ids and must stay
    // unique, and the first entry has to remain the one the modeler opens with.
    return {
        preset("Bull call spread",
               "What happens to a 140/150 bull call spread as expiration approaches?",
               "Compare smooth pre-expiration theoretical value against the sharp two-strike "
               "payoff step at 0 DTE.",
               P::time, S::bullCallSpread, 142, {140, 150}, 45, 38),
        preset("Iron condor", "Where does an iron condor become unprofitable at expiration?",
               "Inspect the central credit plateau between the $205 put and $225 call and capped "
               "risk beyond $195 and $235.",
               P::structure, S::ironCondor, 215, {195, 205, 225, 235}, 45, 26),
        preset("Long straddle",
               "How does higher implied volatility change a straddle's theoretical value?",
               "Explore the volatility surface: rising IV lifts the V-shaped valley while time "
               "decay deepens it near the strike.",
               P::volatility, S::longStraddle, 245, {245}, 30, 36),
        preset("Covered call",
               "How does a covered call trade upside participation for premium income?",
               "Decompose the long shares and short $195 call to see the buffered downside "
               "breakeven and capped upside ceiling.",
               P::structure, S::coveredCall, 185, {195}, 30, 28),
        preset("Long call", "What changes when the underlying price moves while time passes?",
               "See how convex extrinsic value decays toward the $260 intrinsic hinge as days "
               "remaining count down.",
               P::time, S::longCall, 250, {260}, 45, 34),
        preset("Bear put spread",
               "How does a defined-risk bearish spread behave across price and time?",
               "Long the $520 put and short the $495 put: downside gains cap below $495 while "
               "entry debit is reduced.",
               P::time, S::bearPutSpread, 515, {495, 520}, 30, 24),
        preset("Cash-secured put",
               "Where is the breakeven cushion when selling a cash-secured put?",
               "Inspect the 2D multi-horizon payoff curves to see how collected premium lowers "
               "effective entry below $160.",
               P::payoff, S::cashSecuredPut, 170, {160}, 30, 30),
        preset("Long strangle",
               "How does a two-strike long strangle respond to price and volatility?",
               "Compare a long $195 put and long $225 call: the position needs a move beyond "
               "either strike to overcome combined modeled premiums.",
               P::structure, S::longStrangle, 210, {195, 225}, 60, 32),
    };
}

} // namespace

const QList<ModelerPreset>& all()
{
    // A function-local static is initialized once, even when several threads make the first call,
    // and the returned reference stays valid until the program's static objects are destroyed.
    static const QList<ModelerPreset> presets = makeAll();
    return presets;
}

} // namespace ModelerPresets
