/*
 * Holds the fixed table of research templates and hands out a reference to it, so callers share
 * one list.
 */
#include "Intelligence/IntelligenceStarterPreset.h"

namespace IntelligenceStarterPresets {

// The reference stays valid until static objects are destroyed at exit, so a caller may keep it;
// the list is const, and its order stays the same for the whole run.
const QList<IntelligenceStarterPreset>& all()
{
    // Built on the first call; if several threads arrive together, one builds it while the others
    // wait. Each entry is filled by position as id, category, title, symbol, prompt. All five are
    // QStrings, so two swapped values would still compile. Prompts split over lines are adjacent
    // literals joined with nothing between them: "3D time " needs its closing space, or the text
    // would read "3D timeand volatility".
    static const QList<IntelligenceStarterPreset> presets{
        {QStringLiteral("nvda-bull-spread"), QStringLiteral("Options Structure"),
         QStringLiteral("NVDA bull call spread (3D)"), QStringLiteral("cube.transparent"),
         QStringLiteral("Model a hypothetical 30-day NVDA bull call spread and explain the 3D time "
                        "and volatility surfaces with explicit assumed inputs.")},
        {QStringLiteral("amd-call-exits"), QStringLiteral("Greeks & Exits"),
         QStringLiteral("AMD call early exits & Greeks"), QStringLiteral("waveform.path.ecg"),
         QStringLiteral("Model a hypothetical 30-day AMD call. Compare a halfway exit at flat spot "
                        "against a favorable move with IV compression, explaining theta and "
                        "vega.")},
        {QStringLiteral("aapl-csp"), QStringLiteral("Income & Collateral"),
         QStringLiteral("AAPL cash-secured put"), QStringLiteral("shield.lefthalf.filled"),
         QStringLiteral("Model a hypothetical 30-day AAPL cash-secured put. Break down theoretical "
                        "premium, capital at risk, breakeven, and expiration payoff.")},
        {QStringLiteral("iron-condor"), QStringLiteral("Defined-Risk Range"),
         QStringLiteral("Iron condor payoff plateau"), QStringLiteral("chart.xyaxis.line"),
         QStringLiteral("Model a hypothetical 45-day iron condor and explain where breakevens sit "
                        "relative to the short strikes and wing protection.")},
        {QStringLiteral("straddle-vega"), QStringLiteral("Volatility Sensitivity"),
         QStringLiteral("Long straddle & IV sensitivity"),
         QStringLiteral("arrow.up.and.down.text.horizontal"),
         QStringLiteral("Model a hypothetical 30-day long straddle and show how rising or falling "
                        "implied volatility shifts the theoretical P&L surface.")},
        {QStringLiteral("covered-call"), QStringLiteral("Yield vs Upside"),
         QStringLiteral("Covered call decomposition"), QStringLiteral("square.stack.3d.up"),
         QStringLiteral("Model a hypothetical 30-day covered call and decompose the long 100-share "
                        "equity leg versus the short call ceiling.")},
    };
    return presets;
}

} // namespace IntelligenceStarterPresets
