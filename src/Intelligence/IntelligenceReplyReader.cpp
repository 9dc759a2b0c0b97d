#include "Intelligence/IntelligenceReplyReader.h"

#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerStrategy.h"
#include "DerivativesModeler/ModelerValueRanges.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"
#include "Platform/JsonBounds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>

namespace IntelligenceReplyReader {

namespace {

namespace Lenient = Json::Lenient;

constexpr int defaultHandoffDays = 30;

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// "a number", "text", ...: what a JSON value is, as a sentence names it.
QString kindOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QString quoted(const QString& path)
{
    return u'\u201c' + path + u'\u201d';
}

// Reads one reply, noting every value that is there but of a kind the reader cannot use. Such
// a value still counts as absent and its default applies, so the rest of the reply is kept; a
// null counts as absent without a note.
class Reading
{
public:
    explicit Reading(QStringList& unreadable) : m_unreadable(unreadable) {}

    // The member, when present and not null.
    static std::optional<QJsonValue> member(const QJsonObject& object, const char* name)
    {
        const QJsonValue value = object.value(key(name));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return value;
    }

    void note(const QString& path, const QJsonValue& value, const char* wanted)
    {
        m_unreadable.append(QStringLiteral("%1 is %2, not %3.")
                                .arg(quoted(path), kindOf(value), QString::fromLatin1(wanted)));
    }

    std::optional<QString> text(const QJsonObject& object, const char* name, const QString& path)
    {
        const auto value = member(object, name);
        if (!value)
            return std::nullopt;
        if (!value->isString()) {
            note(path, *value, "text");
            return std::nullopt;
        }
        return value->toString();
    }

    std::optional<QString> nonEmptyText(const QJsonObject& object, const char* name,
                                        const QString& path)
    {
        std::optional<QString> value = text(object, name, path);
        if (value && value->isEmpty())
            return std::nullopt;
        return value;
    }

    std::optional<bool> flag(const QJsonObject& object, const char* name, const QString& path)
    {
        const auto value = member(object, name);
        if (!value)
            return std::nullopt;
        if (!value->isBool()) {
            note(path, *value, "true or false");
            return std::nullopt;
        }
        return value->toBool();
    }

    std::optional<double> number(const QJsonObject& object, const char* name, const QString& path)
    {
        const auto value = member(object, name);
        if (!value)
            return std::nullopt;
        const auto number = Lenient::finiteNumber(*value);
        if (!number)
            note(path, *value, "a number");
        return number;
    }

    std::optional<QJsonObject> object(const QJsonObject& parent, const char* name,
                                      const QString& path)
    {
        const auto value = member(parent, name);
        if (!value)
            return std::nullopt;
        if (!value->isObject()) {
            note(path, *value, "an object");
            return std::nullopt;
        }
        return value->toObject();
    }

    // A list whose every element is of the wanted kind; one element of another kind makes the
    // whole list absent.
    std::optional<QJsonArray> listOf(const QJsonObject& parent, const char* name,
                                     const QString& path, QJsonValue::Type kind,
                                     const char* elementName)
    {
        const auto value = member(parent, name);
        if (!value)
            return std::nullopt;
        if (!value->isArray()) {
            note(path, *value, "a list");
            return std::nullopt;
        }
        const QJsonArray array = value->toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            if (array[i].type() != kind) {
                m_unreadable.append(QStringLiteral("%1 is %2, not %3, so none of %4 was read.")
                                        .arg(quoted(QStringLiteral("%1[%2]").arg(path).arg(i)),
                                             kindOf(array[i]), QString::fromLatin1(elementName),
                                             quoted(path)));
                return std::nullopt;
            }
        return array;
    }

    std::optional<QStringList> textList(const QJsonObject& parent, const char* name,
                                        const QString& path)
    {
        const auto array = listOf(parent, name, path, QJsonValue::String, "text");
        if (!array)
            return std::nullopt;
        QStringList texts;
        texts.reserve(array->size());
        for (const QJsonValue& element : *array)
            texts.append(element.toString());
        return texts;
    }

private:
    QStringList& m_unreadable;
};

IntelligenceCitation readCitation(const QJsonObject& object, const QString& path, Reading& read)
{
    const auto field = [&](const char* name, const QString& fallback) {
        return read.text(object, name, path + u'.' + key(name)).value_or(fallback);
    };
    return {field("kind", QStringLiteral("citation")), field("title", QStringLiteral("Source")),
            field("source", QStringLiteral("Public source")), field("date", QString()),
            field("url", QString())};
}

IntelligenceScenarioDiff readScenarioDiff(const QJsonObject& object, Reading& read)
{
    const QString path = QStringLiteral("visualization.scenario_diff.");
    const auto text = [&](const char* name, const QString& fallback) {
        return read.text(object, name, path + key(name)).value_or(fallback);
    };
    const auto number = [&](const char* name) {
        return read.number(object, name, path + key(name)).value_or(0.0);
    };
    IntelligenceScenarioDiff diff;
    diff.previousSummary = text("previous_summary", QString());
    diff.currentSummary = text("current_summary", QString());
    diff.deltaOptionPremiumPerShare = number("delta_option_premium_per_share");
    diff.deltaOptionPremiumPerContract = number("delta_option_premium_per_contract");
    diff.previousBreakeven = text("previous_breakeven", QStringLiteral("None"));
    diff.currentBreakeven = text("current_breakeven", QStringLiteral("None"));
    return diff;
}

// Days are clamped while still a double, so 1e300 or -5 never reaches an integer conversion;
// the fraction is dropped afterwards.
int handoffDays(const QJsonObject& object, Reading& read)
{
    const auto days = read.number(object, "dte_days", QStringLiteral("modeler_handoff.dte_days"));
    if (!days)
        return defaultHandoffDays;
    return int(std::trunc(ModelerValueRanges::clamped(*days, ModelerValueRanges::typed::days)));
}

IntelligenceModelerHandoff readHandoff(const QJsonObject& object, Reading& read)
{
    const auto path = [](const char* name) {
        return QStringLiteral("modeler_handoff.") + key(name);
    };
    IntelligenceModelerHandoff handoff;
    if (const auto strikes = Reading::member(object, "strikes")) {
        // Every number is taken; anything else in the list is skipped.
        if (!strikes->isArray())
            read.note(path("strikes"), *strikes, "a list");
        const QJsonArray elements = strikes->toArray();
        for (qsizetype i = 0; i < elements.size(); ++i)
            if (const auto strike = Lenient::finiteNumber(elements[i]))
                handoff.strikes.append(*strike);
            else
                read.note(path("strikes") + QStringLiteral("[%1]").arg(i), elements[i], "a number");
    }
    handoff.available = read.flag(object, "available", path("available")).value_or(false);
    handoff.symbol = read.nonEmptyText(object, "symbol", path("symbol"));
    handoff.strategy = read.nonEmptyText(object, "strategy", path("strategy"));
    handoff.dteDays = handoffDays(object, read);
    handoff.expirationDate = read.nonEmptyText(object, "expiration_date", path("expiration_date"));
    handoff.expirationKind = read.nonEmptyText(object, "expiration_kind", path("expiration_kind"));
    handoff.impliedVolatilityPct =
        read.number(object, "implied_volatility_pct", path("implied_volatility_pct"));
    handoff.needsSpot = read.flag(object, "needs_spot", path("needs_spot")).value_or(true);
    handoff.illustrativePrompt =
        read.nonEmptyText(object, "illustrative_prompt", path("illustrative_prompt"));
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

// A scenario of a known structure without a usable spot would be priced at the modeler's
// default of $100, a price that has nothing to do with the structure's strikes. Whatever the
// hand-off's "needs_spot" says (a spread on 500/510 priced at $100 is worth nothing either way),
// the scenario is placed at the middle of its strikes instead, before the modeler's reader
// derives anything (its stand-in surface included) from it. Returns the visualization to read and
// the spot that was assumed.
std::pair<QJsonObject, std::optional<double>> placedAtStrikes(const QJsonObject& visualization)
{
    const QJsonObject parameters = scenarioParameters(visualization);
    const auto given = NativeModelerReplyReaders::parseInputs(parameters);
    const bool hasSpot =
        ModelerValueRanges::usable(Lenient::finiteNumber(parameters, key("underlying_price")),
                                   ModelerValueRanges::price)
            .has_value();
    if (!given || hasSpot)
        return {visualization, std::nullopt};
    const double spot = IntelligenceModelerHandoff::middleOfStrikes(given->strikes);
    QJsonObject scenario = Lenient::object(visualization, key("scenario")).value_or(QJsonObject());
    if (auto nested = Lenient::object(scenario, key("parameters"))) {
        nested->insert(key("underlying_price"), spot);
        scenario.insert(key("parameters"), *nested);
    } else {
        scenario.insert(key("underlying_price"), spot);
    }
    QJsonObject placed = visualization;
    placed.insert(key("scenario"), scenario);
    return {placed, spot};
}

void readVisualization(const QJsonObject& given, IntelligenceResponse& response, Reading& read)
{
    const auto [visualization, assumedSpot] = placedAtStrikes(given);
    response.assumedSpot = assumedSpot;
    const QJsonObject parameters = scenarioParameters(visualization);
    const ModelerInputs fallbackInputs = NativeModelerReplyReaders::parseInputs(parameters)
                                             .value_or(ModelerPresets::all().first().inputs);
    const ModelerPerspective fallbackPerspective =
        Lenient::text(visualization, key("preferred_view")) == QStringLiteral("payoff")
            ? ModelerPerspective::payoff
            : ModelerPerspective::time;
    response.visualization = NativeModelerReplyReaders::parseVisualizationResult(
        visualization, fallbackInputs, fallbackPerspective);

    const auto strategy = Lenient::text(parameters, key("strategy"));
    if (strategy && !strategy->isEmpty() && !ModelerStrategies::fromRawValue(*strategy))
        response.unknownStructure =
            unknownStructure(visualization, *strategy, *response.visualization);

    if (const auto diff = read.object(visualization, "scenario_diff",
                                      QStringLiteral("visualization.scenario_diff")))
        response.scenarioDiff = readScenarioDiff(*diff, read);
}

// The value of a body that is one bare JSON value, such as null or a text; none otherwise.
std::optional<QJsonValue> bareValue(const QByteArray& body)
{
    // Only what can begin a bare value is read again: an HTML page is not copied to be parsed.
    const auto start = std::find_if_not(body.begin(), body.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    });
    if (start == body.end() || !QByteArrayView("ntf\"-0123456789").contains(*start))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

// Where in the body the JSON reader stopped, and why.
QString unreadableBody(const QByteArray& body, const QJsonParseError& error)
{
    if (body.trimmed().isEmpty())
        return QStringLiteral("The reply is empty.");
    return QStringLiteral("The reply is not JSON that can be read: %1 at byte %2 of %3.")
        .arg(error.errorString())
        .arg(std::min<qsizetype>(error.offset, body.size())) // Qt may count one past the end
        .arg(body.size());
}

} // namespace

IntelligenceResponse parseResponse(const QJsonObject& reply)
{
    IntelligenceResponse response;
    Reading read(response.unreadableParts);
    response.answer = read.text(reply, "answer", key("answer")).value_or(QString());
    response.narrative =
        read.nonEmptyText(reply, "narrative", key("narrative")).value_or(response.answer);
    response.deterministicAnswer =
        read.nonEmptyText(reply, "deterministic_answer", key("deterministic_answer"));
    response.symbol = read.text(reply, "symbol", key("symbol"));
    if (const auto citations =
            read.listOf(reply, "citations", key("citations"), QJsonValue::Object, "an object"))
        for (qsizetype i = 0; i < citations->size(); ++i)
            response.citations.append(readCitation(citations->at(i).toObject(),
                                                   QStringLiteral("citations[%1]").arg(i), read));
    if (const auto breakdown =
            read.object(reply, "epistemic_breakdown", key("epistemic_breakdown"))) {
        response.observedFacts =
            read.textList(*breakdown, "observed", QStringLiteral("epistemic_breakdown.observed"))
                .value_or(QStringList());
        response.modeledFacts =
            read.textList(*breakdown, "modeled", QStringLiteral("epistemic_breakdown.modeled"))
                .value_or(QStringList());
    }
    response.limitations =
        read.textList(reply, "limitations", key("limitations")).value_or(QStringList());
    response.suggestedFollowups =
        read.textList(reply, "suggested_followups", key("suggested_followups"))
            .value_or(QStringList());
    response.session = read.text(reply, "session", key("session"));
    response.provenanceNote = read.text(reply, "provenance_note", key("provenance_note"));
    response.responseMode = read.text(reply, "response_mode", key("response_mode"));
    response.dataBoundary = read.text(reply, "data_boundary", key("data_boundary"));
    response.classification = read.text(reply, "classification", key("classification"));
    response.inferenceUsed =
        read.flag(reply, "inference_used", key("inference_used")).value_or(false);
    // The hand-off first: whether it still needs a spot decides where the visualization sits.
    if (const auto handoff = read.object(reply, "modeler_handoff", key("modeler_handoff")))
        response.modelerHandoff = readHandoff(*handoff, read);
    if (const auto visualization = read.object(reply, "visualization", key("visualization")))
        readVisualization(*visualization, response, read);
    return response;
}

IntelligenceResponse readReplyBody(const QByteArray& body)
{
    // A list longer than any answer holds is cut before the reply is parsed, and the answer
    // says so; the rest of the reply is kept.
    Json::Bounds::Trimmed trimmed;
    try {
        trimmed = Json::Bounds::trimmed(body);
    } catch (const Json::TooManyItems& refusal) {
        IntelligenceResponse response;
        response.unreadableParts.append(refusal.description());
        return response;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.document, &error);
    if (error.error != QJsonParseError::NoError) {
        IntelligenceResponse response;
        // Qt reads no bare value (null, text, a number) as a document, though JSON allows one:
        // such a reply is JSON, only no object.
        if (const std::optional<QJsonValue> bare = bareValue(trimmed.document))
            response.unreadableParts.append(
                QStringLiteral("The reply is %1, not an object.").arg(kindOf(*bare)));
        else
            response.unreadableParts.append(unreadableBody(trimmed.document, error));
        return response;
    }
    if (!document.isObject()) {
        IntelligenceResponse response;
        response.unreadableParts.append(
            QStringLiteral("The reply is %1, not an object.")
                .arg(document.isArray() ? QStringLiteral("a list") : QStringLiteral("null")));
        return response;
    }
    IntelligenceResponse response = parseResponse(document.object());
    // Every key is optional, but a reply without an answer would show as an empty one.
    if (response.answer.trimmed().isEmpty() && response.narrative.trimmed().isEmpty() &&
        !response.deterministicAnswer)
        response.unreadableParts.prepend(QStringLiteral("The reply holds no answer."));
    for (const Json::Bounds::Cut& cut : trimmed.cuts)
        response.unreadableParts.append(cut.sentence());
    return response;
}

} // namespace IntelligenceReplyReader
