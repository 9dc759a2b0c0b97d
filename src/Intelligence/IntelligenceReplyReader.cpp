#include "Intelligence/IntelligenceReplyReader.h"

#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerStrategy.h"
#include "DerivativesModeler/ModelerValueRanges.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"
#include "Platform/JsonCodec.h"

#include <cmath>

namespace IntelligenceReplyReader {

namespace {

namespace Lenient = Json::Lenient;

constexpr int defaultHandoffDays = 30;

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

std::optional<QString> nonEmptyText(const QJsonObject& object, const char* name)
{
    std::optional<QString> text = Lenient::text(object, key(name));
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// An array whose every element is of the wanted kind; one element of another kind makes the
// whole list absent.
std::optional<QStringList> textList(const QJsonObject& object, const char* name)
{
    const auto array = Lenient::array(object, key(name));
    if (!array)
        return std::nullopt;
    QStringList texts;
    texts.reserve(array->size());
    for (const QJsonValue& element : *array) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

std::optional<QList<QJsonObject>> objectList(const QJsonObject& object, const char* name)
{
    const auto array = Lenient::array(object, key(name));
    if (!array)
        return std::nullopt;
    QList<QJsonObject> objects;
    objects.reserve(array->size());
    for (const QJsonValue& element : *array) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

IntelligenceCitation readCitation(const QJsonObject& object)
{
    return {Lenient::text(object, key("kind")).value_or(QStringLiteral("citation")),
            Lenient::text(object, key("title")).value_or(QStringLiteral("Source")),
            Lenient::text(object, key("source")).value_or(QStringLiteral("Public source")),
            Lenient::text(object, key("date")).value_or(QString()),
            Lenient::text(object, key("url")).value_or(QString())};
}

IntelligenceScenarioDiff readScenarioDiff(const QJsonObject& object)
{
    IntelligenceScenarioDiff diff;
    diff.previousSummary = Lenient::text(object, key("previous_summary")).value_or(QString());
    diff.currentSummary = Lenient::text(object, key("current_summary")).value_or(QString());
    diff.deltaOptionPremiumPerShare =
        Lenient::finiteNumber(object, key("delta_option_premium_per_share")).value_or(0.0);
    diff.deltaOptionPremiumPerContract =
        Lenient::finiteNumber(object, key("delta_option_premium_per_contract")).value_or(0.0);
    diff.previousBreakeven =
        Lenient::text(object, key("previous_breakeven")).value_or(QStringLiteral("None"));
    diff.currentBreakeven =
        Lenient::text(object, key("current_breakeven")).value_or(QStringLiteral("None"));
    return diff;
}

// Days are clamped while still a double, so 1e300 or -5 never reaches an integer conversion;
// the fraction is dropped afterwards.
int handoffDays(const QJsonObject& object)
{
    const auto days = Lenient::finiteNumber(object, key("dte_days"));
    if (!days)
        return defaultHandoffDays;
    return int(std::trunc(ModelerValueRanges::clamped(*days, ModelerValueRanges::typed::days)));
}

IntelligenceModelerHandoff readHandoff(const QJsonObject& object)
{
    IntelligenceModelerHandoff handoff;
    if (const auto strikes = Lenient::array(object, key("strikes")))
        for (const QJsonValue& element : *strikes)
            if (const auto strike = Lenient::finiteNumber(element))
                handoff.strikes.append(*strike);
    handoff.available = Lenient::boolean(object, key("available")).value_or(false);
    handoff.symbol = nonEmptyText(object, "symbol");
    handoff.strategy = nonEmptyText(object, "strategy");
    handoff.dteDays = handoffDays(object);
    handoff.expirationDate = nonEmptyText(object, "expiration_date");
    handoff.expirationKind = nonEmptyText(object, "expiration_kind");
    handoff.impliedVolatilityPct = Lenient::finiteNumber(object, key("implied_volatility_pct"));
    handoff.needsSpot = Lenient::boolean(object, key("needs_spot")).value_or(true);
    handoff.illustrativePrompt = nonEmptyText(object, "illustrative_prompt");
    return handoff;
}

QJsonObject scenarioParameters(const QJsonObject& visualization)
{
    const QJsonObject scenario =
        Lenient::object(visualization, key("scenario")).value_or(QJsonObject());
    return Lenient::object(scenario, key("parameters")).value_or(scenario);
}

// What the service itself sent for a structure the modeler cannot price: its own texts, and a
// surface only when it plotted one (the modeler's reader puts a local grid of the fallback
// scenario in place of a missing plot, and that grid belongs to another structure).
IntelligenceUnknownStructure unknownStructure(const QJsonObject& visualization,
                                              const QString& strategy,
                                              const ModelerAuthoritativeOutput& output)
{
    const QJsonObject scenario =
        Lenient::object(visualization, key("scenario")).value_or(QJsonObject());
    const QJsonObject didactic =
        Lenient::object(visualization, key("didactic")).value_or(QJsonObject());
    const auto firstText = [](const QJsonObject& a, const char* aKey, const QJsonObject& b,
                              const char* bKey) {
        std::optional<QString> text = Lenient::text(a, key(aKey));
        return text ? text : Lenient::text(b, key(bKey));
    };

    IntelligenceUnknownStructure unknown;
    unknown.strategy = strategy;
    unknown.title = firstText(didactic, "strategy_title", scenario, "title").value_or(strategy);
    unknown.subtitle =
        firstText(didactic, "perspective_name", scenario, "subtitle").value_or(QString());
    unknown.explanation = firstText(didactic, "narrative", scenario, "explanation");
    const auto standIn = NativeModelerReplyReaders::parsePlotlySurfaces(std::nullopt, output.inputs,
                                                                        output.perspective);
    if (output.mainSurface && output.mainSurface != standIn.mainSurface)
        unknown.surface = output.mainSurface;
    unknown.spot = ModelerValueRanges::usable(
        Lenient::finiteNumber(scenarioParameters(visualization), key("underlying_price")),
        ModelerValueRanges::price);
    return unknown;
}

void readVisualization(const QJsonObject& visualization, IntelligenceResponse& response)
{
    const QJsonObject parameters = scenarioParameters(visualization);
    const ModelerInputs fallbackInputs = NativeModelerReplyReaders::parseInputs(parameters)
                                             .value_or(ModelerPresets::all().first().inputs);
    const ModelerPerspective fallbackPerspective =
        Lenient::text(visualization, key("preferred_view")) == QStringLiteral("payoff")
            ? ModelerPerspective::payoff
            : ModelerPerspective::time;
    response.visualization = NativeModelerReplyReaders::parseVisualizationResult(
        visualization, fallbackInputs, fallbackPerspective);

    const auto strategy = nonEmptyText(parameters, "strategy");
    if (strategy && !ModelerStrategies::fromRawValue(*strategy))
        response.unknownStructure =
            unknownStructure(visualization, *strategy, *response.visualization);

    if (const auto diff = Lenient::object(visualization, key("scenario_diff")))
        response.scenarioDiff = readScenarioDiff(*diff);
}

} // namespace

IntelligenceResponse parseResponse(const QJsonObject& reply)
{
    IntelligenceResponse response;
    response.answer = Lenient::text(reply, key("answer")).value_or(QString());
    response.narrative = nonEmptyText(reply, "narrative").value_or(response.answer);
    response.deterministicAnswer = nonEmptyText(reply, "deterministic_answer");
    response.symbol = Lenient::text(reply, key("symbol"));
    if (const auto citations = objectList(reply, "citations"))
        for (const QJsonObject& citation : *citations)
            response.citations.append(readCitation(citation));
    if (const auto breakdown = Lenient::object(reply, key("epistemic_breakdown"))) {
        response.observedFacts = textList(*breakdown, "observed").value_or(QStringList());
        response.modeledFacts = textList(*breakdown, "modeled").value_or(QStringList());
    }
    response.limitations = textList(reply, "limitations").value_or(QStringList());
    response.suggestedFollowups = textList(reply, "suggested_followups").value_or(QStringList());
    response.session = Lenient::text(reply, key("session"));
    response.provenanceNote = Lenient::text(reply, key("provenance_note"));
    response.responseMode = Lenient::text(reply, key("response_mode"));
    response.dataBoundary = Lenient::text(reply, key("data_boundary"));
    response.classification = Lenient::text(reply, key("classification"));
    response.inferenceUsed = Lenient::boolean(reply, key("inference_used")).value_or(false);
    if (const auto visualization = Lenient::object(reply, key("visualization")))
        readVisualization(*visualization, response);
    if (const auto handoff = Lenient::object(reply, key("modeler_handoff")))
        response.modelerHandoff = readHandoff(*handoff);
    return response;
}

} // namespace IntelligenceReplyReader
