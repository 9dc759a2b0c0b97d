/*
 * Turns position legs to and from JSON and gives legs and pricing engines their display text. A
 * leg is a variant of option, equity or cash payloads. Reading picks the payload type from the
 * "instrument_type" text, and writing and id lookup visit whichever payload is held. Engine ids
 * and the engine list both come from the enum's wire-text table, while titles are a separate
 * switch, so a new engine needs an entry in both.
 */
#include "PositionAttribution/PositionEvolutionRequest.h"

#include "PositionAttribution/PositionNumberText.h"

namespace {

// The match is exact and case-sensitive; any text other than "long" gives "Short".
QString sideWord(const QString& direction)
{
    return direction == QLatin1String("long") ? QStringLiteral("Long") : QStringLiteral("Short");
}

// Each word's first letter in upper case and the rest in lower case ("call" -> "Call").
QString capitalised(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    // Only white space starts a new word, so "CALL spread" becomes "Call Spread" but
    // "in-the-money" becomes "In-the-money".
    for (QChar& character : result) {
        if (character.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            character = character.toUpper();
            wordStart = false;
        }
    }
    return result;
}

} // namespace

namespace AttributionPricingEngines {

QList<AttributionPricingEngine> allCases()
{
    QList<AttributionPricingEngine> engines;
    for (const auto& [engine, text] : Json::EnumText<AttributionPricingEngine>::values)
        engines.append(engine);
    return engines;
}

QString id(AttributionPricingEngine engine)
{
    return Json::enumText(engine);
}

QString title(AttributionPricingEngine engine)
{
    switch (engine) {
    case AttributionPricingEngine::bsmEuropeanV2:
        return QStringLiteral("European BSM v2");
    case AttributionPricingEngine::crrAmericanV1:
        return QStringLiteral("CRR American Lattice v1");
    case AttributionPricingEngine::americanFdV1:
        return QStringLiteral("American FD v1 (QuantLib)");
    case AttributionPricingEngine::bsmV1:
        return QStringLiteral("Legacy Historical bsm_v1");
    }
    // Reached only by a value outside the enumerators above, which gets a null string.
    return QString();
}

} // namespace AttributionPricingEngines

const QString& PositionLeg::id() const
{
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // id() would hand out a dangling reference.
    return std::visit([](const auto& leg) -> const QString& { return leg.legId; }, payload);
}

QString PositionLeg::displayLabel() const
{
    const std::optional<QString>& label = std::visit(
        [](const auto& leg) -> const std::optional<QString>& { return leg.label; }, payload);
    // An empty label counts as absent, so the caption is then built from the leg's fields.
    if (label && !label->isEmpty())
        return *label;
    // Every decimal the leg holds: a strike of 187.555 is not the $187.56 of another leg.
    using PositionNumberText::everyDecimal;
    if (const OptionPositionLeg* leg = option())
        return sideWord(leg->direction) + u' ' + QString::number(leg->quantity) +
               QStringLiteral("x $") + everyDecimal(leg->strike, 2) + u' ' +
               capitalised(leg->optionType);
    if (const EquityPositionLeg* leg = equity())
        return sideWord(leg->direction) + u' ' + everyDecimal(leg->shares, 0) +
               QStringLiteral(" shares");
    // With option and equity ruled out, the payload is cash, so cash() is not null here.
    return QStringLiteral("Cash Collateral ($") + everyDecimal(cash()->principalDollars, 2) + u')';
}

PositionLeg PositionLeg::readJson(const Json::Reader& reader)
{
    const Json::Reader kind = reader.at(QStringLiteral("instrument_type"));
    const QString text = kind.toString();
    // Exact comparison: "Option" names no kind.
    if (text == QLatin1String("option"))
        return AttributionDateCodec::decode<OptionPositionLeg>(reader);
    if (text == QLatin1String("equity"))
        return AttributionDateCodec::decode<EquityPositionLeg>(reader);
    if (text == QLatin1String("cash_collateral"))
        return AttributionDateCodec::decode<CashCollateralLeg>(reader);
    // No return follows, so this call must not come back. Failing on the "instrument_type" reader
    // ties the error to that key rather than the whole leg.
    kind.fail(QStringLiteral("Unsupported instrument_type: ") + text);
}

QJsonValue PositionLeg::writeJson() const
{
    // The payload's fields straight into the leg's object: no wrapper, no second discriminator.
    return std::visit(
        [](const auto& leg) {
            using Payload = std::decay_t<decltype(leg)>;
            // The leg arrives as a const reference; decay_t strips that so the codec is chosen by
            // the plain payload type.
            return Json::detail::Codec<Payload, AttributionDateCodec>::write(leg);
        },
        payload);
}
