/*
 * Checks that the lab's JSON records decode, refuse bad input, write back and compare as expected,
 * and that the bundled fixtures agree with their own figures. Small documents altered one member
 * at a time exercise the decoder, while four fixture files and a placeholder analysis go through
 * the whole path: bytes are decoded to a NimboLabAnalysisResponse, which the formatter then turns
 * into a Markdown brief, a walk-forward CSV and a digest. Helpers in the unnamed namespace hold
 * the numeric rules for fans, bands and half-lives, with tolerances sized for figures stored to
 * six decimals. The test class has no fields and its slots build their own analyses, so no slot
 * relies on another having run.
 */
#include "NimboLaboratory/NimboAnalysisEcho.h"
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboTestAnalyses.h"
#include "Platform/JsonCodec.h"
#include "Platform/Sha256.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

using namespace NimboTestAnalyses;
using namespace Qt::Literals::StringLiterals;
using AnalysisEdit = std::function<void(NimboLabAnalysisResponse&)>;
// Lets an edit function be a column of a test table: addColumn and QFETCH carry values by their
// registered meta-type. The macro has to stand at global scope, so it cannot move into the unnamed
// namespace below.
Q_DECLARE_METATYPE(AnalysisEdit)

namespace {

// Decodes as it stands, so a refusal row that changes one member of it can fail for that member
// alone.
const QByteArray requestDocument = R"({
    "mode": "live_equity", "dataset_id": "PANEL_242_BENCHMARK", "symbol": "AAPL",
    "primary_estimator": "nimbo_production", "horizon_sessions": 21,
    "use_calibrated_intervals": true, "include_parameter_bootstrap": false,
    "simulation_paths": 2048, "seed": 249
})";

// Carries an undeclared key ("extra") and mode texts that are no NimboLabMode on purpose: the
// catalog has to read them all the same. Its model_id also tells two copies apart in
// fixtureSearchOrder.
const QByteArray catalogDocument = R"({
    "schema_version": "nimbo_lab_v1", "model_id": "daily_variance_v1",
    "supported_horizons": [1, 5, 21], "supported_modes": ["benchmark", "anything"],
    "datasets": [{"dataset_id": "X", "display_name": "X", "mode": "some_mode",
                  "description": "d", "bars": 10, "origins": 2, "extra": true}],
    "estimators": [{"method": "ewma", "display_name": "EWMA", "family": "f", "min_bars": 21,
                    "mean_reverting": false, "uses_intraday_range": false,
                    "uses_overnight_gaps": false, "summary": "s"}],
    "calibration_method": "causal_log_cqr", "min_calibration_origins": 10
})";

// Runs a read and returns the text of its decode error. A read that succeeds returns a sentence no
// expected message equals, so a document wrongly accepted shows up in the caller's comparison
// instead of passing. Exceptions of another type are not caught here and reach Qt Test.
QString failureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Json::DecodeError& error) {
        return error.description();
    }
    return QStringLiteral("(read without failure)");
}

// The rows of the per-fixture tests. A resource added here goes through the decoding, band, CSV,
// digest and fit checks alike, and its name becomes the row name in their output.
QStringList fixtureNames()
{
    return {NimboLabFixtures::panel242Resource, NimboLabFixtures::goog148Resource,
            NimboLabFixtures::spy94Resource, NimboLabFixtures::syntheticRegimeResource};
}

// Points the loader at the fixture directory fixed at build time, so an edited JSON file is tested
// as it lies on disk. Calls that leave this argument out read the compiled-in copies instead.
NimboFixtureBundles sourceFixtures()
{
    return {{QStringLiteral(NIMBO_FIXTURE_DIR)}};
}

// Equal neighbours count as ordered, so a fan whose quantiles coincide still passes. This relies
// on orderedValues() giving the values in their declared places without sorting them, which
// roundTripsAndEquality checks.
bool ordered(const FanQuantiles& fan)
{
    const QList<double> values = fan.orderedValues();
    return std::is_sorted(values.begin(), values.end());
}

// Whether [low, high] is the raw band [rawLow, rawHigh] with both ends moved by one factor on the
// log scale (low = rawLow / f, high = rawHigh * f, so low * high = rawLow * rawHigh), as far as
// six written decimals tell. An end taken from another band breaks it.
bool oneFactor(double low, double high, double rawLow, double rawHigh)
{
    // Raw [10, 40] moved by 1.25 is [8, 50], and both products are 400; with 60 as the upper end
    // the product is 480. Rounding moves a figure by at most 5e-7, which shifts the two products
    // by about 5e-7 times the sum of the four ends in all, so the tolerance allows twice that.
    return std::fabs(low * high - rawLow * rawHigh) <= 1e-6 * (low + high + rawLow + rawHigh);
}

// Which band of a calibrated fan, if any, is not its raw band moved by one factor, or not nested
// in the one around it: empty when every band is.
QString misshapenBand(const FanQuantiles& calibrated, const FanQuantiles& raw)
{
    // Order comes first because the factor test looks at one band at a time and cannot see two
    // bands crossing. Once the seven values ascend, the bands are nested.
    if (!ordered(calibrated))
        return QStringLiteral("out of order");
    // The ends of a band lie symmetrically about the middle value: indices 2 and 4, 1 and 5, 0 and
    // 6. Index 3 belongs to no band and is tested only for its place in the order.
    const QList<double> c = calibrated.orderedValues();
    const QList<double> r = raw.orderedValues();
    if (!oneFactor(c[2], c[4], r[2], r[4]))
        return QStringLiteral("50% band");
    if (!oneFactor(c[1], c[5], r[1], r[5]))
        return QStringLiteral("80% band");
    if (!oneFactor(c[0], c[6], r[0], r[6]))
        return QStringLiteral("90% band");
    return QString();
}

// Whether a figure stored to six decimals is f(p) for some p that rounds to the stored
// persistence: near 1 a half-life moves by thousands of sessions per unit of p.
bool matchesPersistence(double stored, double persistence, const std::function<double(double)>& f)
{
    // The stored persistence has six decimals, so the true one lies within 5e-7 of it. At 0.999
    // the half-life is about 692.8 sessions and that half unit moves it by about 0.35, far more
    // than a fixed 1e-6 tolerance would forgive.
    const double below = f(persistence - 5e-7), above = f(persistence + 5e-7);
    // Taking the smaller and larger of the two ends makes the test work whether f rises or falls,
    // provided it does not turn within the interval. The extra 1e-6 covers the rounding of the
    // stored figure itself, and is the whole allowance when f is constant, as for a shock at
    // horizon 1.
    return std::min(below, above) - 1e-6 <= stored && stored <= std::max(below, above) + 1e-6;
}

// Solves p^h = 0.5 for h, which has a positive answer only for p between 0 and 1. For p = 0.975 it
// is 0.6931 / 0.02532, about 27.4 sessions; at p = 1 the divisor is zero.
double halfLifeOf(double persistence)
{
    return std::log(0.5) / std::log(persistence);
}

// Creates the parent folders first, as the tests write into "Resources" under an empty temporary
// directory. The file is closed when the function returns, so its bytes can be read straight
// afterwards. A failed open is recorded as a test failure but returns from this helper, not from
// the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Qt Test calls the private slots as tests. A slot whose name ends in _data is not a test: it
// fills the table for the slot of the same name without the ending, which then runs once per row.
// The two names must therefore stay in step.
class tst_NimboLabModels : public QObject
{
    Q_OBJECT

private slots:
    void vocabularyRawValues();
    void refusals_data();
    void refusals();
    void optionalsAndUndeclaredKeys();
    void roundTripsAndEquality();

    void everyFixtureDecodesConsistently_data();
    void everyFixtureDecodesConsistently();
    void calibratedBandsAreNestedOneFactorEach_data();
    void calibratedBandsAreNestedOneFactorEach();
    void csvFlagsFollowTheEndsWritten_data();
    void csvFlagsFollowTheEndsWritten();
    void everyFixtureCarriesItsOwnDigest_data();
    void everyFixtureCarriesItsOwnDigest();
    void fixtureFitsAreEstimatesOrSayTheyAreNot_data();
    void fixtureFitsAreEstimatesOrSayTheyAreNot();
    void fixtureChoiceByModeAndDataset_data();
    void fixtureChoiceByModeAndDataset();
    void fixtureSearchOrder();
    void placeholderAnalysis();

    void digest();
    void goldenBriefAndCSV();
    void briefLines_data();
    void briefLines();
    void fitThatDidNotConvergeHasNoHalfLife();
    void placeholderBrief();
    void walkForwardCSVGuardsEveryTextColumn();
};

void tst_NimboLabModels::vocabularyRawValues()
{
    // Raw values are matched exactly, case included, and a text that matches none gives an empty
    // optional instead of a default. The refused texts are near misses: other capitals, the
    // enumerator's own spelling, and a space for the underscore.
    QCOMPARE(NimboLabModes::fromRawValue(u"live_equity"), NimboLabMode::liveEquity);
    for (const QString& refused : {QStringLiteral("Live_Equity"), QStringLiteral("liveEquity"),
                                   QStringLiteral("live equity")})
        QVERIFY2(!NimboLabModes::fromRawValue(refused), qPrintable(refused));
    QCOMPARE(NimboDatasetIDs::fromRawValue(u"PANEL_242_BENCHMARK"),
             NimboDatasetID::panel242Benchmark);
    QVERIFY(!NimboDatasetIDs::fromRawValue(u"panel_242_benchmark"));
    QCOMPARE(NimboLabModes::displayName(NimboLabMode::benchmark),
             QStringLiteral("242-Origin Benchmark"));
    QCOMPARE(NimboDatasetIDs::shortTitle(NimboDatasetID::spy20082018Benchmark),
             QStringLiteral("SPY (94 Origins)"));
    // The key is the plain decimal number, the form under which the horizon maps of an analysis
    // are looked up, such as "21" in metricsByHorizon.
    QCOMPARE(nimboHorizonKey(5), QStringLiteral("5"));
    QCOMPARE(nimboHorizonKey(21), QStringLiteral("21"));
}

// Each row spoils one member of a valid document, and "record" says which type is to read it. In a
// withMember path a number may be an array index (datasets.0) or a member name (horizons.21); the
// messages tell the two apart, writing datasets[0] but horizons.21.
void tst_NimboLabModels::refusals_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");

    const QByteArray small = smallAnalysisDocument();
    // Shortens the rows that alter the small analysis. An empty optional removes the member,
    // whereas a default QJsonValue sets it to null; the two lead to different messages, as
    // "required text holding null" shows.
    const auto analysis = [&](const char* name, const QString& path,
                              const std::optional<QJsonValue>& value, const QString& expected) {
        QTest::newRow(name) << QStringLiteral("analysis") << withMember(small, path, value)
                            << expected;
    };
    QTest::newRow("request mode in capitals")
        << QStringLiteral("request")
        << withMember(requestDocument, QStringLiteral("mode"), QJsonValue(u"Live_Equity"_s))
        << QStringLiteral("Unknown value \"Live_Equity\" (at mode).");
    QTest::newRow("request dataset in lower case")
        << QStringLiteral("request")
        << withMember(requestDocument, QStringLiteral("dataset_id"),
                      QJsonValue(u"panel_242_benchmark"_s))
        << QStringLiteral("Unknown value \"panel_242_benchmark\" (at dataset_id).");
    // 21.5 is a valid JSON number, so it is the integer conversion that refuses it instead of
    // cutting it to 21. The range quoted in the message is that of a signed 64-bit integer.
    QTest::newRow("request horizon with a fraction")
        << QStringLiteral("request")
        << withMember(requestDocument, QStringLiteral("horizon_sessions"), QJsonValue(21.5))
        << QStringLiteral("Expected an integer between -9223372036854775808 and "
                          "9223372036854775807 but found 21.5 (at horizon_sessions).");
    // For a missing key the path names the object that should have held it; for a bad value it
    // names the value itself. When that object is the document, there is no path to give and the
    // message says "at the top level".
    QTest::newRow("catalog dataset without description")
        << QStringLiteral("catalog")
        << withMember(catalogDocument, QStringLiteral("datasets.0.description"), std::nullopt)
        << QStringLiteral("Missing key \"description\" (at datasets[0]).");
    analysis("analysis without its digest", QStringLiteral("export_digest_sha256"), std::nullopt,
             QStringLiteral("Missing key \"export_digest_sha256\" (at the top level)."));
    analysis("analysis without walk-forward", QStringLiteral("walk_forward"), std::nullopt,
             QStringLiteral("Missing key \"walk_forward\" (at the top level)."));
    analysis("subject without entitlement context", QStringLiteral("subject.entitlement_context"),
             std::nullopt, QStringLiteral("Missing key \"entitlement_context\" (at subject)."));
    // An analysis takes its mode from the fixed raw values, unlike a catalog dataset, whose mode
    // is free text.
    analysis("analysis mode outside the raw values", QStringLiteral("mode"), QJsonValue(u"live"_s),
             QStringLiteral("Unknown value \"live\" (at mode)."));
    analysis("card without horizons", QStringLiteral("estimators.1.horizons"), std::nullopt,
             QStringLiteral("Missing key \"horizons\" (at estimators[1])."));
    analysis("detail without inflation factors",
             QStringLiteral("estimators.0.horizons.21.inflation_factors"), std::nullopt,
             QStringLiteral("Missing key \"inflation_factors\" (at estimators[0].horizons.21)."));
    // Removing p05 is enough to stand for the misspelling: a p5 in its place would be an
    // undeclared key, and the missing p05 is what the decoder reports.
    analysis("fan keyed p5 instead of p05",
             QStringLiteral("estimators.0.horizons.21.raw_vol_pct_quantiles.p05"), std::nullopt,
             QStringLiteral("Missing key \"p05\" (at "
                            "estimators[0].horizons.21.raw_vol_pct_quantiles)."));
    // The bootstrap may be absent as a whole, but once it is there its note is required. The other
    // required members are supplied so that the note is the one thing missing.
    analysis("bootstrap without its note", QStringLiteral("mean_reversion.parameter_bootstrap_90"),
             QJsonObject{{u"long_run_vol_pct_90"_s, QJsonArray{1, 2}},
                         {u"persistence_90"_s, QJsonArray{0.9, 0.99}},
                         {u"alpha_90"_s, QJsonArray{0.05, 0.1}}},
             QStringLiteral("Missing key \"note\" (at mean_reversion.parameter_bootstrap_90)."));
    // The refit counts may be left out, yet one that is present must still be an integer: optional
    // does not mean that a bad value is read as absent.
    analysis("bootstrap refit count with a fraction",
             QStringLiteral("mean_reversion.parameter_bootstrap_90"),
             QJsonObject{{u"long_run_vol_pct_90"_s, QJsonArray{1, 2}},
                         {u"persistence_90"_s, QJsonArray{0.9, 0.99}},
                         {u"alpha_90"_s, QJsonArray{0.05, 0.1}},
                         {u"note"_s, u"n"_s},
                         {u"refits_at_bound"_s, 12.5}},
             QStringLiteral("Expected an integer between -9223372036854775808 and "
                            "9223372036854775807 but found 12.5 (at "
                            "mean_reversion.parameter_bootstrap_90.refits_at_bound)."));
    // The two origin counts are the required part of a method's statistics. The coverage and loss
    // figures may be missing, as optionalsAndUndeclaredKeys shows.
    analysis("method statistics without warm origins",
             QStringLiteral("walk_forward.metrics_by_horizon.21.ewma.calibrated_warm_origins"),
             std::nullopt,
             QStringLiteral("Missing key \"calibrated_warm_origins\" (at "
                            "walk_forward.metrics_by_horizon.21.ewma)."));
    // Null in a required member is a wrong type, not a missing key. In an optional member, such as
    // the request's symbol, the same null reads as absent.
    analysis("required text holding null", QStringLiteral("resolved_method"), QJsonValue(),
             QStringLiteral("Expected text but found null (at resolved_method)."));
    // The text "true" is not converted to a Boolean. The path also shows the index of the origin
    // inside the trace.
    analysis("origin flag as text",
             QStringLiteral("walk_forward.origin_trace_21_garch_t8.0.cal_hit_90"),
             QJsonValue(u"true"_s),
             QStringLiteral("Expected a Boolean but found text (at "
                            "walk_forward.origin_trace_21_garch_t8[0].cal_hit_90)."));
}

void tst_NimboLabModels::refusals()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    // The decoded record is thrown away, as the message is the whole result. A record name other
    // than "request" or "catalog" is read as an analysis, so a new kind of row needs its own
    // branch here.
    const QString failure = failureOf([&] {
        if (record == u"request")
            Json::decode<NimboLabAnalyzeRequest>(document);
        else if (record == u"catalog")
            Json::decode<NimboLabCatalogResponse>(document);
        else
            NimboLabAnalysis::decode(document);
    });
    QCOMPARE(failure, expected);
}

void tst_NimboLabModels::optionalsAndUndeclaredKeys()
{
    // An absent symbol is left out of the body, and null reads as absent.
    auto request = Json::decode<NimboLabAnalyzeRequest>(
        withMember(requestDocument, QStringLiteral("symbol"), QJsonValue()));
    QVERIFY(!request.symbol);
    QVERIFY(!Json::encode(request).toObject().contains(u"symbol"_s));

    // Undeclared keys are ignored; catalog modes are plain texts.
    const auto catalog = Json::decode<NimboLabCatalogResponse>(catalogDocument);
    QCOMPARE(catalog.datasets.first().mode, QStringLiteral("some_mode"));
    QCOMPARE(catalog.supportedModes.last(), QStringLiteral("anything"));

    // A card without "resolved_method" and with a null half-life writes neither back; an integer
    // reads as a real.
    const QByteArray small = smallAnalysisDocument();
    const auto analysis = NimboLabAnalysis::decode(withMember(
        withMember(small, QStringLiteral("estimators.0.half_life_sessions"), QJsonValue()),
        QStringLiteral("estimators.0.resolved_method"), std::nullopt));
    const EstimatorLabCard& card = analysis.estimators.first();
    QVERIFY(!card.resolvedMethod && !card.halfLifeSessions);
    // Checked on the written object, because a decoded card cannot tell a member written as null
    // from one left out.
    const QJsonObject written = Json::encode(card).toObject();
    QVERIFY(!written.contains(u"resolved_method"_s));
    QVERIFY(!written.contains(u"half_life_sessions"_s));
    QCOMPARE(analysis.estimators[1].horizons.value(u"1"_s).annualizedVolPct, 20.0);
    // value() hands back a default-built detail for a key the map lacks, so a caller that must
    // tell a missing horizon from an empty one has to ask contains() first.
    QVERIFY(card.horizons.value(u"5"_s) == HorizonForecastDetail()); // no such horizon

    // Statistics with only the two counts read and write back as just those two keys.
    const WalkForwardMethodStats bare =
        analysis.walkForward.metricsByHorizon[u"21"_s][u"lagged_choice"_s];
    QVERIFY(!bare.meanQlike && !bare.calibratedCoverage90);
    // QJsonObject returns its keys in sorted order, so the expected list is alphabetical and does
    // not follow the order of the record's fields.
    QCOMPARE(Json::encode(bare).toObject().keys(),
             QStringList({u"calibrated_warm_origins"_s, u"origins"_s}));

    // A disagreement entry is found by its member name, whatever its own horizon says.
    const auto renamed = NimboLabAnalysis::decode(
        withMember(small, QStringLiteral("disagreement.21.horizon_sessions"), QJsonValue(5)));
    QCOMPARE(renamed.disagreement.value(u"21"_s).horizonSessions, 5);

    // A bootstrap that states no refit counts (older fixtures and snapshots) reads with both
    // absent and writes neither; one that does keeps them.
    const QJsonObject olderBootstrap{{u"long_run_vol_pct_90"_s, QJsonArray{12, 18}},
                                     {u"persistence_90"_s, QJsonArray{0.433191, 0.994383}},
                                     {u"alpha_90"_s, QJsonArray{0.000001, 0.159582}},
                                     {u"note"_s, u"n"_s}};
    const auto older = NimboLabAnalysis::decode(
        withMember(small, QStringLiteral("mean_reversion.parameter_bootstrap_90"), olderBootstrap));
    // The dereference relies on the bootstrap just inserted having been decoded. The reference
    // points into "older", which has to outlive it.
    const ParameterBootstrapSummary& uncounted = *older.meanReversion.parameterBootstrap90;
    QVERIFY(!uncounted.refits && !uncounted.refitsAtBound);
    // Comparing whole objects also catches a key written in excess, such as a null refit count,
    // which checks on single members would miss.
    QCOMPARE(Json::encode(uncounted).toObject(), olderBootstrap);
    QJsonObject counted = olderBootstrap;
    counted.insert(u"refits"_s, 10000);
    counted.insert(u"refits_at_bound"_s, 1279);
    const auto newer = NimboLabAnalysis::decode(
        withMember(small, QStringLiteral("mean_reversion.parameter_bootstrap_90"), counted));
    QCOMPARE(newer.meanReversion.parameterBootstrap90->refits, std::optional<qint64>(10000));
    QCOMPARE(newer.meanReversion.parameterBootstrap90->refitsAtBound, std::optional<qint64>(1279));
    QCOMPARE(Json::encode(*newer.meanReversion.parameterBootstrap90).toObject(), counted);

    // false and absent differ for the feed-delay flag.
    const auto delayedFalse = NimboLabAnalysis::decode(
        withMember(small, QStringLiteral("subject.delayed"), QJsonValue(false)));
    QCOMPARE(delayedFalse.subject.delayed, std::optional<bool>(false));
    QCOMPARE(Json::encode(delayedFalse.subject).toObject().value(u"delayed"_s), QJsonValue(false));
    QVERIFY(!Json::encode(analysis.subject).toObject().contains(u"delayed"_s));
}

// Decoding what was encoded must give an equal record, so a field that is compared but lost in
// writing or reading fails here. Optional fields are compared with their presence, not just their
// content.
void tst_NimboLabModels::roundTripsAndEquality()
{
    const auto small = smallAnalysis();
    QCOMPARE(NimboLabAnalysis::decode(NimboLabAnalysis::encodePretty(small)), small);
    const auto request = Json::decode<NimboLabAnalyzeRequest>(requestDocument);
    QCOMPARE(Json::decode<NimboLabAnalyzeRequest>(Json::encodePretty(request)), request);
    const auto catalog = Json::decode<NimboLabCatalogResponse>(catalogDocument);
    QCOMPARE(Json::decode<NimboLabCatalogResponse>(Json::encodePretty(catalog)), catalog);

    NimboLabAnalyzeRequest withoutSymbol = request;
    withoutSymbol.symbol.reset();
    NimboLabAnalyzeRequest emptySymbol = request;
    // The optional now holds a text, though an empty one. That differs from no symbol at all, and
    // the two records must not compare equal.
    emptySymbol.symbol = QString();
    QVERIFY(!(withoutSymbol == emptySymbol));

    // Reals compare as IEEE numbers: a record holding NaN is not equal to itself.
    NimboLabAnalysisResponse withNaN = small;
    withNaN.meanReversion.alpha = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(!(withNaN == withNaN));
    // JSON has no way to write NaN, and the encoder throws instead of putting null or a made-up
    // number in its place. The formatter's digest depends on this refusal: an analysis that cannot
    // be encoded has an empty digest.
    QVERIFY_THROWS_EXCEPTION(Json::EncodeError, NimboLabAnalysis::encodePretty(withNaN));
    // The 9 stays in front: orderedValues() means the order p05 to p95 of the fields, not sorted
    // values. If it sorted them, the fan checks in this test could never fail.
    QCOMPARE(FanQuantiles({9, 1, 2, 3, 4, 5, 6}).orderedValues(),
             QList<double>({9, 1, 2, 3, 4, 5, 6}));
}

void tst_NimboLabModels::everyFixtureDecodesConsistently_data()
{
    QTest::addColumn<QString>("resource");
    for (const QString& name : fixtureNames())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_NimboLabModels::everyFixtureDecodesConsistently()
{
    QFETCH(QString, resource);
    const NimboLabAnalysisResponse analysis =
        NimboLabAnalysis::decode(NimboLabFixtures::loadResourceData(resource, sourceFixtures()));

    // It says it is a bundled fixture, so no screen passes it off as a live answer.
    QVERIFY(analysis.subject.isMock);
    QVERIFY(analysis.subject.source.startsWith(u"bundled_fixture"));
    QVERIFY(analysis.methodologyAndLimitations.limitations.first().startsWith(u"Bundled fixture"));

    // One trajectory per card whose fit converged (a pinned fit draws none), 21 sessions each;
    // every fan in order.
    QStringList methods;
    for (const EstimatorLabCard& card : analysis.estimators) {
        if (card.converged)
            methods.append(card.method);
        for (const HorizonForecastDetail& detail : card.horizons) {
            QVERIFY2(ordered(detail.rawVolPctQuantiles) &&
                         ordered(detail.calibratedVolPctQuantiles),
                     qPrintable(card.method));
            QVERIFY(ordered(detail.rawVarianceBp2Quantiles));
        }
    }
    // The map's keys come back in ascending order while the cards keep the order of the document,
    // so the card names are sorted before the two lists are compared. A trajectory with no
    // converged card, or the reverse, makes them differ.
    QStringList sortedMethods = methods;
    sortedMethods.sort();
    QCOMPARE(analysis.trajectories.keys(), sortedMethods);
    for (auto it = analysis.trajectories.begin(); it != analysis.trajectories.end(); ++it) {
        QCOMPARE(it->size(), 21);
        for (const TrajectoryStepPoint& step : *it)
            QVERIFY2(ordered(step.rawVolPct) && ordered(step.calibratedVolPct),
                     qPrintable(it.key()));
    }
    QVERIFY(analysis.disagreement.contains(u"21"_s));
    QVERIFY(analysis.estimators.size() >= 6);

    // The coverage figures are the hits of the origins they summarise.
    const auto& trace = analysis.walkForward.originTrace21GarchT8;
    // QCOMPARE wants the same type on both sides, hence the conversion of the stored count to
    // qsizetype.
    QCOMPARE(qsizetype(analysis.walkForward.originsEvaluated), trace.size());
    // The trace belongs to garch_t8 at 21 sessions, so its hits can be set against this entry
    // alone. On a const map the lookup gives a default record for a missing key and inserts
    // nothing.
    const WalkForwardMethodStats stats =
        analysis.walkForward.metricsByHorizon[u"21"_s][u"garch_t8"_s];
    QCOMPARE(qsizetype(stats.origins), trace.size());
    qsizetype rawHits = 0, calHits = 0, below = 0, above = 0;
    for (const WalkForwardOriginPoint& point : trace) {
        // Both ends belong to the interval: a realized figure equal to the low end is a hit and
        // not "below". The flag for lying above is not compared origin by origin; it is covered by
        // the rate it adds up to.
        QCOMPARE(point.rawHit90, point.rawLowVolPct <= point.realizedVolPct &&
                                     point.realizedVolPct <= point.rawHighVolPct);
        QCOMPARE(point.calHit90, point.calLowVolPct <= point.realizedVolPct &&
                                     point.realizedVolPct <= point.calHighVolPct);
        QCOMPARE(point.rawBelowP05, point.realizedVolPct < point.rawLowVolPct);
        // A Boolean adds 0 or 1, so the sums are counts of origins.
        rawHits += point.rawHit90;
        calHits += point.calHit90;
        below += point.rawBelowP05;
        above += point.rawAboveP95;
    }
    const double n = double(trace.size());
    // QCOMPARE allows doubles to differ by about one part in 10^12, so the shares have to be
    // stored at full precision. With 130 hits in 148 origins the share is 0.878378378..., and a
    // stored 0.878378 would fail.
    QCOMPARE(*stats.rawCoverage90, rawHits / n);
    QCOMPARE(*stats.calibratedCoverage90, calHits / n);
    QCOMPARE(*stats.rawBelowP05Rate, below / n);
    QCOMPARE(*stats.rawAboveP95Rate, above / n);
    // Dates are compared as text, which is also their order in time when they are written year
    // first. Equal dates next to each other are accepted.
    QVERIFY(std::is_sorted(trace.begin(), trace.end(), [](const auto& a, const auto& b) {
        return a.originDate < b.originDate;
    }));

    // Regime names follow the thresholds the analysis states.
    for (const RegimeTimelinePoint& point : analysis.regime.timeline) {
        // Both comparisons are strict, so a ratio exactly on a threshold is ordinary. With a
        // compressed threshold of 0.6667, 0.6667 is ordinary and 0.6666 is compressed.
        const QString expected =
            point.varianceRatio > analysis.regime.thresholdElevated     ? u"elevated"_s
            : point.varianceRatio < analysis.regime.thresholdCompressed ? u"compressed"_s
                                                                        : u"ordinary"_s;
        QCOMPARE(point.regime, expected);
    }

    // The catalog names as many origins as the analysis evaluated.
    const NimboLabCatalogResponse catalog = NimboLabFixtures::catalog(sourceFixtures());
    // The match is by number of origins alone, whichever dataset it belongs to, so a fixture
    // regenerated with another count needs its catalog entry changed too.
    const bool listed = std::any_of(
        catalog.datasets.begin(), catalog.datasets.end(), [&](const CatalogDatasetItem& item) {
            return item.origins == analysis.walkForward.originsEvaluated;
        });
    QVERIFY(listed);
}

void tst_NimboLabModels::calibratedBandsAreNestedOneFactorEach_data()
{
    QTest::addColumn<QString>("resource");
    for (const QString& name : fixtureNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Every calibrated fan a fixture writes, read from its rows alone: each band is its raw band
// widened (or narrowed) by one factor, both ends alike, and sits inside the band around it. Where
// the bands learned at two levels cross (the 80 % band learned wider than the 90 % one, as at
// three of SPY's walk-forward origins), the outer band is widened further to hold the inner, never
// handed the inner band's ends: the origin trace's 90 % ends are still the 90 % band's.
void tst_NimboLabModels::calibratedBandsAreNestedOneFactorEach()
{
    QFETCH(QString, resource);
    const NimboLabAnalysisResponse analysis =
        NimboLabAnalysis::decode(NimboLabFixtures::loadResourceData(resource, sourceFixtures()));
    for (const EstimatorLabCard& card : analysis.estimators)
        for (const HorizonForecastDetail& detail : card.horizons) {
            // An empty text means the fan is sound; otherwise it names the band, and the message
            // adds the method and the horizon so the figure can be found in the fixture.
            const QString wrong =
                misshapenBand(detail.calibratedVolPctQuantiles, detail.rawVolPctQuantiles);
            QVERIFY2(wrong.isEmpty(), qPrintable(card.method + u' ' +
                                                 QString::number(detail.horizonSessions) +
                                                 u"D: "_s + wrong));
        }
    for (auto it = analysis.trajectories.begin(); it != analysis.trajectories.end(); ++it)
        for (const TrajectoryStepPoint& step : *it) {
            const QString wrong = misshapenBand(step.calibratedVolPct, step.rawVolPct);
            QVERIFY2(wrong.isEmpty(), qPrintable(it.key() + u" session "_s +
                                                 QString::number(step.session) + u": "_s + wrong));
        }
    // The trace stores the ends of the 90 % band and no full fan, so misshapenBand cannot be used
    // and the band is tested directly.
    for (const WalkForwardOriginPoint& point : analysis.walkForward.originTrace21GarchT8) {
        const QString where = point.security + u' ' + point.originDate;
        // Needed besides oneFactor, which multiplies the two ends and so gives the same answer
        // when low and high are swapped.
        QVERIFY2(point.calLowVolPct <= point.calHighVolPct, qPrintable(where));
        QVERIFY2(oneFactor(point.calLowVolPct, point.calHighVolPct, point.rawLowVolPct,
                           point.rawHighVolPct),
                 qPrintable(QStringLiteral("%1: calibrated [%2, %3] is not raw [%4, %5] moved by "
                                           "one factor")
                                .arg(where)
                                .arg(point.calLowVolPct)
                                .arg(point.calHighVolPct)
                                .arg(point.rawLowVolPct)
                                .arg(point.rawHighVolPct)));
    }
}

void tst_NimboLabModels::csvFlagsFollowTheEndsWritten_data()
{
    QTest::addColumn<QString>("resource");
    for (const QString& name : fixtureNames())
        QTest::newRow(qPrintable(name)) << name;
}

// The walk-forward CSV as a spreadsheet reads it: in every row, each flag says where the realized
// volatility lies against the ends written in that same row (a row whose realized figure and end
// print alike at four decimals may go either way), and the calibrated 90 % coverage the analysis
// publishes is the share of rows flagged inside.
void tst_NimboLabModels::csvFlagsFollowTheEndsWritten()
{
    QFETCH(QString, resource);
    const NimboLabAnalysisResponse analysis =
        NimboLabAnalysis::decode(NimboLabFixtures::loadResourceData(resource, sourceFixtures()));
    QStringList lines = NimboExportFormatter::walkForwardCSV(analysis).split(u'\n');
    // The CSV ends in a newline, so the split leaves one empty text after the last row. Taking it
    // off checks that newline and keeps the empty text from being counted as a row below.
    QCOMPARE(lines.takeLast(), QString());
    const QStringList header = lines.takeFirst().split(u',');
    // Finds columns by their heading, so they may be moved without touching the test. A missing
    // heading ends the whole run through qFatal: the macros that fail a test return without a
    // value, which a lambda returning an index cannot do.
    const auto column = [&header](const QString& name) {
        const qsizetype at = header.indexOf(name);
        if (at < 0)
            qFatal("no column %s", qPrintable(name));
        return at;
    };
    const qsizetype realized = column(u"realized_vol_pct"_s);
    const qsizetype flagged = column(u"cal_hit_90"_s);
    qsizetype inside = 0;
    for (const QString& line : std::as_const(lines)) {
        // A plain split is enough while no cell holds a comma; the count on the next line shows at
        // once when one does.
        const QStringList cells = line.split(u',');
        QCOMPARE(cells.size(), header.size());
        const double y = cells[realized].toDouble();
        // Low and realized figures of 12.34562 and 12.34564 both print as 12.3456. The flag is
        // true there, but false if the two are swapped, and the row alone cannot tell which. Such
        // a tie is therefore passed whatever the flag says.
        const auto check = [&](const QString& flag, bool below, bool above, bool tie) {
            const bool expected = !below && !above;
            QVERIFY2(tie || (cells[column(flag)] == u"true") == expected,
                     qPrintable(flag + u": "_s + line));
        };
        // The prefix builds all three headings of a band, for example raw_low_vol_pct,
        // raw_high_vol_pct and raw_hit_90, so the raw and the calibrated band are held to the same
        // rule.
        for (const QString& prefix : {u"raw"_s, u"cal"_s}) {
            const double low = cells[column(prefix + u"_low_vol_pct"_s)].toDouble();
            const double high = cells[column(prefix + u"_high_vol_pct"_s)].toDouble();
            check(prefix + u"_hit_90"_s, y < low, y > high, y == low || y == high);
        }
        // Counts the written flags and not the comparison made above, so rows passed as ties still
        // count the way the analysis counted them.
        inside += cells[flagged] == u"true";
    }
    const WalkForwardMethodStats stats =
        analysis.walkForward.metricsByHorizon[u"21"_s][u"garch_t8"_s];
    // Guards the line below, which divides by the number of rows and dereferences the coverage.
    QVERIFY(!lines.isEmpty() && stats.calibratedCoverage90);
    QCOMPARE(*stats.calibratedCoverage90, double(inside) / double(lines.size()));
}

void tst_NimboLabModels::everyFixtureCarriesItsOwnDigest_data()
{
    // Borrows the fixture table, column included, so both tests run over the same resources.
    everyFixtureDecodesConsistently_data();
}

void tst_NimboLabModels::everyFixtureCarriesItsOwnDigest()
{
    QFETCH(QString, resource);
    NimboLabAnalysisResponse analysis =
        NimboLabAnalysis::decode(NimboLabFixtures::loadResourceData(resource, sourceFixtures()));
    const QString stored = analysis.exportDigestSha256;
    QVERIFY2(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(stored).hasMatch(), qPrintable(stored));

    // Recomputed here as the console computes a digest for an analysis that carries none: the
    // SHA-256 of its reproducible JSON export. The generator wrote its digest on its own.
    NimboLabAnalysisResponse unsigned_ = analysis;
    // The digest is part of the document it describes, so it is taken with its own field empty;
    // hashing the document with the digest filled in would give another value.
    unsigned_.exportDigestSha256.clear();
    const QByteArray exported = NimboLabAnalysis::encodePretty(unsigned_);
    // Hashed through Qt directly, while the digest test goes through the Platform Sha256 helper,
    // so the formatter's result is compared with both.
    const QString recomputed =
        QString::fromLatin1(QCryptographicHash::hash(exported, QCryptographicHash::Sha256).toHex());
    // The hash covers the exact bytes of encodePretty. A change to its key order, spacing or
    // number format makes this fail for the fixtures even though they still decode to equal
    // records, and their stored digests then have to be generated again.
    QCOMPARE(stored, recomputed);
    QCOMPARE(NimboExportFormatter::canonicalDigestHex(unsigned_), recomputed);

    // The brief, Copy Digest and the inspector all give that one digest.
    QCOMPARE(NimboExportFormatter::canonicalDigestHex(analysis), recomputed);
    QVERIFY(NimboExportFormatter::markdown(analysis).contains(
        u"- **Artifact Digest (SHA-256)**: `"_s + recomputed + u"`\n"_s));
    // The inspector's last row shows the first 20 of the 64 hex digits and an ellipsis.
    QCOMPARE(NimboLabScreenTexts::reproducibilityRows(analysis).last(),
             (NimboLabScreenTexts::Row{u"SHA-256"_s, recomputed.left(20) + u"\u2026"_s}));
}

void tst_NimboLabModels::fixtureFitsAreEstimatesOrSayTheyAreNot_data()
{
    everyFixtureDecodesConsistently_data();
}

void tst_NimboLabModels::fixtureFitsAreEstimatesOrSayTheyAreNot()
{
    QFETCH(QString, resource);
    const NimboLabAnalysisResponse analysis =
        NimboLabAnalysis::decode(NimboLabFixtures::loadResourceData(resource, sourceFixtures()));
    // The box the GARCH fits search (tools/forecast): alpha in [1e-6, 0.5], beta in
    // [1e-6, 0.9989]. A converged fit lies clear of every side of it.
    const auto clearOf = [](double value, double low, double high) {
        constexpr double margin = 1e-5;
        return value > low + margin && value < high - margin;
    };
    // Cards are collected here to be looked up by method after the loop. Two cards with the same
    // method would leave the later one.
    QMap<QString, EstimatorLabCard> byMethod;
    for (const EstimatorLabCard& card : analysis.estimators) {
        byMethod.insert(card.method, card);
        // The bytes need a name of their own: "what" points into them and is used throughout the
        // loop body, when a temporary would already be gone.
        const QByteArray bytes = (resource + u' ' + card.method).toUtf8();
        const char* what = bytes.constData();
        // A converged card may still be ineligible, but a card that did not converge may not be
        // eligible, and one on a bound may not call itself converged.
        if (card.converged)
            QVERIFY2(!card.boundaryHit, what);
        else
            QVERIFY2(!card.eligible, what);
        if (card.family == u"garch" && card.converged) {
            QVERIFY2(card.alpha && clearOf(*card.alpha, 1e-6, 0.5), what);
            QVERIFY2(card.beta && clearOf(*card.beta, 1e-6, 0.9989), what);
        }
        // Mean-reverting only below a persistence of 1, and only then a half-life; a fit that
        // did not converge publishes nothing that rests on its persistence.
        if (card.meanReverting)
            QVERIFY2(card.persistence && *card.persistence < 1.0, what);
        if (!card.converged)
            QVERIFY2(!card.meanReverting && !card.halfLifeSessions && !card.longRunVolPct, what);
        if (card.persistence && *card.persistence >= 1.0)
            QVERIFY2(!card.meanReverting && !card.halfLifeSessions, what);
        // Persistence is the sum of the two parameters, as 0.075 + 0.9 = 0.975. Three figures
        // rounded to six decimals can put the sum off by 1.5e-6, which the 2e-6 covers.
        if (card.persistence && card.alpha && card.beta)
            QVERIFY2(std::fabs(*card.persistence - (*card.alpha + *card.beta)) < 2e-6, what);
        if (card.halfLifeSessions)
            QVERIFY2(matchesPersistence(*card.halfLifeSessions, *card.persistence, halfLifeOf),
                     what);
    }

    // The production card is the estimator it resolved to, which converged and is eligible.
    const EstimatorLabCard production = byMethod.value(u"nimbo_production"_s);
    QCOMPARE(production.resolvedMethod, std::optional<QString>(analysis.resolvedMethod));
    const EstimatorLabCard used = byMethod.value(analysis.resolvedMethod);
    QVERIFY(used.converged && used.eligible);
    QCOMPARE(production.converged, used.converged);
    QCOMPARE(production.meanReverting, used.meanReverting);
    QCOMPARE(production.persistence, used.persistence);
    // A reason is present exactly when another method than garch_t8 was resolved, so a reason
    // without a fallback fails as well as a fallback without a reason.
    QCOMPARE(analysis.fallbackReason.has_value(), analysis.resolvedMethod != u"garch_t8");
    QCOMPARE(production.fallbackReason, analysis.fallbackReason);

    // The mean-reversion state is that of the estimator in use, recomputed from its parameters.
    const MeanReversionSummary& reversion = analysis.meanReversion;
    QCOMPARE(reversion.referenceMethod, analysis.resolvedMethod);
    // The summary holds plain numbers and the card optional ones. Wrapping the plain number makes
    // an absent figure on the card fail the comparison, with no need to dereference it.
    QCOMPARE(std::optional<double>(reversion.persistence), used.persistence);
    QCOMPARE(std::optional<double>(reversion.alpha), used.alpha);
    QCOMPARE(std::optional<double>(reversion.beta), used.beta);
    QCOMPARE(std::optional<double>(reversion.spotDailyVolPct), used.spotDailyVolPct);
    const double p = reversion.persistence;
    // The share is alpha over persistence: 0.075 / 0.975 is about 0.0769.
    QVERIFY(std::fabs(reversion.shockShare - reversion.alpha / p) < 2e-6);
    // What remains of a shock after h sessions is p^(h-1), so horizon 1 always gives 1. For p =
    // 0.975 horizon 5 gives about 0.9037 and horizon 21 about 0.6027.
    for (const QString& horizon : {u"1"_s, u"5"_s, u"21"_s})
        QVERIFY2(matchesPersistence(reversion.shockRemainingByHorizon.value(horizon), p,
                                    [&](double q) { return std::pow(q, horizon.toInt() - 1); }),
                 qPrintable(horizon));
    // With no pull towards a long-run level the rest of the test has nothing to check, so this
    // branch tests the flat state and returns.
    if (p >= 1.0) {
        // Held flat: no half-life, nothing to bootstrap, the forecast stays where it is.
        QVERIFY(!reversion.halfLifeSessions && !reversion.parameterBootstrap90);
        QCOMPARE(reversion.varianceShockRatio, 1.0);
        QCOMPARE(reversion.longRunVolPct, reversion.spotDailyVolPct);
        return;
    }
    QCOMPARE(reversion.halfLifeSessions, used.halfLifeSessions);
    QCOMPARE(std::optional<double>(reversion.longRunVolPct), used.longRunVolPct);
    // Volatility is squared to get variance: a spot of 1.5 % against a long-run level of 1.0 %
    // gives a ratio of 2.25. The ratio is recomputed from two rounded figures, hence the wider
    // tolerance of 1e-5.
    const double shock = std::pow(reversion.spotDailyVolPct / reversion.longRunVolPct, 2);
    QVERIFY2(std::fabs(reversion.varianceShockRatio - shock) < 1e-5,
             qPrintable(QString::number(shock)));
    // Its bootstrap intervals lie in the box the refits search and hold their estimates.
    QVERIFY(reversion.parameterBootstrap90);
    const ParameterBootstrapSummary& bootstrap = *reversion.parameterBootstrap90;
    // The sizes are checked before the ends are read by index below. A list of another length is
    // what the brief answers by leaving its bootstrap line out.
    QCOMPARE(bootstrap.alpha90.size(), 2);
    QCOMPARE(bootstrap.persistence90.size(), 2);
    QCOMPARE(bootstrap.longRunVolPct90.size(), 2);
    // An interval may touch the sides of the box, unlike a converged fit above, because single
    // refits can end on a bound; the brief reports how many did.
    QVERIFY(1e-6 <= bootstrap.alpha90[0] && bootstrap.alpha90[1] <= 0.5);
    QVERIFY(bootstrap.alpha90[0] <= reversion.alpha && reversion.alpha <= bootstrap.alpha90[1]);
    QVERIFY(bootstrap.persistence90[0] <= p && p <= bootstrap.persistence90[1]);
    QVERIFY(bootstrap.persistence90[1] < 1.0);
    QVERIFY(bootstrap.longRunVolPct90[0] <= reversion.longRunVolPct &&
            reversion.longRunVolPct <= bootstrap.longRunVolPct90[1]);
}

void tst_NimboLabModels::fixtureChoiceByModeAndDataset_data()
{
    QTest::addColumn<NimboLabMode>("mode");
    QTest::addColumn<NimboDatasetID>("dataset");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("identifier");

    // The mode is looked at first: synthetic ignores the dataset. The other modes choose by the
    // dataset, which is why the last row reaches the synthetic file from benchmark mode.
    QTest::newRow("synthetic mode wins over a benchmark dataset")
        << NimboLabMode::synthetic << NimboDatasetID::panel242Benchmark
        << NimboLabFixtures::syntheticRegimeResource << QStringLiteral("SYNTH_REGIME");
    QTest::newRow("benchmark panel")
        << NimboLabMode::benchmark << NimboDatasetID::panel242Benchmark
        << NimboLabFixtures::panel242Resource << QStringLiteral("PANEL242");
    QTest::newRow("benchmark GOOG")
        << NimboLabMode::benchmark << NimboDatasetID::goog20042018Benchmark
        << NimboLabFixtures::goog148Resource << QStringLiteral("GOOG");
    QTest::newRow("live equity maps by its dataset")
        << NimboLabMode::liveEquity << NimboDatasetID::spy20082018Benchmark
        << NimboLabFixtures::spy94Resource << QStringLiteral("SPY");
    QTest::newRow("benchmark mode with the synthetic dataset")
        << NimboLabMode::benchmark << NimboDatasetID::syntheticRegimeDemo
        << NimboLabFixtures::syntheticRegimeResource << QStringLiteral("SYNTH_REGIME");
}

void tst_NimboLabModels::fixtureChoiceByModeAndDataset()
{
    QFETCH(NimboLabMode, mode);
    QFETCH(NimboDatasetID, dataset);
    QFETCH(QString, resource);
    QFETCH(QString, identifier);
    NimboLabAnalyzeRequest request;
    request.mode = mode;
    request.datasetId = dataset;
    request.horizonSessions = 5; // not applied: the file's own horizon comes back
    QCOMPARE(NimboLabFixtures::resourceNameFor(request), resource);
    // The compiled-in copy is the one the console reads.
    const auto analysis = NimboLabFixtures::fixtureResponse(request);
    QCOMPARE(analysis.subject.identifier, identifier);
    // The request asked for 5 sessions.
    QCOMPARE(analysis.selectedHorizonSessions, 21);
    // A fixture standing in for the service is never refused as another series's analysis
    // (live equity has no fixture to stand in).
    if (mode != NimboLabMode::liveEquity) {
        // An empty result means the analysis answers the request. The horizons differ here, 21
        // against 5, so the echo check must not take a different horizon alone for a mismatch.
        const auto refused = NimboAnalysisEcho::mismatch(analysis, request);
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
    }
}

void tst_NimboLabModels::fixtureSearchOrder()
{
    // Two empty folders stand in for the main and the module bundle. The list below gives their
    // order, and the two catalogs differ in model_id alone, which shows whose copy was read.
    QTemporaryDir main, module;
    const QByteArray catalog = catalogDocument;
    const QByteArray otherCatalog = withMember(catalogDocument, u"model_id"_s, QJsonValue(u"x"_s));
    writeFile(main.filePath(u"Resources/nimbo_catalog.json"_s), catalog);
    writeFile(module.filePath(u"nimbo_catalog.json"_s), otherCatalog);
    const NimboFixtureBundles bundles{{main.path(), module.path()}};
    // The main folder's "Resources" copy comes before the module's root.
    QCOMPARE(NimboLabFixtures::catalog(bundles).modelId, QStringLiteral("daily_variance_v1"));
    // This copy in the main folder's root is now found ahead of the valid one in "Resources". Its
    // decode error comes through: the first file found settles the search, and a broken one is not
    // passed over for the next copy.
    writeFile(main.filePath(u"nimbo_catalog.json"_s), "not json");
    QVERIFY_THROWS_EXCEPTION(Json::DecodeError, NimboLabFixtures::catalog(bundles));

    try {
        // Neither folder holds this file. The loader must throw its own error type with the file
        // name in the text; if it returns instead, the next line fails the test.
        NimboLabFixtures::benchmark242(bundles);
        QFAIL("a missing fixture must fail");
    } catch (const NimboLabFixtureError& error) {
        QCOMPARE(error.domain(), QStringLiteral("NimboLabFixtures"));
        QCOMPARE(error.code(), 404);
        QCOMPARE(error.description(),
                 QStringLiteral("Missing bundled Nimbo fixture nimbo_panel_242.json"));
    }
    // openingAnalysis turns the failure that benchmark242 throws into the placeholder, so an
    // opening screen has an analysis to show either way. Without bundles it finds the compiled-in
    // panel.
    QCOMPARE(NimboLabFixtures::openingAnalysis(bundles), NimboLabFixtures::fallbackEmpty());
    QCOMPARE(NimboLabFixtures::openingAnalysis().subject.identifier, QStringLiteral("PANEL242"));
}

void tst_NimboLabModels::placeholderAnalysis()
{
    const NimboLabAnalysisResponse placeholder = NimboLabFixtures::fallbackEmpty();
    QCOMPARE(placeholder.mode, NimboLabMode::synthetic);
    QCOMPARE(placeholder.subject.identifier, QStringLiteral("UNAVAILABLE"));
    QCOMPARE(placeholder.fallbackReason,
             std::optional<QString>(u"Bundled fixture resources were not loaded."_s));
    QVERIFY(placeholder.estimators.isEmpty() && placeholder.trajectories.isEmpty());
    QVERIFY(placeholder.walkForward.originTrace21GarchT8.isEmpty());
    QCOMPARE(placeholder.exportDigestSha256, QString());
    QCOMPARE(placeholder.regime.thresholdCompressed, 0.6667);
    // The threshold is the four-decimal literal and not two thirds. Putting 2.0 / 3.0 there would
    // change the encoded text, and with it the digest computed for the placeholder.
    QVERIFY(placeholder.regime.thresholdCompressed != 2.0 / 3.0);
    QCOMPARE(placeholder.walkForward.trainingWindowBars, 253);
    QCOMPARE(placeholder.walkForward.simulationPaths, 1024);
    QCOMPARE(placeholder.methodologyAndLimitations.limitations,
             QList<QString>({u"Reference fixture unavailable."_s}));
    // The brief writes the rule between backticks on one line, which a line break inside it would
    // split.
    QVERIFY(!placeholder.methodologyAndLimitations.purgeRule.contains(u'\n'));
    // It is a complete document: it writes and reads back unchanged.
    QCOMPARE(NimboLabAnalysis::decode(NimboLabAnalysis::encodePretty(placeholder)), placeholder);
}

void tst_NimboLabModels::digest()
{
    NimboLabAnalysisResponse analysis = smallAnalysis();
    const QString computed = NimboExportFormatter::canonicalDigestHex(analysis);
    // Holds because smallAnalysis() carries no digest of its own, so the formatter has to compute
    // one.
    QCOMPARE(computed, Sha256::hexDigest(NimboLabAnalysis::encodePretty(analysis)));
    QVERIFY(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(computed).hasMatch());
    // A digest that is present is handed back letter for letter, without a check of its form or a
    // change of case, and nothing is computed.
    analysis.exportDigestSha256 = QStringLiteral("SERVICE-Digest");
    QCOMPARE(NimboExportFormatter::canonicalDigestHex(analysis), QStringLiteral("SERVICE-Digest"));
    // Cleared again, as a stored digest would be returned before the encoding is tried. The
    // infinity then makes the encoding fail, and the result is an empty text, not an exception;
    // the brief is still written, with nothing between its backticks.
    analysis.exportDigestSha256.clear();
    analysis.regime.baselineVolPct = std::numeric_limits<double>::infinity();
    QCOMPARE(NimboExportFormatter::canonicalDigestHex(analysis), QString());
    QVERIFY(NimboExportFormatter::markdown(analysis).contains(
        u"- **Artifact Digest (SHA-256)**: ``\n"_s));
}

void tst_NimboLabModels::goldenBriefAndCSV()
{
    const NimboLabAnalysisResponse analysis = smallAnalysis();
    const QString brief = NimboExportFormatter::markdown(analysis);
    const QString csv = NimboExportFormatter::walkForwardCSV(analysis);
    // With the variable set, the comparison below reads back what was just written, so the check
    // means something only in a run without it.
    if (qEnvironmentVariableIsSet("NIMBO_UPDATE_GOLDEN")) {
        // Rewrites the golden files from the code; read the diff before committing it.
        writeFile(QStringLiteral(NIMBO_TEST_DATA_DIR "/small_brief.md"), brief.toUtf8());
        writeFile(QStringLiteral(NIMBO_TEST_DATA_DIR "/small_trace.csv"), csv.toUtf8());
    }
    const QString goldenBrief =
        QString::fromUtf8(readFile(QStringLiteral(NIMBO_TEST_DATA_DIR "/small_brief.md")));
    const QString goldenCSV =
        QString::fromUtf8(readFile(QStringLiteral(NIMBO_TEST_DATA_DIR "/small_trace.csv")));
    // Compared as lists of lines, so a failure names the first line that differs instead of
    // printing two whole documents.
    QCOMPARE(brief.split(u'\n'), goldenBrief.split(u'\n'));
    QCOMPARE(csv.split(u'\n'), goldenCSV.split(u'\n'));
    QVERIFY(brief.endsWith(u"`Second limitation.`\n"_s));
    QVERIFY(!csv.contains(u'\r')); // no CR line ends, and none inside a cell
}

// Each row gives an edit to a fresh small analysis, a piece of the brief and whether that piece
// must appear. The edits are stored here and run later, in briefLines.
void tst_NimboLabModels::briefLines_data()
{
    QTest::addColumn<AnalysisEdit>("edit");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("present");

    const QString quoteLine = u"- **Observed Quote**: $512.35 at `2026-11-20T21:00:00+00:00` "
                              u"(delayed: `\u2014`)"_s;
    QTest::newRow("quote with price and time, no delay flag")
        << AnalysisEdit([](auto&) {}) << quoteLine << true;
    // Rows that expect nothing look for the bare label, so a line written in any other wording
    // would still be caught.
    QTest::newRow("quote without its time is left out")
        << AnalysisEdit([](auto& a) { a.subject.quoteTimestamp.reset(); })
        << u"- **Observed Quote**"_s << false;
    QTest::newRow("quote with a delay flag")
        << AnalysisEdit([](auto& a) { a.subject.delayed = true; }) << u"(delayed: `true`)"_s
        << true;
    // The name matches no card, and the brief falls back to the first one instead of leaving the
    // section empty.
    QTest::newRow("unknown active estimator describes the first card")
        << AnalysisEdit([](auto& a) { a.activeEstimator = u"nobody"_s; })
        << u"- **Primary Estimator**: `Nimbo Production Forecast` (`nimbo_production` \u2192 "
           u"resolved `garch_t8`)"_s
        << true;
    // The ewma card has a forecast for 1 session but none for 21, the horizon selected in the
    // small analysis.
    QTest::newRow("card without the horizon writes no forecast lines")
        << AnalysisEdit([](auto& a) { a.activeEstimator = u"ewma"_s; })
        << u"- **Expected Annualized Volatility**"_s << false;
    // The printed ends differ by 21.91 - 18.46 = 3.45, yet 3.46 is written. Figures rounded apart
    // from one another can do that: 21.914 - 18.456 is 3.458.
    QTest::newRow("the spread line stays without forecast lines")
        << AnalysisEdit([](auto& a) { a.activeEstimator = u"ewma"_s; })
        << u"- **Estimator Disagreement Spread**: 3.46 vol pts (min `nimbo_production` 18.46% .. "
           u"max `ewma` 21.91%)"_s
        << true;
    QTest::newRow("horizon 5 in both titles")
        << AnalysisEdit([](auto& a) { a.selectedHorizonSessions = 5; })
        << u"## Active Forecast (5-Session Horizon)"_s << true;
    QTest::newRow("horizon 5 walk-forward title")
        << AnalysisEdit([](auto& a) { a.selectedHorizonSessions = 5; })
        << u"## Walk-Forward Accuracy & Coverage (`H = 5`)"_s << true;
    // The selected horizon moves the titles but not the table, whose columns are fixed. The empty
    // cells are 5D, 21D and the calibrated range; "Flat" stands in the half-life column.
    QTest::newRow("estimator table keeps 1D, 5D and 21D at horizon 5")
        << AnalysisEdit([](auto& a) { a.selectedHorizonSessions = 5; })
        << u"| `EWMA` | No | 20.00% | \u2014 | \u2014 | \u2014 | Flat |"_s << true;
    QTest::newRow("no fallback line without a reason")
        << AnalysisEdit([](auto& a) { a.fallbackReason.reset(); }) << u"- **Fallback Reason**"_s
        << false;

    // The parameter bootstrap (p = 0.975, alpha = 0.075) closes the active forecast.
    const auto bootstrap = [](QList<double> persistence, std::optional<qint64> atBound) {
        // Captures by value, because the edit runs after this function has returned and its
        // arguments are gone. The initialiser lists the long-run, persistence and alpha intervals,
        // then the note, the number of refits and the number at a bound.
        return AnalysisEdit([=](NimboLabAnalysisResponse& a) {
            a.meanReversion.parameterBootstrap90 = ParameterBootstrapSummary{
                {12, 18}, persistence, {0.02, 0.2}, u"note"_s, 10000, atBound};
        });
    };
    // The expected text runs from the spread line to the next heading, so it fixes the place of
    // the bootstrap line and the blank line after it as well as its wording.
    QTest::newRow("bootstrap intervals with the refits at a bound counted")
        << bootstrap({0.5, 0.99}, 1279)
        << u"- **Estimator Disagreement Spread**: 3.46 vol pts (min `nimbo_production` 18.46% .. "_s
           u"max `ewma` 21.91%)\n- **Parameter Bootstrap 90%** (`garch_t8`): p \u2208 [0.5, "_s
           u"0.99], \u03b1 \u2208 [0.02, 0.2] \u00b7 1279 of 10000 refits at a bound\n\n"_s
           u"## Competing Estimators"_s
        << true;
    // The lower end 0.97512 lies above the estimate 0.975, so the brief has to say that the
    // interval leaves it out. A count of zero refits at a bound is still written; only an absent
    // count drops that part.
    QTest::newRow("bootstrap interval that excludes its estimate")
        << bootstrap({0.97512, 0.99}, 0)
        << u"p \u2208 [0.9751, 0.99] (excludes the estimate p = 0.9750), \u03b1 \u2208 [0.02, "_s
           u"0.2] \u00b7 0 of 10000 refits at a bound\n"_s
        << true;
    QTest::newRow("bootstrap without refit counts (an older analysis)")
        << bootstrap({0.5, 0.99}, std::nullopt)
        << u"p \u2208 [0.5, 0.99], \u03b1 \u2208 [0.02, 0.2]\n"_s << true;
    QTest::newRow("no bootstrap line without a bootstrap")
        << AnalysisEdit([](auto&) {}) << u"Parameter Bootstrap"_s << false;
    // Three numbers are not an interval. The whole line goes, although the alpha interval in the
    // same record is complete.
    QTest::newRow("no bootstrap line without two persistence bounds")
        << bootstrap({0.5, 0.9, 0.99}, 3) << u"Parameter Bootstrap"_s << false;
}

void tst_NimboLabModels::briefLines()
{
    QFETCH(AnalysisEdit, edit);
    QFETCH(QString, line);
    QFETCH(bool, present);
    NimboLabAnalysisResponse analysis = smallAnalysis();
    edit(analysis);
    const QString brief = NimboExportFormatter::markdown(analysis);
    // Tests presence and absence with one comparison, and prints the whole brief on failure.
    QVERIFY2(brief.contains(line) == present, qPrintable(brief));
}

// A fit that did not converge has no half-life, mean reversion or long-run level: the bundled
// analysis carries none for it (read from the file's own JSON), and the brief writes "—" with the
// reason in its Half-Life cell even for an analysis that does carry one; the CSV has no column
// that rests on persistence at all.
void tst_NimboLabModels::fitThatDidNotConvergeHasNoHalfLife()
{
    const QByteArray bytes = NimboLabFixtures::loadResourceData(
        NimboLabFixtures::syntheticRegimeResource, sourceFixtures());
    int pinned = 0;
    // Read as plain JSON because decoding would hide the difference between a member that is null
    // and one that is not there; the file must not have these members at all.
    for (const QJsonValue& value : QJsonDocument::fromJson(bytes)[u"estimators"_s].toArray()) {
        const QJsonObject card = value.toObject();
        if (card[u"converged"_s].toBool())
            continue;
        ++pinned;
        const QByteArray method = card[u"method"_s].toString().toUtf8();
        QVERIFY2(!card.contains(u"half_life_sessions"_s), method.constData());
        QVERIFY2(!card.contains(u"long_run_vol_pct"_s), method.constData());
        // Compared with a JSON false, so a missing member, which reads as undefined, fails too.
        QVERIFY2(card[u"mean_reverting"_s] == QJsonValue(false), method.constData());
    }
    // Keeps the loop from passing without having checked a card. The two are the Student-t and the
    // Gaussian GARCH cards, whose rows are expected in the brief below.
    QCOMPARE(pinned, 2);

    NimboLabAnalysisResponse analysis = NimboLabAnalysis::decode(bytes);
    for (EstimatorLabCard& card : analysis.estimators)
        if (card.method == u"garch_t8")
            card.halfLifeSessions = 60.734971; // as a service might send it
    const QString brief = NimboExportFormatter::markdown(analysis);
    // Every forecast cell of such a row says why it is empty: its figures (the Gaussian fit's
    // 21-day one is in effect its long-run level) are where the optimiser stopped.
    const QString withheld = u" \u2014 (fit pinned at a parameter bound) |"_s;
    // Five cells give the reason: 1D, 5D, 21D, the calibrated range and the half-life. The two
    // rows are matched together, so they must also follow one another.
    QVERIFY2(brief.contains(u"| `Student-t GARCH` | No |"_s + withheld.repeated(5) +
                            u"\n| `Gaussian GARCH` | No |"_s + withheld.repeated(5) + u'\n'),
             qPrintable(brief));
    // Two rows of five cells make ten; an eleventh would mean that a converged card had its
    // figures withheld.
    QCOMPARE(brief.count(withheld), 10);
    QVERIFY(!brief.contains(u"60.7 sess"_s));
    // A fit marked eligible all the same shows no figure either.
    NimboLabAnalysisResponse eligible = smallAnalysis();
    // This card is eligible and did not converge, but is not reported as pinned, so the cells give
    // the more general reason. It shows that convergence, not eligibility, decides whether figures
    // appear.
    eligible.estimators[0].converged = false;
    QVERIFY2(NimboExportFormatter::markdown(eligible).contains(
                 u"| `Nimbo Production Forecast` | Yes | \u2014 (fit did not converge) |"_s +
                 u" \u2014 (fit did not converge) |"_s.repeated(4) + u'\n'),
             qPrintable(NimboExportFormatter::markdown(eligible)));
    const QString csvHeader = NimboExportFormatter::walkForwardCSV(analysis).section(u'\n', 0, 0);
    QVERIFY(!csvHeader.contains(u"half"_s) && !csvHeader.contains(u"long_run"_s));
}

void tst_NimboLabModels::placeholderBrief()
{
    const QStringList lines =
        NimboExportFormatter::markdown(NimboLabFixtures::fallbackEmpty()).split(u'\n');
    // indexOf gives -1 when the heading is missing; the lines taken from there then differ from
    // the expected ones and the comparison fails without a check of its own.
    const qsizetype table = lines.indexOf(u"## Competing Estimators"_s);
    // Header and separator only, then the walk-forward title with no table under it.
    QCOMPARE(
        lines.mid(table + 2, 6),
        QStringList({u"| Estimator | Eligible | 1D Vol | 5D Vol | 21D Vol | Cal. 21D 90% "
                     u"Range | Half-Life |"_s,
                     u"|---|---|---:|---:|---:|---:|---:|"_s, QString(),
                     u"## Walk-Forward Accuracy & Coverage (`H = 21`)"_s, QString(), QString()}));
    // The empty text at the end comes from the brief's final newline.
    QCOMPARE(lines.mid(lines.size() - 5),
             QStringList({QString(), u"- **Calibration**: `causal_log_cqr`"_s,
                          u"- **Purge Rule**: `calibrate origin t on origins i with "
                          u"completion_date(i) <= origin_date(t)`"_s,
                          u"- `Reference fixture unavailable.`"_s, QString()}));
    // The next heading stands three lines below this one, so the active forecast section has no
    // room for a figure: an analysis without cards gets its title and nothing more.
    QCOMPARE(lines.indexOf(u"## Active Forecast (21-Session Horizon)"_s) + 2,
             lines.indexOf(u"## Competing Estimators"_s) - 1);
    QVERIFY(!lines.join(u'\n').contains(u"Observed Quote"_s));
    // The placeholder carries no digest, so the 64 hex digits show that one was computed for the
    // brief.
    QVERIFY(QRegularExpression(u"Digest \\(SHA-256\\)\\*\\*: `[0-9a-f]{64}`"_s)
                .match(lines.join(u'\n'))
                .hasMatch());
    // One newline means a header row and no data row.
    QCOMPARE(NimboExportFormatter::walkForwardCSV(NimboLabFixtures::fallbackEmpty()).count(u'\n'),
             1);
}

// Every text column of the trace goes through the formula guard, behind a leading tab or carriage
// return too (a spreadsheet drops those and reads what follows as a formula): they become spaces,
// as a cell holds one line.
void tst_NimboLabModels::walkForwardCSVGuardsEveryTextColumn()
{
    NimboLabAnalysisResponse analysis = smallAnalysis();
    WalkForwardOriginPoint& point = analysis.walkForward.originTrace21GarchT8.first();
    // The five texts begin, after any tab or carriage return, with "=", "@" or "-", and each sits
    // in a different column, so a column that skips the guard shows up in the row below.
    point.security = u"\t=cmd"_s;
    point.originDate = u"\r=1+1"_s;
    point.completionDate = u"=NOW()"_s;
    point.regime = u"@SUM(A1)"_s;
    point.calibrationStatus = u"-2+3"_s;
    const QStringList lines = NimboExportFormatter::walkForwardCSV(analysis).split(u'\n');
    // A tab followed by =cmd becomes a space and =cmd, gets an apostrophe in front and is put in
    // quotes. The first four text columns open the row; value(1) gives an empty text, and so a
    // plain failure, should the row be missing.
    QVERIFY2(lines.value(1).startsWith(u"\"' =cmd\",\"' =1+1\",\"'=NOW()\",\"'@SUM(A1)\","_s),
             qPrintable(lines.value(1)));
    // The calibration status stands further along the row, so it is found by the commas on both
    // sides of its cell.
    QVERIFY2(lines.value(1).contains(u",\"'-2+3\","_s), qPrintable(lines.value(1)));
}

// Starts the tests with a core application and no GUI, so they run without a display. The include
// after it brings in the meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_NimboLabModels)
#include "tst_NimboLabModels.moc"
