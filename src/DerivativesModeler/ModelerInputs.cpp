/*
 * Turns a scenario's strategy and strikes into the option legs to price, and reads stored
 * scenarios back with range checks. The strategy decides which strikes are used, how they are
 * ordered and what stands in for absent ones; the labelled legs are built from those same terms,
 * so pricing and display cannot disagree. The JSON readers refuse bad numbers on the way in, while
 * leg building accepts whatever the fields hold.
 */
#include "DerivativesModeler/ModelerInputs.h"

#include "DerivativesModeler/ModelerTexts.h"
#include "Platform/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN sorts after every number, so the ordering stays strict and weak.
bool ascendingNumbersFirst(double a, double b)
{
    // Any number comes before NaN and two NaNs count as equal. A plain a < b is false both ways
    // for NaN, which would leave it stuck ahead of lower strikes.
    if (std::isnan(b))
        return !std::isnan(a);
    return a < b;
}

// The four lowest strikes in ascending order (the list holds at least four).
std::array<double, 4> fourLowest(const QList<double>& strikes)
{
    std::array<double, 4> lowest{};
    int filled = 0;
    for (double strike : strikes) {
        // Insertion into a sorted window of four: with 90, 100, 110, 120 kept, a 95 moves down to
        // position 1, the rest shift up and 120 drops out. Equal strikes each take a slot.
        int position = filled;
        while (position > 0 && ascendingNumbersFirst(strike, lowest[size_t(position - 1)]))
            --position;
        // The window is full and this strike is no lower than its highest, so the position lies
        // past the array.
        if (position >= 4)
            continue;
        // Shifts from the top down so that no value is overwritten before it is copied.
        for (int i = std::min(filled, 3); i > position; --i)
            lowest[size_t(i)] = lowest[size_t(i - 1)];
        lowest[size_t(position)] = strike;
        filled = std::min(filled + 1, 4);
    }
    return lowest;
}

// Collects the legs of one scenario. It holds the inputs by reference, so it must not outlive
// them.
class TermsBuilder
{
public:
    explicit TermsBuilder(const ModelerInputs& inputs) : m_inputs(inputs) {}

    // The i-th strike, or the fallback when the list is shorter.
    double strikeOr(int index, double fallback) const
    {
        return index < m_inputs.strikes.size() ? m_inputs.strikes[index] : fallback;
    }

    // At most four calls fit, which the iron condor uses up. The label pointers are stored, not
    // copied, so they must outlive the terms, as string literals do.
    void add(ModelerOptionRight right, double strike, int quantity, const char* prefix,
             const char* suffix)
    {
        m_terms.terms[size_t(m_terms.count++)] =
            ModelerLegTerm{right, strike, quantity, prefix, suffix};
    }

    ModelerLegTerms terms() const { return m_terms; }

private:
    const ModelerInputs& m_inputs;
    ModelerLegTerms m_terms;
};

constexpr auto call = ModelerOptionRight::call;
constexpr auto put = ModelerOptionRight::put;

} // namespace

ModelerLegTerms ModelerInputs::legTerms() const
{
    TermsBuilder legs(*this);
    const double s = underlying;
    // A kind matching no case yields zero legs.
    switch (kind) {
    case ModelerStrategy::bullCallSpread: {
        // Ordering comes after the fallback: a lone strike of 110 on a spot of 100 is paired with
        // 105 and becomes the short upper strike.
        const double a = legs.strikeOr(0, 0.97 * s), b = legs.strikeOr(1, 1.05 * s);
        legs.add(call, std::min(a, b), +1, "Long $", " Call");
        legs.add(call, std::max(a, b), -1, "Short $", " Call");
        break;
    }
    case ModelerStrategy::bearPutSpread: {
        // Its fallbacks (0.95, 1.03) differ from its default strikes (0.97, 1.05) on purpose.
        const double a = legs.strikeOr(0, 0.95 * s), b = legs.strikeOr(1, 1.03 * s);
        legs.add(put, std::min(a, b), -1, "Short $", " Put");
        legs.add(put, std::max(a, b), +1, "Long $", " Put");
        break;
    }
    case ModelerStrategy::ironCondor: {
        std::array<double, 4> k{};
        // With three strikes or fewer the given ones are ignored, not topped up. The copy has no
        // bound of its own, so the defaults must number at most four.
        if (strikes.size() < 4) {
            const QList<double> defaults = ModelerStrategies::defaultStrikes(kind, s);
            std::copy(defaults.begin(), defaults.end(), k.begin());
        } else {
            k = fourLowest(strikes);
        }
        legs.add(put, k[0], +1, "Long $", " Put Wing");
        legs.add(put, k[1], -1, "Short $", " Put");
        legs.add(call, k[2], -1, "Short $", " Call");
        legs.add(call, k[3], +1, "Long $", " Call Wing");
        break;
    }
    case ModelerStrategy::longStraddle: {
        const double k = legs.strikeOr(0, s);
        legs.add(call, k, +1, "Long $", " Call");
        legs.add(put, k, +1, "Long $", " Put");
        break;
    }
    case ModelerStrategy::coveredCall:
        // Only the label mentions the shares; the term itself is just the short call.
        legs.add(call, legs.strikeOr(0, 1.05 * s), -1, "Long 100 Sh + Short $", " Call");
        break;
    case ModelerStrategy::longStrangle: {
        const double a = legs.strikeOr(0, 0.92 * s), b = legs.strikeOr(1, 1.08 * s);
        legs.add(put, std::min(a, b), +1, "Long $", " Put");
        legs.add(call, std::max(a, b), +1, "Long $", " Call");
        break;
    }
    case ModelerStrategy::cashSecuredPut:
        legs.add(put, legs.strikeOr(0, 0.95 * s), -1, "Short $", " Put (Cash-Secured)");
        break;
    case ModelerStrategy::longCall:
        legs.add(call, legs.strikeOr(0, s), +1, "Long $", " Call");
        break;
    case ModelerStrategy::longPut:
        legs.add(put, legs.strikeOr(0, s), +1, "Long $", " Put");
        break;
    }
    return legs.terms();
}

QList<ModelerLeg> ModelerInputs::legs() const
{
    QList<ModelerLeg> result;
    for (const ModelerLegTerm& term : legTerms()) {
        // "Long $", a strike of 105 and " Call" make "Long $105 Call".
        const QString label = QString::fromLatin1(term.labelPrefix) +
                              ModelerTexts::wholeDollars(term.strike) +
                              QString::fromLatin1(term.labelSuffix);
        result.append(ModelerLeg{term.right, term.strike, term.quantity, label});
    }
    return result;
}

ModelerStrategy ModelerInputs::StrategyText::read(const Json::Reader& reader)
{
    return Json::readRecognisedText(reader, ModelerStrategies::fromRawValue,
                                    "is not a strategy of the modeler");
}

QJsonValue ModelerInputs::StrategyText::write(ModelerStrategy strategy)
{
    return ModelerStrategies::rawValue(strategy);
}

double ModelerInputs::readUsable(const Json::Reader& reader, const ModelerValueRanges::Range& range)
{
    const double value = reader.toDouble();
    if (!ModelerValueRanges::usable(value, range))
        reader.fail(QStringLiteral("The number is outside the range the modeler can use"));
    return value;
}

QList<double> ModelerInputs::UsablePrices::read(const Json::Reader& reader)
{
    QList<double> prices;
    // An empty array is accepted and gives an empty list, which leg building then covers with its
    // fallbacks.
    for (const Json::Reader& element : reader.toArray())
        prices.append(readUsable(element, ModelerValueRanges::price));
    return prices;
}

int ModelerInputs::WholeDays::read(const Json::Reader& reader)
{
    // Read as a double so that a fraction is seen: 30.5 never equals the integer it is compared
    // with and is refused, instead of becoming 30.
    const double days = reader.toDouble();
    const auto wholeDays = NumberFormat::toIntegerInRange(
        days, qint64(ModelerValueRanges::days.minimum), qint64(ModelerValueRanges::days.maximum));
    if (!wholeDays || double(*wholeDays) != days)
        reader.fail(QStringLiteral("Expected a whole number of days from 0 to 36500"));
    return int(*wholeDays);
}
