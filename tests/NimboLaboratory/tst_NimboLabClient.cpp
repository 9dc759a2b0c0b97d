/*
 * Drives the laboratory HTTP client against a fake service in the same process and checks what
 * comes back: a service analysis, a bundled fixture or an error. A test registers a canned reply
 * for a path, builds a client pointed at the fake service, waits for its call, then compares the
 * outcome and often the request the service recorded. Environment variables, routes and recorded
 * requests are state shared between tests, so they are cleared before and after each one. The mock
 * client is tested last, with no network involved.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "Identity/RecoveryKeyFormat.h"
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "Platform/TextExcerpt.h"
#include "support/FakeResearchService.h"
#include "support/HtmlErrorPage.h"
#include "support/TestCoroutines.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Reply = FakeResearchService::Reply;

namespace {

const QString analyzeRoute = u"/api/nimbo/lab/analyze"_s;
// Marks a variable or argument in a data row as not given at all, which is a different case from
// one that is given but blank.
const QString unset = u"<unset>"_s;

// The symbol is filled in for live equity alone; analysisRequestOnTheWire() relies on its absence
// in benchmark mode, and on the 2048 paths and the seed 249 set here.
NimboLabAnalyzeRequest requestFor(NimboLabMode mode, NimboDatasetID dataset)
{
    NimboLabAnalyzeRequest request;
    request.mode = mode;
    request.datasetId = dataset;
    if (mode == NimboLabMode::liveEquity)
        request.symbol = u"AAPL"_s;
    request.primaryEstimator = u"nimbo_production"_s;
    request.horizonSessions = 21;
    request.useCalibratedIntervals = true;
    request.includeParameterBootstrap = true;
    request.simulationPaths = 2048;
    request.seed = 249;
    return request;
}

// The marker removes the variable instead of storing its text, so the client meets a variable that
// does not exist.
void setVariable(const char* name, const QString& value)
{
    if (value == unset)
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

// What an analysis call came to: "fixture <resource>" or "<kind> <status>: <description>".
QString outcomeOf(NimboLabHTTPClient& client, const NimboLabAnalyzeRequest& request)
{
    // The two specific error types are caught before ConsoleError, because that type catches the
    // same failures in oneDigestWhateverFailed(). With it first, they would all read as "other".
    try {
        const NimboLabAnalysisResult result = await(client.analyze(request));
        if (!result.fixtureFallback)
            return u"service "_s + result.analysis.subject.identifier;
        return u"fixture "_s + result.fixtureFallback->resourceName;
    } catch (const NimboLabClientError& error) {
        // Indexed by the enumerator's number, so the names must stay in the order of the error
        // kinds and a new kind needs its name here. A missing error code prints as "-", and
        // details follow " | " when there are some.
        static const char* kinds[] = {"authenticationRequired", "rateLimited", "serverError",
                                      "invalidBaseURL", "invalidResponse"};
        return QString::fromLatin1(kinds[int(error.kind())]) + u' ' +
               QString::number(error.statusCode()) + u' ' + error.code().value_or(u"-"_s) +
               u": "_s + error.description() +
               (error.details().isEmpty() ? QString() : u" | "_s + error.details());
    } catch (const TransportError& error) {
        return u"transport: "_s + error.description();
    } catch (const ConsoleError& error) {
        return u"other: "_s + error.description();
    }
}

} // namespace

// Qt Test finds the private slots by name. It runs initTestCase() once, init() and cleanup()
// around each test row, and a slot ending in _data to fill the table of the slot it is named
// after, so both names of a pair have to change together.
class tst_NimboLabClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void baseURLResolution_data();
    void baseURLResolution();
    void statusesAndFixtureFallback_data();
    void statusesAndFixtureFallback();
    void unansweredRequests();
    void oneDigestWhateverFailed_data();
    void oneDigestWhateverFailed();
    void analysisRequestOnTheWire();
    void credentialHeaders_data();
    void credentialHeaders();
    void catalogAndExport();
    void mockClient();

private:
    // With no arguments the client falls back to fixtures, carries no credentials and keeps the
    // default time limits; a test passes just what it wants to differ.
    std::unique_ptr<NimboLabHTTPClient> client(bool fallback = true,
                                               NimboLabHTTPClient::TokenProvider token = {},
                                               AuthHeaderProvider headers = {},
                                               NimboLabHTTPClient::Timeouts timeouts = {});

    // One transport and one service last for the whole run. Starting the service once is enough
    // because init() wipes what it has been told and what it has recorded.
    HttpTransport m_transport;
    FakeResearchService m_service;
};

void tst_NimboLabClient::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs against a service
    // that is not listening.
    QVERIFY(m_service.start());
}

void tst_NimboLabClient::init()
{
    // A base URL set in the shell that starts the tests would otherwise decide the result of rows
    // such as "nothing given".
    qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    qunsetenv("YARVO_API_BASE_URL");
    m_service.clearRoutes();
    // Tests count the recorded requests or take the first one, so those of an earlier row must be
    // gone.
    m_service.clearRequests();
}

void tst_NimboLabClient::cleanup()
{
    // Clearing again afterwards keeps the variables of the last row from outliving it, since no
    // further init() follows that row.
    init();
}

std::unique_ptr<NimboLabHTTPClient>
tst_NimboLabClient::client(bool fallback, NimboLabHTTPClient::TokenProvider token,
                           AuthHeaderProvider headers, NimboLabHTTPClient::Timeouts timeouts)
{
    // The fake service's URL goes in as the explicit argument, which takes precedence over both
    // environment variables when it is allowed.
    return std::make_unique<NimboLabHTTPClient>(m_transport, m_service.baseUrl(), fallback,
                                                std::move(token), std::move(headers), timeouts);
}

void tst_NimboLabClient::baseURLResolution_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("consoleVariable");
    QTest::addColumn<QString>("apiVariable");
    QTest::addColumn<QString>("expected");

    // What the client settles on when no candidate is accepted, taken from the transport so that
    // the rows follow it if it changes.
    const QString production = LiveConsoleQuantTransport::productionOrigin().toString();
    QTest::newRow("nothing given") << unset << unset << unset << production;
    QTest::newRow("allowed argument wins") << u"http://127.0.0.1:9/lab"_s << u"http://localhost:1"_s
                                           << unset << u"http://127.0.0.1:9/lab"_s;
    // The argument is refused for being plain http to a host that is not loopback, so the console
    // variable is used next. Spaces and the newline around it are dropped, while port 8123 and the
    // path /base are kept.
    QTest::newRow("console variable trimmed")
        << u"http://example.org"_s << u"  http://localhost:8123/base \n"_s << unset
        << u"http://localhost:8123/base"_s;
    QTest::newRow("refused console variable skips the second")
        << unset << u"https://example.org"_s << u"http://localhost:7"_s << production;
    // The bracket of the IPv6 host is never closed. A value that cannot be parsed counts as set
    // and refused, so the second variable is again not consulted.
    QTest::newRow("console variable that does not parse")
        << unset << u"http://[::bad"_s << u"http://localhost:7"_s << production;
    QTest::newRow("second variable when the first is unset")
        << unset << unset << u" http://127.0.0.1:7 "_s << u"http://127.0.0.1:7"_s;
    // Even the production host is refused over plain http; the exception is for loopback
    // addresses.
    QTest::newRow("plain http off loopback refused")
        << unset << unset << u"http://"_s + LiveConsoleQuantTransport::productionHost()
        << production;
    QTest::newRow("scheme in capitals refused")
        << u"HTTP://localhost:5"_s << unset << unset << production;
}

void tst_NimboLabClient::baseURLResolution()
{
    QFETCH(QString, argument);
    QFETCH(QString, consoleVariable);
    QFETCH(QString, apiVariable);
    QFETCH(QString, expected);
    // Both variables are in place before the client is built, so the result does not depend on
    // when the client reads them.
    setVariable("YARVO_CONSOLE_API_BASE_URL", consoleVariable);
    setVariable("YARVO_API_BASE_URL", apiVariable);
    // No request is sent. The marker becomes nullopt here, the client's way of being given no
    // argument.
    const NimboLabHTTPClient resolved(
        m_transport, argument == unset ? std::nullopt : std::optional<QString>(argument), true);
    QCOMPARE(resolved.baseURL().toString(), expected);
}

void tst_NimboLabClient::statusesAndFixtureFallback_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<NimboLabMode>("mode");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("expected");

    const auto benchmark = NimboLabMode::benchmark;
    const auto live = NimboLabMode::liveEquity;
    // Used by two rows that differ only in the fallback flag: with it off the service's words and
    // code come through, with it on the fixture does.
    const QJsonObject notFound{{u"error"_s, u"No such dataset."_s},
                               {u"error_code"_s, u"dataset_missing"_s}};
    // A reply without the service's own words reads as every laboratory's does: the status, and
    // the body when it is a short sentence, else the reason phrase with the body behind "Show
    // Details".
    QTest::newRow("401 with a body that is not JSON")
        << Reply::text(401, "nope") << benchmark << true
        << u"authenticationRequired 0 -: Server returned HTTP 401: nope"_s;
    // Fallback is on in this row and still no fixture appears, as a refused login has to reach the
    // user. The 0 is what the error reports as its status for this kind; the real 401 shows in the
    // text.
    QTest::newRow("401 with no body")
        << Reply::text(401, "") << benchmark << true
        << u"authenticationRequired 0 -: Server returned HTTP 401: Unauthorized"_s;
    QTest::newRow("403 with a JSON error")
        << Reply::json(403, {{u"error"_s, u"Session expired."_s}}) << benchmark << true
        << u"authenticationRequired 0 -: Session expired."_s;
    QTest::newRow("404 with the fallback off") << Reply::json(404, notFound) << benchmark << false
                                               << u"serverError 404 dataset_missing: No such "
                                                  u"dataset."_s;
    QTest::newRow("404 with the fallback on")
        << Reply::json(404, notFound) << benchmark << true << u"fixture nimbo_spy_94"_s;
    // The service understood the request and rejected its content, so a fixture would hide a
    // mistake in the input.
    QTest::newRow("422 never falls back")
        << Reply::json(422, {{u"error"_s, u"Bad horizon."_s}}) << benchmark << true
        << u"serverError 422 -: Bad horizon."_s;
    // The body {} is short but no sentence, so the reason phrase is shown and the body moves to
    // the details.
    QTest::newRow("429") << Reply::json(429, {}) << benchmark << true
                         << u"rateLimited 0 -: Server returned HTTP 429: Too Many Requests | {}"_s;
    QTest::newRow("500 falls back")
        << Reply::text(500, "") << benchmark << true << u"fixture nimbo_spy_94"_s;
    // The mode picks the fixture here: the request names the SPY benchmark dataset, yet the
    // synthetic fixture is returned.
    QTest::newRow("503 in synthetic mode") << Reply::json(503, {}) << NimboLabMode::synthetic
                                           << true << u"fixture nimbo_synthetic_regime"_s;
    // Live equity gets the error where a benchmark gets a fixture, since bundled data must not
    // pass for a live history.
    QTest::newRow("503 in live equity")
        << Reply::json(503, {}) << live << true
        << u"serverError 503 -: Server returned HTTP 503: Service Unavailable | {}"_s;
    // The expected details are computed with TextExcerpt::of, so the row holds the client to that
    // function's result without fixing a length of its own.
    const QByteArray page = htmlErrorPage(200 * 1024);
    QTest::newRow("500 with an HTML page in live equity: its excerpt behind the details")
        << Reply::text(500, page, "text/html") << live << true
        << u"serverError 500 -: Server returned HTTP 500: Internal Server Error | "_s +
               TextExcerpt::of(QString::fromUtf8(page));
    // An empty error text counts as no text, but the error code beside it is still reported, and
    // the whole body is kept in the details.
    QTest::newRow("empty error text shows the reason phrase")
        << Reply::json(500, {{u"error"_s, u""_s}, {u"error_code"_s, u"boom"_s}}) << benchmark
        << false
        << u"serverError 500 boom: Server returned HTTP 500: Internal Server Error | "_s
           u"{\"error\":\"\",\"error_code\":\"boom\"}"_s;
    QTest::newRow("2xx that is not an analysis falls back")
        << Reply::json(200, {{u"schema_version"_s, u"x"_s}}) << benchmark << true
        << u"fixture nimbo_spy_94"_s;
    // The decoding failure is neither a laboratory error nor a transport error, hence the "other"
    // prefix. With fallback on, the row above turns the same reply into a fixture.
    QTest::newRow("2xx that is not an analysis in live equity")
        << Reply::json(200, {{u"schema_version"_s, u"x"_s}}) << live << true
        << u"other: Could not decode server response: Missing key \"generated_at\" (at the top "
           u"level)."_s;
}

void tst_NimboLabClient::statusesAndFixtureFallback()
{
    QFETCH(Reply, reply);
    QFETCH(NimboLabMode, mode);
    QFETCH(bool, fallback);
    QFETCH(QString, expected);
    m_service.route("POST", analyzeRoute, reply);
    auto lab = client(fallback);
    QCOMPARE(outcomeOf(*lab, requestFor(mode, NimboDatasetID::spy20082018Benchmark)), expected);
    // Holds for the fixture rows too: the client asks the service once before it falls back.
    QCOMPARE(m_service.requestCount(analyzeRoute), 1); // no retry
}

void tst_NimboLabClient::unansweredRequests()
{
    NimboLabHTTPClient::Timeouts quick;
    // Far below the 2 s delay of the reply, so the client gives up first and the test does not
    // wait for the answer.
    quick.analyze = 150ms;
    Reply slow = Reply::json(200, {});
    slow.delay = 2s;
    m_service.route("POST", analyzeRoute, slow);
    auto lab = client(true, {}, {}, quick);
    // In benchmark mode the dataset picks the fixture, here nimbo_panel_242 where the SPY rows got
    // nimbo_spy_94.
    const auto benchmark = requestFor(NimboLabMode::benchmark, NimboDatasetID::panel242Benchmark);
    QCOMPARE(outcomeOf(*lab, benchmark), u"fixture nimbo_panel_242"_s);
    const QString liveOutcome =
        outcomeOf(*lab, requestFor(NimboLabMode::liveEquity, NimboDatasetID::panel242Benchmark));
    // Just the prefix is compared, because the rest is the transport's own wording.
    QVERIFY2(liveOutcome.startsWith(u"transport: "_s), qPrintable(liveOutcome));

    Reply dropped;
    dropped.dropConnection = true;
    // Routing the same path again replaces the slow reply, so the same client now meets a closed
    // connection instead of a timeout.
    m_service.route("POST", analyzeRoute, dropped);
    QCOMPARE(outcomeOf(*lab, benchmark), u"fixture nimbo_panel_242"_s);
    auto strict = client(false);
    QVERIFY(outcomeOf(*strict, benchmark).startsWith(u"transport: "_s));
}

// The failure column is a keyword that the test turns into a reply, so a new row needs a branch
// there as well.
void tst_NimboLabClient::oneDigestWhateverFailed_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason"); // how the notice starts; empty: the transport's words
    QTest::newRow("404 with an error") << u"404"_s << u"No such dataset. Showing"_s;
    QTest::newRow("500 with a text body") << u"500"_s << u"Server returned HTTP 500: "_s;
    QTest::newRow("500 with an HTML page")
        << u"html"_s << u"Server returned HTTP 500: Internal Server Error. Showing"_s;
    QTest::newRow("503 with an error") << u"503"_s << u"Down. Showing"_s;
    QTest::newRow("an answer that is not an analysis")
        << u"undecodable"_s << u"Could not decode server response"_s;
    QTest::newRow("connection dropped") << u"dropped"_s << QString();
    QTest::newRow("connection refused") << u"refused"_s << QString();
    QTest::newRow("no answer in time") << u"slow"_s << QString();
}

// Whatever failed, the fallback is the fixture as its file holds it: the same analysis under the
// digest the file states (so two offline machines compare analyses by digest), the failure told
// in the notice beside it, never written into the analysis.
void tst_NimboLabClient::oneDigestWhateverFailed()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    NimboLabHTTPClient::Timeouts timeouts;
    // Short enough to expire before the 2 s delay of the "slow" case.
    timeouts.analyze = 300ms;
    std::optional<QString> baseURL = m_service.baseUrl();
    Reply reply;
    if (failure == u"404")
        reply = Reply::json(404, {{u"error"_s, u"No such dataset."_s}});
    else if (failure == u"500")
        reply = Reply::text(500, "boom");
    else if (failure == u"html")
        reply = Reply::text(500, htmlErrorPage(90 * 1024), "text/html");
    else if (failure == u"503")
        reply = Reply::json(503, {{u"error"_s, u"Down."_s}});
    else if (failure == u"undecodable")
        reply = Reply::json(200, {{u"schema_version"_s, u"x"_s}});
    else if (failure == u"dropped")
        reply.dropConnection = true;
    else if (failure == u"slow")
        reply.delay = 2s;
    if (failure == u"refused") {
        // Listening borrows a free port from the system. The server is destroyed at the end of
        // this block, which leaves a port where nobody listens and a connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        baseURL = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
    }
    m_service.route("POST", analyzeRoute, reply);
    // Built directly, not through client(), because the base URL may be the closed port.
    NimboLabHTTPClient lab(m_transport, baseURL, true, {}, {}, timeouts);
    const auto request = requestFor(NimboLabMode::synthetic, NimboDatasetID::panel242Benchmark);
    const NimboLabAnalysisResult result = await(lab.analyze(request));

    QVERIFY(result.fixtureFallback);
    const NimboLabAnalysisResponse fixture = NimboLabFixtures::syntheticRegimeDemo();
    QCOMPARE(result.analysis, fixture);
    // SHA-256 gives 32 bytes, written as 64 hexadecimal characters.
    QVERIFY(fixture.exportDigestSha256.size() == 64);
    QCOMPARE(NimboExportFormatter::canonicalDigestHex(result.analysis), fixture.exportDigestSha256);
    QVERIFY(NimboExportFormatter::markdown(result.analysis)
                .contains(u"- **Artifact Digest (SHA-256)**: `"_s + fixture.exportDigestSha256));
    // The digest is that of what is exported: the analysis's own JSON, digest field left empty.
    NimboLabAnalysisResponse unsigned_ = result.analysis;
    unsigned_.exportDigestSha256.clear();
    // Hashed here without the formatter, so an error shared by canonicalDigestHex() and the
    // fixture would show. toHex() writes lower case, and the stored digest has to match it.
    QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(NimboLabAnalysis::encodePretty(unsigned_),
                                                          QCryptographicHash::Sha256)
                                     .toHex()),
             fixture.exportDigestSha256);

    // The failure reads as the same failure does where no fixture falls back (live equity, or
    // a client without fixtures): the same words, the same reply behind "Show Details".
    NimboLabHTTPClient strict(m_transport, baseURL, false, {}, {}, timeouts);
    QString description;
    QString details;
    try {
        await(strict.analyze(request));
        // Reached when the strict client returned an analysis, which would leave nothing to
        // compare the notice with.
        QFAIL("the same failure without a fixture to fall back to");
    } catch (const ConsoleError& error) {
        description = error.description();
        details = error.details();
    }
    QCOMPARE(result.fixtureFallback->failure, description);
    QCOMPARE(result.fixtureFallback->details, details);
    // Short bodies such as "boom" are read inside the sentence and leave the details empty; the
    // HTML page is the one reply here that ends up in them.
    QCOMPARE(details.isEmpty(), failure != u"html");
    // The 404 case reads "No such dataset. Showing the bundled fixture...", keeping the full stop
    // it has. The HTML case ends in "Internal Server Error" without one, so the notice has to add
    // it.
    const QString notice = result.fixtureFallback->notice();
    QVERIFY2(notice.startsWith(description) && notice.startsWith(reason) &&
                 notice.endsWith(u"Showing the bundled fixture nimbo_synthetic_regime.json in "_s
                                 u"place of the research service's answer."_s),
             qPrintable(notice));
    // One sentence ends before the next begins, never "server.);" or "Error; showing".
    QVERIFY2(!notice.contains(u".."_s) && notice.count(u". Showing"_s) == 1, qPrintable(notice));
}

void tst_NimboLabClient::analysisRequestOnTheWire()
{
    // The service answers with a fixture's own JSON, which is sure to decode as an analysis.
    const QByteArray answer = NimboLabAnalysis::encodePretty(NimboLabFixtures::fixtureResponse(
        requestFor(NimboLabMode::benchmark, NimboDatasetID::goog20042018Benchmark)));
    // The path of the base URL must stay in front of the endpoint's path; a client that dropped
    // /lab/prefix would miss this route.
    m_service.route("POST", u"/lab/prefix/api/nimbo/lab/analyze"_s,
                    Reply::text(200, answer, "application/json"));
    NimboLabHTTPClient lab(m_transport, m_service.baseUrl() + u"/lab/prefix"_s, true, {}, [] {
        return AuthHeaders{{u"X-Modeler-Session"_s, u"client-1"_s}};
    });
    const auto request = requestFor(NimboLabMode::benchmark, NimboDatasetID::goog20042018Benchmark);
    const NimboLabAnalysisResult result = await(lab.analyze(request));
    // Checked first because a fallback could carry the same GOOG analysis, and the identifier
    // alone would not tell the two apart.
    QVERIFY(!result.fixtureFallback);
    QCOMPARE(result.analysis.subject.identifier, u"GOOG"_s);

    const auto sent = m_service.requests(u"/lab/prefix/api/nimbo/lab/analyze"_s).first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
    QCOMPARE(sent.header("X-Modeler-Session"), QByteArray("client-1"));
    // Pretty-printed, keys sorted, no symbol outside live equity, the fixed paths and seed.
    QCOMPARE(sent.body, Json::encodePretty(request));
    QVERIFY(sent.body.contains('\n'));
    const QJsonObject body = sent.jsonBody();
    // QJsonObject returns its keys sorted whatever the body's order, so this proves which keys are
    // present, with no symbol among them. The order on the wire is checked on the raw bytes below.
    QCOMPARE(body.keys(),
             QStringList({u"dataset_id"_s, u"horizon_sessions"_s, u"include_parameter_bootstrap"_s,
                          u"mode"_s, u"primary_estimator"_s, u"seed"_s, u"simulation_paths"_s,
                          u"use_calibrated_intervals"_s}));
    QVERIFY(sent.body.indexOf("dataset_id") < sent.body.indexOf("use_calibrated_intervals"));
    QCOMPARE(body.value(u"simulation_paths"_s).toInt(), 2048);
    QCOMPARE(body.value(u"seed"_s).toInt(), 249);
}

void tst_NimboLabClient::credentialHeaders_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("value");

    // The part of the recovery key prefix before its first underscore; a prefix of ab_cd_ would
    // give ab. The session tokens below are built from it, so they follow the real prefix.
    const QString product = RecoveryKeyFormat::prefix().section(u'_', 0, 0);
    QTest::newRow("session token")
        << product + u"_sess_abc"_s << u"X-Yarvo-Auth-Session"_s << product + u"_sess_abc"_s;
    QTest::newRow("app session token, trimmed")
        << u"  "_s + product + u"_app_xyz\n"_s << u"X-Yarvo-Auth-Session"_s
        << product + u"_app_xyz"_s;
    // The header provider also supplies a pass key, and the recovery key given as the token must
    // win over it.
    QTest::newRow("recovery key replaces the provider's pass key")
        << RecoveryKeyFormat::prefix() + u"k1"_s << u"X-Modeler-Pass-Key"_s
        << RecoveryKeyFormat::prefix() + u"k1"_s;
    QTest::newRow("anything else is a bearer token")
        << u"opaque"_s << u"Authorization"_s << u"Bearer opaque"_s;
    // A token of white space counts as none, so the provider's pass key is left as it was.
    QTest::newRow("blank token adds nothing")
        << u" \n "_s << u"X-Modeler-Pass-Key"_s << u"from-provider"_s;
}

void tst_NimboLabClient::credentialHeaders()
{
    QFETCH(QString, token);
    QFETCH(QString, header);
    QFETCH(QString, value);
    auto lab = client(
        true, [token] { return std::optional<QString>(token); },
        [] {
            return AuthHeaders{{u"X-Modeler-Pass-Key"_s, u"from-provider"_s},
                               {u"authorization"_s, u"from-provider"_s}};
        });
    // Asks for the merged headers directly, with no request sent. The provider's two headers are
    // the same in each row, so the token alone makes the difference.
    const AuthHeaders headers = lab->credentialHeaders();
    QCOMPARE(headers.value(header), value);
    // AuthHeaders tells upper from lower case, so a leftover lower-case entry would sit beside the
    // new one and both would be sent.
    if (header == u"Authorization")
        QVERIFY(!headers.contains(u"authorization"_s)); // replaced whatever its case
}

void tst_NimboLabClient::catalogAndExport()
{
    // The bundled catalog is served as the service's answer, so decoding it must give the same
    // value as NimboLabFixtures::catalog().
    const QByteArray catalog =
        NimboLabFixtures::loadResourceData(NimboLabFixtures::catalogResource);
    m_service.route("GET", u"/api/nimbo/lab/catalog"_s, Reply::text(200, catalog));
    m_service.route("POST", u"/api/nimbo/lab/export"_s, Reply::text(200, "# brief\n"));
    auto lab = client();
    QCOMPARE(await(lab->fetchCatalog()), NimboLabFixtures::catalog());
    const auto request = requestFor(NimboLabMode::benchmark, NimboDatasetID::panel242Benchmark);
    QCOMPARE(await(lab->exportArtifact(request, NimboExportFormat::markdown)),
             QByteArray("# brief\n"));

    const auto catalogRequest = m_service.requests(u"/api/nimbo/lab/catalog"_s).first();
    QCOMPARE(catalogRequest.header("Accept"), QByteArray("application/json"));
    QVERIFY(catalogRequest.body.isEmpty());
    const auto exportRequest = m_service.requests(u"/api/nimbo/lab/export"_s).first();
    // The format travels in the query and the body holds the analysis request as JSON.
    QCOMPARE(exportRequest.query.queryItems(),
             (QList<std::pair<QString, QString>>{{u"format"_s, u"markdown"_s}}));
    QVERIFY(!exportRequest.hasHeader("Accept"));
    QCOMPARE(exportRequest.header("Content-Type"), QByteArray("application/json"));

    // Neither falls back to a fixture.
    m_service.route("POST", u"/api/nimbo/lab/export"_s, Reply::json(503, {}));
    // Fallback is on and the mode is benchmark, so analyze() would answer a 503 with a fixture;
    // the export has to throw instead.
    QVERIFY_THROWS_EXCEPTION(NimboLabClientError,
                             await(lab->exportArtifact(request, NimboExportFormat::csv)));
    m_service.route("GET", u"/api/nimbo/lab/catalog"_s, Reply::json(200, {}));
    // The decoding error arrives as it was thrown, not wrapped in a laboratory error.
    QVERIFY_THROWS_EXCEPTION(Json::DecodeError, await(lab->fetchCatalog()));
}

void tst_NimboLabClient::mockClient()
{
    MockNimboLabClient mock;
    const auto synthetic =
        requestFor(NimboLabMode::synthetic, NimboDatasetID::goog20042018Benchmark);
    // As with the HTTP client's fallback, synthetic mode outweighs the GOOG dataset named in the
    // request.
    QCOMPARE(await(mock.analyze(synthetic)).analysis.subject.identifier, u"SYNTH_REGIME"_s);
    QCOMPARE(mock.analyzeCallCount(), 1);
    try {
        await(
            mock.analyze(requestFor(NimboLabMode::liveEquity, NimboDatasetID::panel242Benchmark)));
        QFAIL("live equity must be refused");
    } catch (const NimboLabClientError& error) {
        QCOMPARE(error, NimboLabClientError::authenticationRequired(
                            u"Authorized Yarvo session required for live Twelve Data equity "
                            u"histories."_s));
    }
    // The refused live equity call is counted too, so the count moves from 1 to 2.
    QCOMPARE(mock.analyzeCallCount(), 2);
    QCOMPARE(
        await(mock.exportArtifact(synthetic, NimboExportFormat::csv)),
        NimboExportFormatter::walkForwardCSV(NimboLabFixtures::syntheticRegimeDemo()).toUtf8());
    // An export counts as an analysis call, taking the count from 2 to 3, while fetching the
    // catalog leaves it alone.
    QCOMPARE(mock.analyzeCallCount(), 3);
    await(mock.fetchCatalog());
    QCOMPARE(mock.analyzeCallCount(), 3);

    // The forced error applies to analyze() and fetchCatalog() alike, but the count grows by one,
    // for analyze().
    mock.setForcedError(NimboLabClientError::rateLimited(u"Slow down."_s));
    QVERIFY_THROWS_EXCEPTION(NimboLabClientError, await(mock.analyze(synthetic)));
    QVERIFY_THROWS_EXCEPTION(NimboLabClientError, await(mock.fetchCatalog()));
    QCOMPARE(mock.analyzeCallCount(), 4); // a failed call still counts
    QCOMPARE(NimboLabClientError::invalidBaseURL().description(),
             u"The configured Yarvo API base URL is invalid."_s);
}

// Supplies a main() with an event loop and no GUI, which the network calls need. The .moc include
// after it is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_NimboLabClient)
#include "tst_NimboLabClient.moc"
