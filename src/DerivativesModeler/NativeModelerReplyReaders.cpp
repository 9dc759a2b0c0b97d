/*
 * Translates a scenario into the service's request parameters and reads the service's JSON replies
 * back into modeler values. A number that is not finite or lies outside its range is treated as
 * absent, so both take the same fallback. In a rendered reply the inputs and perspective are
 * settled first, because the surfaces and the fallback texts depend on them.
 * readAuthoritativeSurface and readComparison also track what came from the service and throw when
 * nothing did, while parseVisualizationResult fills gaps without telling its caller. No state is
 * kept between calls.
 */
#include "DerivativesModeler/NativeModelerReplyReaders.h"

#include "DerivativesModeler/ModelerValueRanges.h"
#include "DerivativesModeler/NativeModelerClientError.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "Platform/HttpReasonPhrase.h"
#include "Platform/JsonCodec.h"
#include "Platform/NumberFormat.h"

#include <QJsonArray>
#include <algorithm>

namespace NativeModelerReplyReaders {

namespace {

using ModelerValueRanges::Range;

constexpr int localGridColumns = 28;
constexpr int localGridRows = 20;

using Json::Lenient::object;
using Json::Lenient::text;

std::optional<double> usableNumber(const QJsonValue& value, const Range& range)
{
    return ModelerValueRanges::usable(Json::Lenient::finiteNumber(value), range);
}

// A key that is not there yields an undefined JSON value, which takes the same path as a value of
// the wrong kind.
std::optional<double> numberAt(const QJsonObject& parent, const QString& key, const Range& range)
{
    return usableNumber(parent.value(key), range);
}

// An array whose every element is a number a service may compute.
std::optional<QList<double>> numbers(const QJsonValue& value)
{
    const auto result = Json::Lenient::finiteNumbers(value);
    // One unusable element rejects the whole list, since dropping it would shift the later ones
    // against the other axis. An empty list passes this test, so a caller that needs elements
    // checks for them itself.
    if (!result || !std::all_of(result->begin(), result->end(), [](double number) {
            return ModelerValueRanges::serviceQuantity.contains(number);
        }))
        return std::nullopt;
    return result;
}

QString strikeKey(int n)
{
    return QStringLiteral("strike_k%1").arg(n);
}

ModelerSurfaceGrid localGrid(const ModelerInputs& inputs, ModelerPerspective perspective)
{
    // The flag is true for the volatility perspective alone; any other perspective gets the other
    // kind of preview.
    return ModelerSurfaceGrid::preview(inputs, perspective == ModelerPerspective::volatility,
                                       localGridColumns, localGridRows);
}

// A trace is a surface when its x and y hold numbers and z has one row of x's length per y.
std::optional<ModelerSurfaceGrid> surfaceOfTrace(const QJsonObject& trace,
                                                 const ModelerSurfaceGrid& titles)
{
    if (trace.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("surface")))
        return std::nullopt;
    const auto xs = numbers(trace.value(QStringLiteral("x")));
    const auto ys = numbers(trace.value(QStringLiteral("y")));
    if (!xs || !ys || xs->isEmpty() || ys->isEmpty())
        return std::nullopt;
    const QJsonValue zValue = trace.value(QStringLiteral("z"));
    // With 3 x values and 2 y values, z must hold exactly 2 rows of 3 numbers. The row count is
    // checked here, the length of each row in the loop below, and one unusable cell discards the
    // whole trace rather than leaving a hole.
    if (!zValue.isArray() || zValue.toArray().size() != ys->size())
        return std::nullopt;
    ModelerSurfaceGrid grid;
    for (const QJsonValue& rowValue : zValue.toArray()) {
        // Not const, so that the checked list can be moved into the grid instead of copied.
        auto row = numbers(rowValue);
        if (!row || row->size() != xs->size())
            return std::nullopt;
        grid.z.append(std::move(*row));
    }
    grid.xs = *xs;
    grid.ys = *ys;
    // Axis titles are taken from the local grid; titles the plot may carry are not read.
    grid.xTitle = titles.xTitle;
    grid.yTitle = titles.yTitle;
    grid.zTitle = titles.zTitle;
    return grid;
}

// A reply with a success status that lacks what its verdict rests on is no answer of the
// service: it fails with the service's own "error" text when that says something, else with
// `missing`, a sentence that says what the reply lacked.
[[noreturn]] void refuseUnfoundedReply(const QJsonObject& reply, const QString& missing)
{
    // Both paths throw, so callers need no return after the call. The service's own text goes out
    // as a server error with status 200, because the request itself succeeded; otherwise the
    // failure counts as one of decoding.
    const std::optional<QString> error = text(reply, QStringLiteral("error"));
    if (error && HttpReasonPhrase::hasWords(*error))
        throw NativeModelerClientError::serverError(200, *error);
    throw NativeModelerClientError::decodingError(missing);
}

// A rendered result as it is read, and whether the service itself gave the scenario and a
// surface: without them the output is made of the request and the console's own grid.
struct RenderedReading
{
    // The two flags stay outside the output, so they reach only the reader that must judge the
    // reply and not the code that displays it.
    ModelerAuthoritativeOutput output;
    bool scenarioFromService = false;
    bool surfaceFromService = false;
};

} // namespace

// The counterpart of parseInputs: a key renamed on one side only would make the other side fall
// back to its default. Percentages travel as percentages, so a rate of 4.5 % is written as 4.5 and
// not 0.045.
QJsonObject parametersDict(const ModelerInputs& inputs)
{
    QJsonObject parameters{
        {QStringLiteral("assumption_profile"), QStringLiteral("synthetic_modeler_v1")},
        {QStringLiteral("strategy"), ModelerStrategies::rawValue(inputs.kind)},
        {QStringLiteral("underlying_price"), inputs.underlying},
        {QStringLiteral("dte_days"), inputs.dteDays},
        {QStringLiteral("implied_volatility_pct"), inputs.ivPct},
        {QStringLiteral("risk_free_rate_pct"), inputs.ratePct},
        {QStringLiteral("dividend_yield_pct"), inputs.dividendPct},
    };
    // List positions count from 0 and keys from 1: strikes[0] is written as strike_k1.
    for (int i = 0; i < inputs.strikes.size(); ++i)
        parameters.insert(strikeKey(i + 1), inputs.strikes[i]);
    return parameters;
}

std::optional<ModelerInputs> parseInputs(const std::optional<QJsonObject>& parameters)
{
    using namespace ModelerValueRanges;
    if (!parameters || parameters->isEmpty())
        return std::nullopt;
    const QJsonObject& p = *parameters;
    const auto strategyText = text(p, QStringLiteral("strategy"));
    const auto strategy =
        strategyText ? ModelerStrategies::fromRawValue(*strategyText) : std::nullopt;
    // The strategy is the one member without a default, because it decides how many strikes to
    // read and which defaults replace them.
    if (!strategy)
        return std::nullopt;

    ModelerInputs inputs;
    inputs.kind = *strategy;
    // Read before the strikes, since the default strikes below are derived from this price, even
    // when it is itself the default of 100.
    inputs.underlying = numberAt(p, QStringLiteral("underlying_price"), price).value_or(100.0);
    inputs.dteDays = 30;
    // The range has to be written with its namespace because the new variable of the same name
    // already hides it in its own initializer. The value is checked as a double first and then
    // converted within 0 and the maximum, as casting an out-of-range double to int is undefined;
    // failing either step leaves 30 days.
    if (const auto days = numberAt(p, QStringLiteral("dte_days"), ModelerValueRanges::days))
        inputs.dteDays =
            int(NumberFormat::toIntegerInRange(*days, 0, qint64(ModelerValueRanges::days.maximum))
                    .value_or(30));
    inputs.ivPct =
        numberAt(p, QStringLiteral("implied_volatility_pct"), volatilityPct).value_or(30.0);
    inputs.ratePct = numberAt(p, QStringLiteral("risk_free_rate_pct"), ratePct).value_or(4.5);
    inputs.dividendPct =
        numberAt(p, QStringLiteral("dividend_yield_pct"), dividendPct).value_or(0.0);

    const int count = ModelerStrategies::strikeCount(inputs.kind);
    // Keys beyond the strategy's count are ignored. A missing strike is skipped here, which makes
    // the list too short for the test that follows.
    for (int n = 1; n <= count; ++n)
        if (const auto strike = numberAt(p, strikeKey(n), price))
            inputs.strikes.append(*strike);
    // If a two-strike strategy gets only strike_k2 = 105, the list holds 105 in first place, where
    // it would pass for the first strike. One entry is less than two, so both strikes are replaced
    // by defaults.
    if (inputs.strikes.size() < count) // a partial list is never kept
        inputs.strikes = ModelerStrategies::defaultStrikes(inputs.kind, inputs.underlying);
    return inputs;
}

PlotSurfaces parsePlotlySurfaces(const std::optional<QJsonObject>& plot,
                                 const ModelerInputs& inputs, ModelerPerspective perspective)
{
    // The plot is not even looked at here, and mainSurfaceFromPlot stays false whatever the reply
    // holds.
    if (perspective == ModelerPerspective::payoff)
        return {};
    // Built even when the plot turns out usable, because its axis titles go onto the plot's
    // surfaces.
    const ModelerSurfaceGrid local = localGrid(inputs, perspective);
    // Without a plot this is a null value, which fails the array test and leads to the local grid.
    const QJsonValue data = plot ? plot->value(QStringLiteral("data")) : QJsonValue();
    if (!data.isArray())
        return {local, {}};
    QList<std::pair<QString, ModelerSurfaceGrid>> surfaces;
    for (const QJsonValue& traceValue : data.toArray()) {
        // An element that is not an object voids the whole plot, including surfaces already
        // collected. An object that is merely no usable surface, such as a line trace, is skipped
        // and the rest still count.
        if (!traceValue.isObject()) // "data" must be an array of objects
            return {local, {}};
        const QJsonObject trace = traceValue.toObject();
        if (auto grid = surfaceOfTrace(trace, local))
            surfaces.append(
                {text(trace, QStringLiteral("name")).value_or(QStringLiteral("Combined Strategy")),
                 std::move(*grid)});
    }
    if (surfaces.isEmpty())
        return {local, {}};
    PlotSurfaces result;
    // Taking the first surface out keeps it from appearing twice: three usable traces give one
    // main surface and two named ones. The main surface's own name is dropped.
    result.mainSurface = surfaces.takeFirst().second;
    result.namedSurfaces = std::move(surfaces);
    result.mainSurfaceFromPlot = true;
    return result;
}

namespace {

RenderedReading readRendered(const QJsonObject& result, const ModelerInputs& fallbackInputs,
                             ModelerPerspective fallbackPerspective)
{
    const QJsonObject scenario = object(result, QStringLiteral("scenario")).value_or(QJsonObject());
    // Accepts both shapes: parameters nested under their own key, or lying directly in the
    // scenario.
    const QJsonObject parameters =
        object(scenario, QStringLiteral("parameters")).value_or(scenario);

    RenderedReading reading;
    ModelerAuthoritativeOutput& output = reading.output;
    const std::optional<ModelerInputs> served = parseInputs(parameters);
    reading.scenarioFromService = served.has_value();
    // The fallback is all or nothing: without a known strategy none of the service's numbers are
    // used, and the caller's inputs stand unchanged.
    output.inputs = served.value_or(fallbackInputs);
    const QString preferredView =
        text(result, QStringLiteral("preferred_view")).value_or(QStringLiteral("3d"));
    // The scenario's own perspective wins, then a preferred view of "payoff", then the caller's.
    // The "3d" default above matters only in being different from "payoff".
    output.perspective =
        ModelerPerspectives::fromServer(text(scenario, QStringLiteral("perspective")))
            .value_or(preferredView == u"payoff" ? ModelerPerspective::payoff
                                                 : fallbackPerspective);

    const QJsonObject didactic = object(result, QStringLiteral("didactic")).value_or(QJsonObject());
    std::optional<QJsonObject> plot = object(result, QStringLiteral("interactive_plot"));
    // The second key is tried only when the first holds no object; an interactive_plot without a
    // usable trace leads to the local grid, not to plotly_figure.
    if (!plot)
        plot = object(result, QStringLiteral("plotly_figure"));
    PlotSurfaces surfaces = parsePlotlySurfaces(plot, output.inputs, output.perspective);
    reading.surfaceFromService = surfaces.mainSurfaceFromPlot;
    output.mainSurface = std::move(surfaces.mainSurface);
    output.legSurfaces = std::move(surfaces.namedSurfaces);

    const QString strategyTitle = ModelerStrategies::title(output.inputs.kind);
    // Each text is looked for in the didactic part first, then in the scenario, and is composed
    // locally only as a last resort.
    output.title = text(didactic, QStringLiteral("strategy_title"))
                       .value_or(text(scenario, QStringLiteral("title"))
                                     .value_or(strategyTitle + QStringLiteral(" \u00b7 ") +
                                               ModelerPerspectives::label(output.perspective)));
    output.subtitle =
        text(didactic, QStringLiteral("perspective_name"))
            .value_or(text(scenario, QStringLiteral("subtitle"))
                          .value_or(QStringLiteral("Theoretical European BSM surface")));
    output.explanation =
        text(didactic, QStringLiteral("narrative"))
            .value_or(text(scenario, QStringLiteral("explanation"))
                          .value_or(QStringLiteral("Modeled ") + strategyTitle.toLower() +
                                    QStringLiteral(" scenario.")));
    const QJsonObject plotObject = plot.value_or(QJsonObject());
    output.disclosure =
        text(plotObject, QStringLiteral("disclosure"))
            .value_or(text(result, QStringLiteral("disclosure"))
                          .value_or(QStringLiteral(
                              "Theoretical European Black-Scholes-Merton model. "
                              "Hypothetical inputs; not observed exchange quotes.")));
    return reading;
}

} // namespace

ModelerAuthoritativeOutput parseVisualizationResult(const QJsonObject& result,
                                                    const ModelerInputs& fallbackInputs,
                                                    ModelerPerspective fallbackPerspective)
{
    return readRendered(result, fallbackInputs, fallbackPerspective).output;
}

ModelerAuthoritativeOutput readAuthoritativeSurface(const QJsonObject& reply,
                                                    const ModelerInputs& requested,
                                                    ModelerPerspective fallbackPerspective)
{
    RenderedReading reading = readRendered(reply, requested, fallbackPerspective);
    // Either one is enough: a served scenario may be shown with the local grid, and a served
    // surface with the requested inputs. In the payoff perspective no surface is ever read, so the
    // scenario alone decides.
    if (!reading.scenarioFromService && !reading.surfaceFromService)
        refuseUnfoundedReply(
            reply, QStringLiteral("The modeler service's reply held no surface and no scenario."));
    // A member of a local object is not moved implicitly on return; without the explicit move the
    // grids would be copied.
    return std::move(reading.output);
}

ModelerScenarioInterpretation readInterpretation(const QJsonObject& reply,
                                                 ModelerPerspective requested)
{
    // Falls back to the reply itself, so a flat reply with the strategy at its top level is read
    // too; readRendered does not accept that shape.
    const QJsonObject scenario = object(reply, QStringLiteral("scenario")).value_or(reply);
    const QJsonObject parameters =
        object(scenario, QStringLiteral("parameters")).value_or(scenario);
    const auto inputs = parseInputs(parameters);
    // There are no fallback inputs here, since showing other inputs would pass them off as the
    // reading of the prompt.
    if (!inputs)
        throw NativeModelerClientError::decodingError(
            QStringLiteral("Could not parse scenario parameters from response."));
    ModelerScenarioInterpretation interpretation;
    interpretation.inputs = *inputs;
    interpretation.perspective =
        ModelerPerspectives::fromServer(text(scenario, QStringLiteral("perspective")))
            .value_or(requested);
    interpretation.explanation = text(scenario, QStringLiteral("explanation"));
    return interpretation;
}

ModelerComparisonReport readComparison(const QJsonObject& reply, const ModelerInputs& scenarioA,
                                       const ModelerInputs& scenarioB)
{
    using ModelerValueRanges::serviceQuantity;
    // The change and its terms may be nested or lie flat in the reply, but the two scenario values
    // are read from the top level only.
    const QJsonObject attribution = object(reply, QStringLiteral("attribution")).value_or(reply);
    const auto figure = [&](const QJsonObject& parent, const char* key) {
        return numberAt(parent, QString::fromLatin1(key), serviceQuantity);
    };
    const std::optional<double> aValue = figure(reply, "scenario_a_value");
    const std::optional<double> bValue = figure(reply, "scenario_b_value");
    const std::optional<double> total = figure(attribution, "total_change");
    const std::optional<double> delta = figure(attribution, "delta_pnl");
    const std::optional<double> gamma = figure(attribution, "gamma_pnl");
    const std::optional<double> vega = figure(attribution, "vega_pnl");
    const std::optional<double> theta = figure(attribution, "theta_pnl");
    const std::optional<double> rho = figure(attribution, "rho_pnl");
    const std::optional<double> residual = figure(attribution, "residual");
    // The local values fill what the service left out, but they cannot stand for all of it.
    if (!aValue && !bValue && !total && !delta && !gamma && !vega && !theta && !rho && !residual)
        refuseUnfoundedReply(
            reply, QStringLiteral("The modeler service's reply held no attribution figures."));

    ModelerComparisonReport report;
    report.scenarioAValue = aValue.value_or(NativeModelerMath::entryCostPerShare(scenarioA));
    report.scenarioBValue = bValue.value_or(NativeModelerMath::entryCostPerShare(scenarioB));
    // The change runs from A to B: values of 4.20 and 5.00 give +0.80. Both values must be filled
    // in before this line.
    report.totalChange = total.value_or(report.scenarioBValue - report.scenarioAValue);
    report.deltaContribution = delta.value_or(0.0);
    report.gammaContribution = gamma.value_or(0.0);
    report.vegaContribution = vega.value_or(0.0);
    report.thetaContribution = theta.value_or(0.0);
    report.rhoContribution = rho.value_or(0.0);
    // Comes last because it closes the sum: a total of 0.80 with terms 0.50, 0.10, 0.30, -0.15 and
    // 0.02 (together 0.77) leaves 0.03. A term left out counts as zero, so its share ends up in
    // this residual.
    report.higherOrderResidual =
        residual.value_or(report.totalChange - (report.deltaContribution +
                                                report.gammaContribution + report.vegaContribution +
                                                report.thetaContribution + report.rhoContribution));

    report.notes = {
        QStringLiteral("Authoritative 5-Greek Taylor attribution from /api/modeler/compare.")};
    // The service's notes replace the default note instead of joining it.
    if (auto notes = Json::Lenient::texts(reply.value(QStringLiteral("notes"))))
        report.notes = std::move(*notes);

    // A local stand-in beside the service's figures would read as the service's: what the reply
    // left out, and cannot be had from what it gave, is marked missing, and the report is no
    // attribution the service verified.
    using Figure = ModelerComparisonReport::Figure;
    // Both values must come from the service. With only A given and no total, the change above
    // rests on a local B and is therefore marked missing.
    const bool totalKnown = total || (aValue && bValue);
    const bool termsKnown = delta && gamma && vega && theta && rho;
    const std::pair<bool, Figure> known[] = {
        {aValue.has_value(), Figure::scenarioAValue},
        {bValue.has_value(), Figure::scenarioBValue},
        {totalKnown, Figure::totalChange},
        {delta.has_value(), Figure::delta},
        {gamma.has_value(), Figure::gamma},
        {vega.has_value(), Figure::vega},
        {theta.has_value(), Figure::theta},
        {rho.has_value(), Figure::rho},
        {residual || (totalKnown && termsKnown), Figure::residual},
    };
    for (const auto& [given, figure] : known)
        if (!given)
            report.missing.append(figure);
    // A total or residual derived purely from served figures does not cost the report its verified
    // state; any single entry in the missing list does.
    report.isServerVerified = report.missing.isEmpty();
    return report;
}

} // namespace NativeModelerReplyReaders
