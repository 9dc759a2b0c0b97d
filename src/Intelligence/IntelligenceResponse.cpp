#include "Intelligence/IntelligenceResponse.h"

#include "DerivativesModeler/ModelerStrategy.h"
#include "DerivativesModeler/ModelerValueRanges.h"

#include <algorithm>

namespace {

constexpr double handoffUnderlying = 100.0;
constexpr double handoffDefaultVolatilityPct = 30.0;
constexpr double handoffRatePct = 4.5;

} // namespace

QString IntelligenceCitation::id() const
{
    return url.isEmpty() ? kind + u'-' + title : url;
}

std::optional<QUrl> IntelligenceCitation::secureReferenceURL() const
{
    // QUrl lower-cases the scheme it reports, so the scheme is read from the text as written.
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0 || QStringView(url).left(colon) != u"https")
        return std::nullopt;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

bool IntelligenceModelerHandoff::namesKnownStructure() const
{
    return strategy && ModelerStrategies::fromRawValue(*strategy).has_value();
}

ModelerInputs IntelligenceModelerHandoff::modelerInputs() const
{
    ModelerInputs inputs;
    inputs.kind = (strategy ? ModelerStrategies::fromRawValue(*strategy) : std::nullopt)
                      .value_or(ModelerStrategy::bullCallSpread);

    // Strikes and a volatility the modeler cannot price (a negative strike, a 1e300 one) count
    // as not given, like every other number the modeler reads from the service.
    const bool strikesUsable =
        strikes.size() == ModelerStrategies::strikeCount(inputs.kind) &&
        std::all_of(strikes.begin(), strikes.end(), [](double strike) {
            return ModelerValueRanges::usable(strike, ModelerValueRanges::price).has_value();
        });
    inputs.strikes =
        strikesUsable ? strikes : ModelerStrategies::defaultStrikes(inputs.kind, handoffUnderlying);
    inputs.underlying = middleOfStrikes(inputs.strikes);
    inputs.dteDays = dteDays;
    inputs.ivPct =
        ModelerValueRanges::usable(impliedVolatilityPct, ModelerValueRanges::volatilityPct)
            .value_or(handoffDefaultVolatilityPct);
    inputs.ratePct = handoffRatePct;
    inputs.dividendPct = 0;
    return inputs;
}

double IntelligenceModelerHandoff::middleOfStrikes(const QList<double>& strikes)
{
    if (strikes.isEmpty())
        return handoffUnderlying;
    const auto [lowest, highest] = std::minmax_element(strikes.begin(), strikes.end());
    return (*lowest + *highest) / 2.0;
}
