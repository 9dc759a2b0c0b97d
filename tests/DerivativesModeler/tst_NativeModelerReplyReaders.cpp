/*
 * Checks how the modeler service's JSON replies become scenario inputs, plot surfaces, comparison
 * reports and interpretations. Each test builds a reply in memory, passes it to a reader and
 * compares the result with literal figures or with what the local model gives for the same
 * scenario. Figures that are absent or unusable are replaced by defaults, local surfaces or
 * locally computed values, and a comparison report also lists which figures the service did not
 * supply. Two kinds of reply have no such substitute and must throw: a comparison without a usable
 * attribution figure and an interpretation without a usable strategy.
 */
#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/NativeModelerClientError.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"

#include <QJsonArray>
#include <QTest>
#include <limits>

using namespace NativeModelerReplyReaders;

namespace {

// JSON text has no spelling for NaN or an infinity, so these values reach the readers through
// objects built in memory. NaN also compares false against any bound, so a range check has to be
// written to accept good values rather than to reject bad ones.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// The braces fill the fields by position: strategy, underlying 250, strikes, 45 days, then
// volatility 34, rate 4.5 and dividend yield 0, these last three in percent. Many tests pass this
// scenario as the caller's own, so a result equal to it shows that the reader fell back to the
// caller.
const ModelerInputs longCall{ModelerStrategy::longCall, 250, {260}, 45, 34, 4.5, 0};

// Builds the trace without checking its shape, so that the malformed rows below can use it too. A
// well-formed z holds one row per y value, and each row holds one entry per x value.
QJsonObject surfaceTrace(const QString& name, const QJsonArray& x, const QJsonArray& y,
                         const QJsonArray& z)
{
    return {{QStringLiteral("type"), QStringLiteral("surface")},
            {QStringLiteral("name"), name},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("z"), z}};
}

// A 2 x 2 surface trace whose z starts at `base`.
QJsonObject smallTrace(const QString& name, double base)
{
    // With base 1 the rows are {1, 2} and {3, 4}: the first belongs to y = 0, the second to y =
    // 45. Different bases let a test tell from a single z value which trace a surface came from.
    return surfaceTrace(name, {240, 260}, {0, 45},
                        {QJsonArray{base, base + 1}, QJsonArray{base + 2, base + 3}});
}

// Takes a plain array rather than a list of objects, so a test can also put in an entry that is no
// trace at all.
QJsonObject plotOf(const QJsonArray& traces)
{
    return {{QStringLiteral("data"), traces}};
}

ModelerSurfaceGrid localGrid(const ModelerInputs& inputs, bool volatility = false)
{
    // The sizes 28 and 20 have to match those the readers use for their own fallback surface,
    // because the tests compare whole grids for equality. Changing them on one side alone breaks
    // each fallback check.
    return ModelerSurfaceGrid::preview(inputs, volatility, 28, 20);
}

} // namespace

// Qt Test finds the private slots by name and runs a slot once per row of the slot with the same
// name plus _data. The tests share only the constants and helpers above, so none depends on
// another having run first.
class tst_NativeModelerReplyReaders : public QObject
{
    Q_OBJECT

private slots:
    void parametersObject()
    {
        // Every field differs from the default the reader would use, except the rate of 4.5, so
        // the round trip at the end cannot pass merely because a key was lost and its default took
        // over.
        const ModelerInputs condor{
            ModelerStrategy::ironCondor, 215, {195, 205, 225, 235}, 45, 26, 4.5, 0.5};
        const QJsonObject parameters = parametersDict(condor);
        QCOMPARE(parameters.value(QStringLiteral("assumption_profile")).toString(),
                 QStringLiteral("synthetic_modeler_v1"));
        QCOMPARE(parameters.value(QStringLiteral("strategy")).toString(),
                 QStringLiteral("iron_condor"));
        QCOMPARE(parameters.value(QStringLiteral("underlying_price")).toDouble(), 215.0);
        QCOMPARE(parameters.value(QStringLiteral("dte_days")).toInt(), 45);
        QCOMPARE(parameters.value(QStringLiteral("implied_volatility_pct")).toDouble(), 26.0);
        QCOMPARE(parameters.value(QStringLiteral("risk_free_rate_pct")).toDouble(), 4.5);
        QCOMPARE(parameters.value(QStringLiteral("dividend_yield_pct")).toDouble(), 0.5);
        QCOMPARE(parameters.value(QStringLiteral("strike_k1")).toDouble(), 195.0);
        QCOMPARE(parameters.value(QStringLiteral("strike_k4")).toDouble(), 235.0);
        // Seven keys describe the profile, strategy, underlying, days, volatility, rate and yield,
        // and four strikes bring the total to 11. A new key must be counted here.
        QCOMPARE(parameters.size(), 11);
        // One key per strike in the list, whatever the strategy takes.
        const ModelerInputs twoStrikeCall{
            ModelerStrategy::longCall, 100, {100, 110}, 30, 30, 4.5, 0};
        // A long call uses one strike, yet the second one in the list is still written. The writer
        // goes by the length of the list, while the reader goes by the number of strikes the
        // strategy needs.
        QVERIFY(parametersDict(twoStrikeCall).contains(QStringLiteral("strike_k2")));
        // The parameters read back as the same scenario.
        QCOMPARE(NativeModelerReplyReaders::parseInputs(parametersDict(condor)), condor);
    }

    void parseInputs_data()
    {
        QTest::addColumn<QJsonObject>("parameters");
        // Qt Test checks the type of each value against its column at run time. That is why the
        // rows wrap the expected inputs in std::optional and spell out an empty optional where
        // parsing must fail.
        QTest::addColumn<std::optional<ModelerInputs>>("expected");
        const QJsonObject bull{{QStringLiteral("strategy"), QStringLiteral("bull_call_spread")}};
        // Works on a copy of the strategy-only object, so no row sees the members of another. A
        // row therefore states just the keys it is about, and whatever else it expects comes from
        // the defaults.
        const auto with = [&](std::initializer_list<std::pair<const char*, QJsonValue>> members) {
            QJsonObject object = bull;
            for (const auto& [key, value] : members)
                object.insert(QLatin1String(key), value);
            return object;
        };
        // These are the values the reader must supply for a bull call spread when a key is
        // missing: underlying 100, strikes 97 and 105, 30 days, volatility 30, rate 4.5 and no
        // dividend yield.
        const ModelerInputs defaults{
            ModelerStrategy::bullCallSpread, 100, {97, 105}, 30, 30, 4.5, 0};
        const auto defaultsWith = [&](auto change) {
            ModelerInputs inputs = defaults;
            change(inputs);
            return std::optional(inputs);
        };

        QTest::newRow("strategy alone takes every default") << bull << std::optional(defaults);
        // The spread needs two strikes and one was given, so 140 is dropped and both defaults
        // return. Mixing the two would pair 140 with the default 105 and turn the order of the
        // strikes around.
        QTest::newRow("a partial strike list is never kept")
            << with({{"strike_k1", 140}}) << std::optional(defaults);
        QTest::newRow("both strikes")
            << with({{"strike_k1", 140}, {"strike_k2", 150}}) << defaultsWith([](ModelerInputs& i) {
                   i.strikes = {140, 150};
               });
        QTest::newRow("strike keys beyond the count are not read")
            << with({{"strike_k1", 140}, {"strike_k2", 150}, {"strike_k3", 160}})
            << defaultsWith([](ModelerInputs& i) {
                   i.strikes = {140, 150};
               });
        // 30.9 becomes 30, not 31: the fraction is cut off, not rounded. As 30 is also the
        // default, this row alone cannot tell truncation from a rejected value.
        QTest::newRow("days are truncated")
            << with({{"dte_days", 30.9}}) << defaultsWith([](ModelerInputs& i) { i.dteDays = 30; });
        QTest::newRow("default strikes follow the underlying")
            << with({{"underlying_price", 142}}) << defaultsWith([](ModelerInputs& i) {
                   i.underlying = 142;
                   // The default strikes are derived from the underlying actually read, not from
                   // 100. 97% and 105% of 142 are 137.74 and 149.1, which at the nearest half give
                   // the expected 137.5 and 149.
                   i.strikes = {137.5, 149};
               });
        // The text "5" is not converted to a number, so the rate stays at 4.5. Quoted numbers
        // count as missing throughout these readers.
        QTest::newRow("text where a number belongs is missing")
            << with({{"risk_free_rate_pct", QStringLiteral("5")}}) << std::optional(defaults);
        QTest::newRow("strategy in other letter case")
            << QJsonObject{{QStringLiteral("strategy"), QStringLiteral("Bull_Call_Spread")}}
            << std::optional<ModelerInputs>();
        QTest::newRow("unknown strategy")
            << QJsonObject{{QStringLiteral("strategy"), QStringLiteral("butterfly")}}
            << std::optional<ModelerInputs>();
        QTest::newRow("no strategy") << QJsonObject{{QStringLiteral("underlying_price"), 100}}
                                     << std::optional<ModelerInputs>();
        // Without a usable strategy there is nothing to choose default strikes for, so the result
        // is an empty optional instead of a default scenario.
        QTest::newRow("empty object") << QJsonObject() << std::optional<ModelerInputs>();

        // Numbers the modeler cannot use read as missing, so the defaults apply.
        QTest::newRow("1e30 days") << with({{"dte_days", 1e30}}) << std::optional(defaults);
        QTest::newRow("negative days") << with({{"dte_days", -4}}) << std::optional(defaults);
        // One unusable strike discards the whole list, including the good 140, just as a missing
        // strike does. The same holds for the strike of 0 in the next row.
        QTest::newRow("a strike of 1e300")
            << with({{"strike_k1", 140}, {"strike_k2", 1e300}}) << std::optional(defaults);
        QTest::newRow("a strike of 0")
            << with({{"strike_k1", 0}, {"strike_k2", 150}}) << std::optional(defaults);
        QTest::newRow("underlying not a number")
            << with({{"underlying_price", notANumber}}) << std::optional(defaults);
        QTest::newRow("infinite underlying")
            << with({{"underlying_price", infinity}}) << std::optional(defaults);
        QTest::newRow("volatility of a million percent")
            << with({{"implied_volatility_pct", 1e6}}) << std::optional(defaults);
        QTest::newRow("infinite rate")
            << with({{"risk_free_rate_pct", -infinity}}) << std::optional(defaults);
        QTest::newRow("dividend yield of 1e40")
            << with({{"dividend_yield_pct", 1e40}}) << std::optional(defaults);
    }

    void parseInputs()
    {
        QFETCH(QJsonObject, parameters);
        QFETCH(std::optional<ModelerInputs>, expected);
        // The qualification is required: inside this class the plain name finds the test slot,
        // which takes no arguments, and hides the reader brought in by the using directive.
        QCOMPARE(NativeModelerReplyReaders::parseInputs(parameters), expected);
    }

    void plotSurfaces()
    {
        const ModelerSurfaceGrid local = localGrid(longCall);
        // The plot is optional so that the tests can pass both no plot and an empty one. The
        // caller's perspective matters here as well, since it picks the axis titles and decides
        // whether a surface is wanted.
        const auto read = [&](const std::optional<QJsonObject>& plot,
                              ModelerPerspective perspective = ModelerPerspective::time) {
            return parsePlotlySurfaces(plot, longCall, perspective);
        };

        PlotSurfaces three =
            read(plotOf({smallTrace(QStringLiteral("A"), 1), smallTrace(QStringLiteral("B"), 10),
                         smallTrace(QStringLiteral("C"), 20)}));
        // This must come before the dereferences below, since reading an empty optional is
        // undefined. QVERIFY leaves the test on failure, so they are not reached then.
        QVERIFY(three.mainSurface.has_value());
        QCOMPARE(three.mainSurface->z, (QList<QList<double>>{{1, 2}, {3, 4}}));
        QCOMPARE(three.mainSurface->yTitle, QStringLiteral("Days to expiration"));
        // The first trace becomes the main surface and is not repeated among the named ones; the
        // other two follow in the order of the reply.
        QCOMPARE(three.namedSurfaces.size(), 2);
        QCOMPARE(three.namedSurfaces[0].first, QStringLiteral("B"));
        QCOMPARE(three.namedSurfaces[1].first, QStringLiteral("C"));
        QCOMPARE(three.namedSurfaces[1].second.z.first().first(), 20.0);

        // Titles are the local ones, whatever the trace calls its axes.
        QCOMPARE(read(plotOf({smallTrace(QStringLiteral("A"), 1)}), ModelerPerspective::volatility)
                     .mainSurface->yTitle,
                 QStringLiteral("Implied volatility (%)"));

        QJsonObject unnamed = smallTrace(QString(), 5);
        unnamed.remove(QStringLiteral("name"));
        QCOMPARE(
            read(plotOf({smallTrace(QStringLiteral("A"), 1), unnamed})).namedSurfaces.first().first,
            QStringLiteral("Combined Strategy"));

        // A payoff view has no surface, so a valid trace is ignored and no local grid replaces it.
        QCOMPARE(read(plotOf({smallTrace(QStringLiteral("A"), 1)}), ModelerPerspective::payoff)
                     .mainSurface,
                 std::nullopt);
        QCOMPARE(read(std::nullopt).mainSurface, local);
        QCOMPARE(read(QJsonObject()).mainSurface, local);
        // One entry that is not an object spoils the whole list: the good trace before it is
        // dropped as well and the local surface is used.
        QCOMPARE(read(plotOf({smallTrace(QStringLiteral("A"), 1), QJsonValue(3)})).mainSurface,
                 local);
    }

    void tracesThatAreNotSurfaces_data()
    {
        QTest::addColumn<QJsonObject>("trace");
        QTest::newRow("a z row one entry short") << surfaceTrace(
            QStringLiteral("A"), {240, 260}, {0, 45}, {QJsonArray{1, 2}, QJsonArray{3}});
        QTest::newRow("fewer z rows than y values")
            << surfaceTrace(QStringLiteral("A"), {240, 260}, {0, 45}, {QJsonArray{1, 2}});
        QTest::newRow("empty x") << surfaceTrace(QStringLiteral("A"), {}, {0}, {QJsonArray{}});
        // The text "0" is not read as the number 0, so an axis with such an entry makes the trace
        // unusable.
        QTest::newRow("text in y")
            << surfaceTrace(QStringLiteral("A"), {240}, {QStringLiteral("0")}, {QJsonArray{1}});
        QTest::newRow("z value not a number")
            << surfaceTrace(QStringLiteral("A"), {240, 260}, {0}, {QJsonArray{1, notANumber}});
        // 1e300 is a finite number, so a check for NaN and infinity alone would let it through;
        // the readers also limit the size of coordinates.
        QTest::newRow("x value of 1e300")
            << surfaceTrace(QStringLiteral("A"), {240, 1e300}, {0}, {QJsonArray{1, 2}});
        QJsonObject scatter = smallTrace(QStringLiteral("A"), 1);
        scatter.insert(QStringLiteral("type"), QStringLiteral("Surface"));
        QTest::newRow("type in other letter case") << scatter;
    }

    void tracesThatAreNotSurfaces()
    {
        QFETCH(QJsonObject, trace);
        const PlotSurfaces surfaces =
            parsePlotlySurfaces(plotOf({trace}), longCall, ModelerPerspective::time);
        // The substitute takes the place of the main surface and is not added to the named ones,
        // so a rejected trace leaves nothing of itself behind.
        QCOMPARE(surfaces.mainSurface, localGrid(longCall));
        QVERIFY(surfaces.namedSurfaces.isEmpty());
    }

    void renderedResultFallbacks()
    {
        // An empty reply is not an error here. The title is put together from the strategy and the
        // perspective, and the inputs and perspective are the caller's own.
        const ModelerAuthoritativeOutput output =
            parseVisualizationResult(QJsonObject(), longCall, ModelerPerspective::time);
        QCOMPARE(output.title, QStringLiteral("Long Call \u00b7 3D Time"));
        QCOMPARE(output.subtitle, QStringLiteral("Theoretical European BSM surface"));
        QCOMPARE(output.explanation, QStringLiteral("Modeled long call scenario."));
        QCOMPARE(
            output.disclosure,
            QStringLiteral("Theoretical European Black-Scholes-Merton model. Hypothetical inputs; "
                           "not observed exchange quotes."));
        QCOMPARE(output.inputs, longCall);
        QCOMPARE(output.perspective, ModelerPerspective::time);
        QCOMPARE(output.mainSurface, localGrid(longCall));
        QVERIFY(output.legSurfaces.isEmpty());

        const QJsonObject payoffView{
            {QStringLiteral("preferred_view"), QStringLiteral("payoff")},
            {QStringLiteral("interactive_plot"), plotOf({smallTrace(QStringLiteral("A"), 1)})}};
        const ModelerAuthoritativeOutput payoff =
            parseVisualizationResult(payoffView, longCall, ModelerPerspective::time);
        // The reply's preferred view wins over the time perspective the caller asked for. The rest
        // follows from that choice: the usable trace yields no surface and the title ends in "2D
        // Payoff".
        QCOMPARE(payoff.perspective, ModelerPerspective::payoff);
        QCOMPARE(payoff.mainSurface, std::nullopt);
        QCOMPARE(payoff.title, QStringLiteral("Long Call \u00b7 2D Payoff"));
    }

    void renderedResultTexts()
    {
        const QJsonObject scenario{
            {QStringLiteral("perspective"), QStringLiteral("volatility_surface_3d")},
            {QStringLiteral("title"), QStringLiteral("Scenario title")},
            {QStringLiteral("subtitle"), QStringLiteral("Scenario subtitle")},
            {QStringLiteral("explanation"), QStringLiteral("Scenario explanation")},
            {QStringLiteral("parameters"),
             QJsonObject{{QStringLiteral("strategy"), QStringLiteral("long_put")},
                         {QStringLiteral("underlying_price"), 90},
                         {QStringLiteral("strike_k1"), 85}}},
        };
        QJsonObject result{
            {QStringLiteral("scenario"), scenario},
            {QStringLiteral("disclosure"), QStringLiteral("Result disclosure")},
            {QStringLiteral("plotly_figure"),
             QJsonObject{{QStringLiteral("disclosure"), QStringLiteral("Plot disclosure")}}}};
        ModelerAuthoritativeOutput output =
            parseVisualizationResult(result, longCall, ModelerPerspective::time);
        QCOMPARE(output.perspective, ModelerPerspective::volatility);
        // The reply's parameters replace the caller's long call as a whole. Keys they leave out
        // take the reader's defaults, here 30 days and a volatility of 30, not the caller's 45 and
        // 34.
        QCOMPARE(output.inputs,
                 (ModelerInputs{ModelerStrategy::longPut, 90, {85}, 30, 30, 4.5, 0}));
        QCOMPARE(output.title, QStringLiteral("Scenario title"));
        QCOMPARE(output.subtitle, QStringLiteral("Scenario subtitle"));
        QCOMPARE(output.explanation, QStringLiteral("Scenario explanation"));
        // Both the result and its plot carry a disclosure, and the plot's wins.
        QCOMPARE(output.disclosure, QStringLiteral("Plot disclosure"));
        QCOMPARE(output.mainSurface,
                 localGrid(output.inputs, true)); // the plot has no surface trace

        // The scenario keeps its own texts, so this step shows precedence: where both are present,
        // the didactic title, perspective name and narrative win over the scenario's.
        result.insert(
            QStringLiteral("didactic"),
            QJsonObject{
                {QStringLiteral("strategy_title"), QStringLiteral("Didactic title")},
                {QStringLiteral("perspective_name"), QStringLiteral("Didactic perspective")},
                {QStringLiteral("narrative"), QStringLiteral("Didactic narrative")}});
        output = parseVisualizationResult(result, longCall, ModelerPerspective::time);
        QCOMPARE(output.title, QStringLiteral("Didactic title"));
        QCOMPARE(output.subtitle, QStringLiteral("Didactic perspective"));
        QCOMPARE(output.explanation, QStringLiteral("Didactic narrative"));
    }

    void comparisonReply()
    {
        const ModelerInputs b{ModelerStrategy::longCall, 255, {260}, 30, 31, 4.5, 0};
        const QJsonObject partial{
            {QStringLiteral("attribution"), QJsonObject{{QStringLiteral("total_change"), 1.2},
                                                        {QStringLiteral("gamma_pnl"), 0.1}}}};
        const ModelerComparisonReport report = readComparison(partial, longCall, b);
        QCOMPARE(report.scenarioAValue, NativeModelerMath::entryCostPerShare(longCall));
        QCOMPARE(report.scenarioBValue, NativeModelerMath::entryCostPerShare(b));
        QCOMPARE(report.totalChange, 1.2);
        QCOMPARE(report.gammaContribution, 0.1);
        QCOMPARE(report.deltaContribution + report.vegaContribution + report.thetaContribution +
                     report.rhoContribution,
                 0.0);
        // Terms left out count as 0, so the residual is 1.2 - 0.1 = 1.1. These decimals have no
        // exact binary form, hence the relative comparison.
        QVERIFY(qFuzzyCompare(report.higherOrderResidual, 1.1));
        QCOMPARE(report.notes,
                 QStringList{QStringLiteral(
                     "Authoritative 5-Greek Taylor attribution from /api/modeler/compare.")});
        // The stand-ins are no figures of the service's: marked missing, not verified. The
        // residual cannot close a total over terms the reply left out.
        using Figure = ModelerComparisonReport::Figure;
        QVERIFY(report.missing ==
                (QList<Figure>{Figure::scenarioAValue, Figure::scenarioBValue, Figure::delta,
                               Figure::vega, Figure::theta, Figure::rho, Figure::residual}));
        QVERIFY(!report.isServerVerified);

        const QJsonObject full{
            {QStringLiteral("scenario_a_value"), 4.0},
            {QStringLiteral("scenario_b_value"), 5.0},
            {QStringLiteral("total_change"), 9.0}, // read from the attribution only
            {QStringLiteral("delta_pnl"), 0.7},
            {QStringLiteral("residual"), 0.05},
            {QStringLiteral("notes"), QJsonArray{QStringLiteral("one"), QStringLiteral("two")}}};
        const ModelerComparisonReport topLevel = readComparison(full, longCall, b);
        QCOMPARE(topLevel.scenarioAValue, 4.0);
        QCOMPARE(topLevel.scenarioBValue, 5.0);
        // B less A would be 5 - 4 = 1, so 9.0 shows that a given total is kept rather than
        // recomputed.
        QCOMPARE(topLevel.totalChange, 9.0); // no "attribution" object: the reply itself is read
        QCOMPARE(topLevel.deltaContribution, 0.7);
        // Likewise kept as given: closing the total would have made it 9.0 - 0.7 = 8.3.
        QCOMPARE(topLevel.higherOrderResidual, 0.05);
        QCOMPARE(topLevel.notes, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    }

    void comparisonReplyMarksWhatItLeftOut_data()
    {
        QTest::addColumn<QStringList>("keys"); // given, each 1.0; the terms inside "attribution"
        QTest::addColumn<QString>("missing");  // as the status line names them
        const QStringList terms{"delta_pnl", "gamma_pnl", "vega_pnl", "theta_pnl", "rho_pnl"};
        const QStringList values{"scenario_a_value", "scenario_b_value"};
        QTest::newRow("every figure")
            << values + terms + QStringList{"total_change", "residual"} << QString();
        QTest::newRow("no residual: it closes the total")
            << values + terms + QStringList{"total_change"} << QString();
        // A figure derived wholly from given ones does not count as missing. With every key at 1.0
        // the total is 1 - 1 = 0 and the residual 0 - 5 = -5.
        QTest::newRow("no total: B less A, then the residual") << values + terms << QString();
        QTest::newRow("the total alone")
            << QStringList{"total_change"}
            << "scenario A's value, scenario B's value, delta, gamma, vega, theta, rho and the "
               "residual";
        QTest::newRow("no rho: no residual either")
            << values +
                   QStringList{"delta_pnl", "gamma_pnl", "vega_pnl", "theta_pnl", "total_change"}
            << "rho and the residual";
        // The missing scenario values do not affect the residual, because the service gave it
        // directly.
        QTest::newRow("no values, a residual given")
            << terms + QStringList{"total_change", "residual"}
            << "scenario A's value and scenario B's value";
    }

    // What a comparison reply left out is never shown as a figure of the service's.
    void comparisonReplyMarksWhatItLeftOut()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, missing);
        QJsonObject attribution;
        QJsonObject reply;
        // Both operands are objects of the same type, so the conditional yields the chosen object
        // itself and the insert changes it, not a copy. Scenario values go to the top level, the
        // rest into the attribution.
        for (const QString& key : keys)
            (key.startsWith(u"scenario_") ? reply : attribution).insert(key, 1.0);
        // Has to follow the loop: the reply stores the attribution as it is at this moment, and
        // later inserts into the local object would not reach it.
        reply.insert(QStringLiteral("attribution"), attribution);
        const ModelerInputs b{ModelerStrategy::longCall, 255, {260}, 30, 31, 4.5, 0};
        const ModelerComparisonReport report = readComparison(reply, longCall, b);
        QCOMPARE(ModelerComparisonReport::namesOf(report.missing), missing);
        // A single missing figure is enough to make the whole report unverified.
        QCOMPARE(report.isServerVerified, missing.isEmpty());
    }

    void comparisonReplyWithUnusableNumbers()
    {
        QJsonObject attribution{{QStringLiteral("total_change"), infinity},
                                {QStringLiteral("delta_pnl"), 1e200},
                                {QStringLiteral("residual"), QStringLiteral("0.1")},
                                {QStringLiteral("gamma_pnl"), 0.25}};
        QJsonObject reply{{QStringLiteral("scenario_a_value"), notANumber},
                          {QStringLiteral("scenario_b_value"), 1e300},
                          {QStringLiteral("notes"), QJsonArray{QStringLiteral("one"), 2}},
                          {QStringLiteral("attribution"), attribution}};
        const ModelerInputs b{ModelerStrategy::longCall, 255, {260}, 30, 31, 4.5, 0};
        const ModelerComparisonReport report = readComparison(reply, longCall, b);
        QCOMPARE(report.scenarioAValue, NativeModelerMath::entryCostPerShare(longCall));
        QCOMPARE(report.scenarioBValue, NativeModelerMath::entryCostPerShare(b));
        // The infinite total is discarded and replaced by B less A, both of which are local values
        // here because the reply's own were NaN and 1e300.
        QCOMPARE(report.totalChange, report.scenarioBValue - report.scenarioAValue);
        QCOMPARE(report.deltaContribution, 0.0);
        QCOMPARE(report.gammaContribution, 0.25);
        // Gamma is the one term that was read; delta at 1e200 was rejected and counts as 0. The
        // residual given as text is ignored too, so it is computed as the total less 0.25.
        QCOMPARE(report.higherOrderResidual, report.totalChange - 0.25);
        QCOMPARE(report.notes.size(), 1); // an array that is not all texts gives the default note

        // Without the one usable figure, nothing of the attribution is the service's.
        attribution.remove(QStringLiteral("gamma_pnl"));
        // The reply holds its own copy of the attribution, so the shortened object has to be
        // inserted again, replacing the old one under the same key.
        reply.insert(QStringLiteral("attribution"), attribution);
        try {
            readComparison(reply, longCall, b);
            QFAIL("a reply without one usable figure must not read as the service's attribution");
        } catch (const NativeModelerClientError& error) {
            QCOMPARE(error.description(),
                     QStringLiteral("The modeler service's reply held no attribution figures."));
        }
    }

    void interpretationReply()
    {
        const QJsonObject wrapped{
            {QStringLiteral("scenario"),
             QJsonObject{{QStringLiteral("perspective"), QStringLiteral("payoff_2d")},
                         {QStringLiteral("explanation"), QStringLiteral("A covered call.")},
                         {QStringLiteral("parameters"),
                          QJsonObject{{QStringLiteral("strategy"), QStringLiteral("covered_call")},
                                      {QStringLiteral("underlying_price"), 185}}}}}};
        const ModelerScenarioInterpretation interpretation =
            readInterpretation(wrapped, ModelerPerspective::time);
        // The reply gives no strike, so it is derived from the underlying: 105% of 185 is 194.25,
        // midway between 194 and 194.5, and the upper half step is expected.
        QCOMPARE(interpretation.inputs,
                 (ModelerInputs{ModelerStrategy::coveredCall, 185, {194.5}, 30, 30, 4.5, 0}));
        QCOMPARE(interpretation.perspective, ModelerPerspective::payoff);
        QCOMPARE(interpretation.explanation, QStringLiteral("A covered call."));

        // Without a "scenario" object the reply itself is read as the scenario, and its strategy
        // may stand at the top level. The unknown perspective "sideways" gives way to the
        // caller's, and an absent explanation stays empty instead of getting a default text.
        const QJsonObject bare{{QStringLiteral("strategy"), QStringLiteral("long_put")},
                               {QStringLiteral("perspective"), QStringLiteral("sideways")}};
        const ModelerScenarioInterpretation flat =
            readInterpretation(bare, ModelerPerspective::structure);
        QCOMPARE(flat.inputs.kind, ModelerStrategy::longPut);
        QCOMPARE(flat.perspective, ModelerPerspective::structure);
        QCOMPARE(flat.explanation, std::nullopt);

        try {
            // A strategy of the wrong type is treated like a missing one, but this reader has no
            // caller's inputs to fall back on, so it throws a decoding error.
            readInterpretation(QJsonObject{{QStringLiteral("strategy"), 3}},
                               ModelerPerspective::time);
            QFAIL("a reply without a usable strategy must fail");
        } catch (const NativeModelerClientError& error) {
            QCOMPARE(error.kind(), NativeModelerClientError::Kind::decodingError);
            QCOMPARE(error.description(),
                     QStringLiteral("Could not parse scenario parameters from response."));
        }
    }

    void surfacePromptFallsBackToTheStrategy()
    {
        // Whitespace alone counts as no prompt, and the sentence is then made from the strategy. A
        // prompt with any words is passed on exactly as typed, its outer spaces and line break
        // included.
        QCOMPARE(LiveNativeModelerClient::surfacePrompt(QStringLiteral(" \n\t "),
                                                        ModelerStrategy::longStraddle),
                 QStringLiteral("Model a long straddle."));
        QCOMPARE(LiveNativeModelerClient::surfacePrompt(QString(), ModelerStrategy::cashSecuredPut),
                 QStringLiteral("Model a cash secured put."));
        QCOMPARE(LiveNativeModelerClient::surfacePrompt(QStringLiteral("  my words \n"),
                                                        ModelerStrategy::longCall),
                 QStringLiteral("  my words \n"));
    }
};

// Runs the tests without a GUI application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_NativeModelerReplyReaders)
#include "tst_NativeModelerReplyReaders.moc"
