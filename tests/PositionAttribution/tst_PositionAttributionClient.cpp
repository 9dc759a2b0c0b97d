/*
 * Starts a FakeResearchService once over TLS on the local machine and runs the position client
 * against it. A test scripts replies on that shared service, obtains a client, waits for the
 * returned coroutine and then compares the decoded value or the recorded request. Routes and
 * recordings are emptied before each test function and each data row, so indexes and counts start
 * afresh. The bundled exhibits act both as requests to send and as replies to decode, which is why
 * they have to load before the rest can run. Failures are flattened to text, and the tables
 * compare that text whole. The policy and base URL tests construct clients without sending
 * anything.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "Platform/HttpTransport.h"
#include "PositionAttribution/BundledPresetAttributionClient.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionAttributionClientError.h"
#include "support/FakeResearchService.h"
#include "support/TestCoroutines.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The position client against the loopback service: where each endpoint goes, what it sends,
// what it reads, and how each kind of failure reaches the user; the base URL it chooses and the
// endpoint policy it carries; and the preset resource reader.
using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;

namespace {

// The preset exhibits serve as the service's records.
const QList<PresetExhibit>& exhibits()
{
    // A function-local static is loaded on the first call and kept until the program ends, so the
    // returned reference stays valid and the resource is parsed once for these tests. If loading
    // throws, the static stays uninitialised and the next call tries again.
    static const QList<PresetExhibit> presets = BundledPresetAttributionClient().loadPresets();
    return presets;
}

// Takes bytes rather than a QJsonObject, so the reply carries exactly what the codec wrote. The
// tests can then compare the decoded value with the exhibit that was encoded.
Reply jsonReply(const QByteArray& body)
{
    return Reply::text(200, body, "application/json");
}

// The failure's sentence, and what lies behind it (its details) after a marker line.
template <typename T> QString failureOf(QCoro::Task<T>&& task)
{
    // An exception that is not a ConsoleError passes through and fails the test by itself. The
    // marker line is added when there are details, so an expected text without the marker also
    // asserts that the details are empty.
    try {
        await(std::move(task));
    } catch (const ConsoleError& error) {
        return error.details().isEmpty()
                   ? error.description()
                   : error.description() + QStringLiteral("\n--- details ---\n") + error.details();
    }
    // A task that completes yields this fixed text, which no row of the failures table expects, so
    // an unforeseen success appears there as a mismatch.
    return QStringLiteral("(no failure)");
}

// An empty result means the constructor accepted the base. With std::nullopt the constructor has
// to choose the base itself, which is how the environment rows reach it. The client is destroyed
// at the end of the try block without sending a request.
QString constructionFailure(const std::optional<QUrl>& base, HttpTransport& transport)
{
    try {
        HTTPPositionAttributionClient client(transport, base);
        return QString();
    } catch (const PositionAttributionClientError& error) {
        return error.description();
    }
}

// Clears both variables on entry and again on exit. Values inherited from the shell are not put
// back, so after the first guard the process runs without them.
struct EnvironmentGuard
{
    EnvironmentGuard()
    {
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        qunsetenv("YARVO_ATTRIBUTION_API_BASE_URL");
    }
    // QCOMPARE and QVERIFY leave the test function early when they fail. Clearing in a destructor
    // covers that path too; otherwise a value set by one row would still be there for the next.
    ~EnvironmentGuard()
    {
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        qunsetenv("YARVO_ATTRIBUTION_API_BASE_URL");
    }
};

} // namespace

// The tests share one transport and one service, while clients are built inside each test because
// prefix, headers and timeouts differ between them.
class tst_PositionAttributionClient : public QObject
{
    Q_OBJECT

    HttpTransport m_transport;
    FakeResearchService m_service;

    // The prefix is appended to the service's base URL as plain text, so a trailing slash reaches
    // the constructor untouched and has to be handled there. Call this after the service has
    // started, since the base URL is read from it each time.
    HTTPPositionAttributionClient client(const QString& prefix = QString(),
                                         AuthHeaderProvider headers = {},
                                         HTTPPositionAttributionClient::Timeouts timeouts = {})
    {
        return HTTPPositionAttributionClient(m_transport, QUrl(m_service.baseUrl() + prefix),
                                             std::move(headers), timeouts);
    }

private slots:
    void initTestCase()
    {
        // The service has to be running before the first base URL is read, and the exhibits are
        // checked here because later tests take the first one without looking. If either check
        // fails, Qt Test does not go on to the other test functions.
        QVERIFY(m_service.startTls());
        QVERIFY(exhibits().size() >= 3);
    }

    void init()
    {
        // Qt Test calls init() before every data row as well. Without the reset, the count of six
        // requests in the endpoint test would be twelve at its second row, and requests()[0] could
        // belong to an earlier test.
        m_service.clearRoutes();
        m_service.clearRequests();
    }

    // Two prefixes, each with and without a trailing slash, and each pair expects one root:
    // "/research" and "/research/" both lead to "/research/api/v1/research/positions/". A doubled
    // slash or a dropped prefix would give another path.
    void everyEndpointSitsUnderTheBasePath_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("root");
        QTest::newRow("bare origin") << ""
                                     << "/api/v1/research/positions/";
        QTest::newRow("origin with a slash") << "/"
                                             << "/api/v1/research/positions/";
        QTest::newRow("prefix") << "/research"
                                << "/research/api/v1/research/positions/";
        QTest::newRow("prefix with a slash") << "/research/"
                                             << "/research/api/v1/research/positions/";
    }

    // Routes are registered under the full expected path, so a call sent elsewhere does not meet
    // its scripted reply and its comparison fails. The service answers by method and path here;
    // what the bodies contain is checked in other tests.
    void everyEndpointSitsUnderTheBasePath()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, root);
        const PresetExhibit& exhibit = exhibits().first();
        m_service.route("POST", root + QStringLiteral("attribute"),
                        jsonReply(AttributionDateCodec::encodeCompact(exhibit.report)));
        // The scenario report is optional and is dereferenced unchecked, so the first bundled
        // exhibit has to carry one.
        m_service.route("POST", root + QStringLiteral("scenarios"),
                        jsonReply(AttributionDateCodec::encodeCompact(*exhibit.scenarioReport)));
        HydrateResponse hydrated{QStringLiteral("1.0"), exhibit.request, exhibit.report};
        m_service.route("POST", root + QStringLiteral("hydrate"),
                        jsonReply(AttributionDateCodec::encodeCompact(hydrated)));
        m_service.route("POST", root + QStringLiteral("export"),
                        Reply::text(200, "# Rendered by the service\n", "text/markdown"));
        ReplayVerificationResponse replayed{QStringLiteral("1.0"), true, true, exhibit.report};
        m_service.route("POST", root + QStringLiteral("replay"),
                        jsonReply(AttributionDateCodec::encodeCompact(replayed)));
        // The version text is deliberately not "1.0". fetchPresets() returns just the list, and
        // this call shows that the client accepts the bundle without matching its version.
        PositionPresetsBundle bundle{QStringLiteral("ignored"), exhibits()};
        m_service.route("GET", root + QStringLiteral("presets"),
                        jsonReply(AttributionDateCodec::encodeCompact(bundle)));

        HTTPPositionAttributionClient position = client(prefix);
        QCOMPARE(await(position.attributePosition(exhibit.request)), exhibit.report);
        ScenarioAnalysisRequest scenario;
        scenario.position = exhibit.request.position;
        scenario.anchorCheckpoint = exhibit.request.checkpoints.first();
        QCOMPARE(await(position.analyzeScenarios(scenario)), *exhibit.scenarioReport);
        QCOMPARE(await(position.hydrateAuthorized(QStringLiteral("strategy_analysis"),
                                                  QByteArray(R"({"legs": [], "natural_bid": 1})"))),
                 hydrated);
        // An export comes back as raw bytes. The Markdown reply is not JSON, so running it through
        // the decoder would fail.
        QCOMPARE(
            await(position.exportRecord(exhibit.request, std::nullopt, QStringLiteral("markdown"))),
            QByteArray("# Rendered by the service\n"));
        QCOMPARE(
            await(position.replayRecord(AttributionDateCodec::encodePretty(exhibit.exportRecord))),
            replayed);
        QCOMPARE(await(position.fetchPresets()), exhibits());
        // One request per call: the six calls above must leave exactly six recordings, which rules
        // out retries and extra round trips.
        QCOMPARE(m_service.requests().size(), 6);
    }

    void requestsCarryTheirHeadersAndCompactBodies()
    {
        const PresetExhibit& exhibit = exhibits().first();
        m_service.route("POST", QStringLiteral("/api/v1/research/positions/attribute"),
                        jsonReply(AttributionDateCodec::encodeCompact(exhibit.report)));
        // An empty preset list is enough, because this test looks at what the GET sends and not at
        // what it returns.
        m_service.route("GET", QStringLiteral("/api/v1/research/positions/presets"),
                        jsonReply(AttributionDateCodec::encodeCompact(
                            PositionPresetsBundle{QStringLiteral("1.0"), {}})));
        int calls = 0;
        // The provider runs anew for each request and its result is not kept from construction, so
        // session values that change between two calls go out with the next one. The counter is
        // captured by reference and is declared before the client, so it outlives it.
        HTTPPositionAttributionClient position = client(QString(), [&calls] {
            ++calls;
            return AuthHeaders{{QStringLiteral("X-Modeler-Session"), QStringLiteral("client-7")},
                               {QStringLiteral("X-Yarvo-Auth-Session"), QStringLiteral("token-9")}};
        });
        await(position.attributePosition(exhibit.request));
        await(position.fetchPresets());
        QCOMPARE(calls, 2); // once per request

        // Each call was awaited before the next began, so recordings follow call order: index 0 is
        // the POST and index 1 the GET.
        const FakeResearchService::Request post = m_service.requests()[0];
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(post.header("Accept"), QByteArray("application/json"));
        QCOMPARE(post.header("X-Modeler-Session"), QByteArray("client-7"));
        QCOMPARE(post.header("X-Yarvo-Auth-Session"), QByteArray("token-9"));
        // The provider did not supply this header, so its absence shows that the client adds
        // nothing of the kind on its own.
        QVERIFY(!post.hasHeader("X-Modeler-Pass-Key"));
        // One line, no indentation, timestamps with milliseconds; it reads back as the request.
        QVERIFY(!post.body.contains('\n'));
        // Indentation would show up as a run of two spaces. The check also needs the exhibit's own
        // texts to contain no double space.
        QVERIFY(!post.body.contains("  "));
        // This instant comes from the first bundled exhibit. Changing or reordering the preset
        // resource means changing this literal too.
        QVERIFY(post.body.contains("\"timestamp\":\"2026-10-05T20:00:00.000Z\""));
        QCOMPARE(AttributionDateCodec::decode<PositionEvolutionRequest>(post.body),
                 exhibit.request);

        const FakeResearchService::Request get = m_service.requests()[1];
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.header("Accept"), QByteArray("application/json"));
        // The GET has no body and so declares no content type, while the provider's headers still
        // apply to it as they do to the POST.
        QVERIFY(!get.hasHeader("Content-Type"));
        QVERIFY(get.body.isEmpty());
        QCOMPARE(get.header("X-Yarvo-Auth-Session"), QByteArray("token-9"));
    }

    void bodiesOfHydrateExportAndReplay()
    {
        const PresetExhibit& exhibit = exhibits().first();
        const QString root = QStringLiteral("/api/v1/research/positions/");
        HydrateResponse hydrated{QStringLiteral("1.0"), exhibit.request, exhibit.report};
        m_service.route("POST", root + QStringLiteral("hydrate"),
                        jsonReply(AttributionDateCodec::encodeCompact(hydrated)));
        // A 204 without a body is a valid export, because the bytes are handed over undecoded. The
        // attribute endpoint treats the same reply as a decoding failure, as the failures table
        // shows.
        m_service.route("POST", root + QStringLiteral("export"), Reply::text(204, QByteArray()));
        ReplayVerificationResponse replayed{QStringLiteral("1.0"), false, false, exhibit.report};
        m_service.route("POST", root + QStringLiteral("replay"),
                        jsonReply(AttributionDateCodec::encodeCompact(replayed)));
        HTTPPositionAttributionClient position = client();

        // The null member is there on purpose: a client that dropped nulls while wrapping the
        // payload would give an object with one key, and the comparison below would fail.
        const QByteArray payload =
            R"({"underlying_symbol": "NVDA", "expiration_resolution": null})";
        await(position.hydrateAuthorized(QStringLiteral("option_model_request"), payload));
        const QJsonObject hydrate = m_service.requests().last().jsonBody();
        // QJsonObject::keys() is sorted, so expected lists must be alphabetical. Comparing the
        // whole list also catches an extra key.
        QCOMPARE(hydrate.keys(), (QStringList{"kind", "payload"}));
        QCOMPARE(hydrate.value(QStringLiteral("kind")).toString(),
                 QStringLiteral("option_model_request"));
        QCOMPARE(hydrate.value(QStringLiteral("payload")).toObject(),
                 QJsonDocument::fromJson(payload).object());

        // Without a scenario request: exactly "format" and "request"; a 204 gives empty bytes.
        QCOMPARE(await(position.exportRecord(exhibit.request, std::nullopt, QStringLiteral("csv"))),
                 QByteArray());
        // This object is assigned again after the second export, so it is not const. The two key
        // lists differ by "scenario_request" alone: an absent scenario is left out and not sent as
        // null.
        QJsonObject exported = m_service.requests().last().jsonBody();
        QCOMPARE(exported.keys(), (QStringList{"format", "request"}));
        QCOMPARE(exported.value(QStringLiteral("format")).toString(), QStringLiteral("csv"));
        ScenarioAnalysisRequest scenario;
        scenario.position = exhibit.request.position;
        scenario.anchorCheckpoint = exhibit.request.checkpoints.first();
        scenario.spotShockPct = -12.5;
        await(position.exportRecord(exhibit.request, scenario, QStringLiteral("pdf")));
        exported = m_service.requests().last().jsonBody();
        QCOMPARE(exported.keys(), (QStringList{"format", "request", "scenario_request"}));
        // An absent member would read as 0.0, so a shock other than zero is needed to tell "sent"
        // from "left out". The value -12.5 is exact in binary, which makes the comparison exact
        // too.
        QCOMPARE(exported[QStringLiteral("scenario_request")][QStringLiteral("spot_shock_pct")]
                     .toDouble(),
                 -12.5);

        // The record's bytes travel unchanged; a verdict of false is still a reply.
        const QByteArray record = AttributionDateCodec::encodePretty(exhibit.exportRecord);
        // The record is in the indented form, so a client that parsed and rewrote it compactly
        // would send different bytes and the body comparison below would notice.
        const ReplayVerificationResponse verdict = await(position.replayRecord(record));
        QVERIFY(!verdict.verified);
        QCOMPARE(m_service.requests().last().body, record);

        // A payload that is not a JSON object or array is refused before anything is sent.
        const qsizetype sent = m_service.requests().size();
        QVERIFY(!failureOf(position.hydrateAuthorized(QStringLiteral("strategy_analysis"),
                                                      QByteArray("not json")))
                     .isEmpty());
        QCOMPARE(m_service.requests().size(), sent);
    }

    // Expected texts are the complete output of failureOf. For an HTTP error the sentence starts
    // with the status. A readable message from the body follows it, and where the body offers
    // none, the reason phrase follows with the explanation placed in the details.
    void failures_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("description");
        QTest::newRow("404 with an error message")
            << Reply::json(
                   404, QJsonObject{{QStringLiteral("error"), QStringLiteral("Unknown position")}})
            << "Server returned HTTP 404: Unknown position";
        // With no body there is nothing to quote and nothing for the details, so the sentence ends
        // after the colon and its space. The reason phrase does not step in here.
        QTest::newRow("500 with an empty body")
            << Reply::text(500, QByteArray()) << "Server returned HTTP 500: ";
        // JSON or a page of markup is no sentence for a banner: the phrase, the body behind it.
        QTest::newRow("503 whose error is a number")
            << Reply::json(503, QJsonObject{{QStringLiteral("error"), 5}})
            << "Server returned HTTP 503: Service Unavailable\n--- details ---\n{\"error\":5}";
        QTest::newRow("502 HTML page of a proxy")
            << Reply::text(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html")
            << "Server returned HTTP 502: Bad Gateway\n--- details ---\n<html><body><h1>502 Bad "
               "Gateway</h1></body></html>";
        // A body the console does not read leaves the status to speak, and says why.
        QTest::newRow("500 compressed with gzip")
            <<
            [] {
                // The length is given explicitly because the last of the four bytes is zero. Built
                // from the pointer alone, the QByteArray would stop after three.
                Reply compressed = Reply::text(500, QByteArray("\x1f\x8b\x08\x00", 4), "text/html");
                compressed.headers.append(
                    {QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
                return compressed;
            }()
            << "Server returned HTTP 500: Internal Server Error\n--- details ---\nThe server sent "
               "this page compressed, which the console does not read.";
        // Bytes that are not text are shown as replacement characters, never dropped.
        QTest::newRow("502 with a body that is not UTF-8")
            << Reply::text(502, QByteArray("\xff\xfe\xfd"))
            << "Server returned HTTP 502: Bad Gateway\n--- details ---\n\uFFFD\uFFFD\uFFFD";
        QTest::newRow("422 with plain text")
            << Reply::text(422, "checkpoint t1 precedes t0")
            << "Server returned HTTP 422: checkpoint t1 precedes t0";
        // The reply holds one key, and the message names the first one found lacking after it.
        // Decoding stops at that point and does not collect every gap.
        QTest::newRow("a reply that does not decode")
            << Reply::json(QJsonObject{{QStringLiteral("schema_version"), QStringLiteral("1.0")}})
            << "Could not decode server response: Missing key \"kernel_version\" (at the top "
               "level).";
        // A 204 counts as success by its status, so its empty body goes to the JSON parser, which
        // fails at offset 0.
        QTest::newRow("a 204 to the attribute endpoint")
            << Reply::text(204, QByteArray())
            << "Could not decode server response: The data is not valid JSON (illegal value at "
               "offset 0).";
    }

    void failures()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, description);
        m_service.route("POST", QStringLiteral("/api/v1/research/positions/attribute"), reply);
        HTTPPositionAttributionClient position = client();
        QCOMPARE(failureOf(position.attributePosition(exhibits().first().request)), description);
    }

    void transportFailuresKeepTheirOwnWords()
    {
        // Listening without a port number lets the system pick a free one. The number must be read
        // before close(), because serverPort() returns 0 once the server has stopped, and after
        // closing nobody answers there.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        HTTPPositionAttributionClient unreachable(
            m_transport, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        QCOMPARE(failureOf(unreachable.fetchPresets()),
                 QStringLiteral("Could not connect to the server."));

        Reply slow = Reply::json(QJsonObject());
        // The reply is held back for two seconds against limits of 50 ms, forty times as long, so
        // the limit runs out first even on a slow machine.
        slow.delay = 2s;
        m_service.route("GET", QStringLiteral("/api/v1/research/positions/presets"), slow);
        // Both limits are shortened, so the test does not depend on which of the two governs a
        // GET.
        HTTPPositionAttributionClient impatient = client(QString(), {}, {50ms, 50ms});
        QCOMPARE(failureOf(impatient.fetchPresets()), QStringLiteral("The request timed out."));
    }

    // An empty failure means accepted. The remaining rows separate a URL that lacks a scheme or
    // host from a complete URL that the policy turns down.
    void endpointPolicy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("failure");
        const QString refused = QStringLiteral("Endpoint blocked by Yarvo security policy: ") +
                                HTTPPositionAttributionClient::policyRefusalMessage();
        const QString missing = QStringLiteral(
            "Endpoint blocked by Yarvo security policy: Missing URL scheme or host.");
        const QString production = LiveConsoleQuantTransport::productionHost();
        const QString authentication = LiveConsoleQuantTransport::authenticationHost();
        QTest::newRow("production over https") << "https://" + production << "";
        // The path plays no part in the decision: scheme and host are enough to accept this one.
        QTest::newRow("authentication host over https") << "https://" + authentication + "/x"
                                                        << "";
        QTest::newRow("production over http") << "http://" + production << refused;
        QTest::newRow("loopback address over http") << "http://127.0.0.1:8000"
                                                    << "";
        QTest::newRow("localhost over https") << "https://localhost:8443"
                                              << "";
        QTest::newRow("IPv6 loopback") << "http://[::1]:8000"
                                       << "";
        QTest::newRow("capitals compare lower-cased") << "HTTP://LOCALHOST:8000"
                                                      << "";
        QTest::newRow("unspecified address") << "http://0.0.0.0:8000" << refused;
        QTest::newRow("another host") << "https://research.example.org" << refused;
        // The production host is only the beginning of this name, so a comparison by prefix would
        // accept it. Hosts have to match as a whole.
        QTest::newRow("look-alike host") << "https://" + production + ".evil.test" << refused;
        // A loopback host does not excuse the scheme, so both parts have to pass.
        QTest::newRow("another scheme") << "ftp://127.0.0.1" << refused;
        // QUrl reads "localhost:8000" as scheme "localhost" with path "8000". There is no host,
        // which is why the message is about a missing part and not about policy. The next row is
        // the reverse: a host without a scheme.
        QTest::newRow("no host") << "localhost:8000" << missing;
        QTest::newRow("no scheme") << "//127.0.0.1:8000" << missing;
    }

    void endpointPolicy()
    {
        QFETCH(QString, url);
        QFETCH(QString, failure);
        EnvironmentGuard environment;
        QCOMPARE(constructionFailure(QUrl(url), m_transport), failure);
    }

    void baseURLResolution_data()
    {
        // A separate mark for "unset" is needed because a variable that is set but empty behaves
        // differently, as the third row shows.
        QTest::addColumn<QByteArray>("console"); // "-": unset
        QTest::addColumn<QByteArray>("attribution");
        QTest::addColumn<QString>("base"); // empty: construction refused
        const QString production = LiveConsoleQuantTransport::productionOrigin().toString();
        QTest::newRow("nothing set") << QByteArray("-") << QByteArray("-") << production;
        QTest::newRow("console variable, trimmed") << QByteArray("  http://127.0.0.1:8000\n")
                                                   << QByteArray("-") << "http://127.0.0.1:8000";
        // Being set is what counts: an empty console variable leads to production and the second
        // variable is not consulted. A value that does not parse, in the next row, takes the same
        // way.
        QTest::newRow("console variable empty hides the second")
            << QByteArray("") << QByteArray("http://localhost:9000") << production;
        QTest::newRow("console variable that does not parse")
            << QByteArray("http://exa mple.com") << QByteArray("http://localhost:9000")
            << production;
        QTest::newRow("second variable")
            << QByteArray("-") << QByteArray("http://localhost:9000") << "http://localhost:9000";
        // This address parses but fails the policy. Construction then throws and does not fall
        // back to production, so a mistaken setting cannot silently redirect requests.
        QTest::newRow("refused, no fallback")
            << QByteArray("https://research.example.org") << QByteArray("-") << "";
    }

    void baseURLResolution()
    {
        QFETCH(QByteArray, console);
        QFETCH(QByteArray, attribution);
        QFETCH(QString, base);
        // Has to come before the qputenv calls: it gives the row two unset variables to start from
        // and clears whatever the row sets.
        EnvironmentGuard environment;
        if (console != "-")
            qputenv("YARVO_CONSOLE_API_BASE_URL", console);
        if (attribution != "-")
            qputenv("YARVO_ATTRIBUTION_API_BASE_URL", attribution);
        // Just the prefix is compared, since the wording after it is covered by the endpoint
        // policy rows.
        if (base.isEmpty()) {
            QVERIFY(constructionFailure(std::nullopt, m_transport)
                        .startsWith(QStringLiteral("Endpoint blocked by Yarvo security policy: ")));
            return;
        }
        QCOMPARE(HTTPPositionAttributionClient(m_transport).baseURL(), QUrl(base));
        // An explicit base wins over the environment.
        QCOMPARE(HTTPPositionAttributionClient(m_transport, QUrl(m_service.baseUrl())).baseURL(),
                 QUrl(m_service.baseUrl()));
    }

    void bundledPresets()
    {
        QCOMPARE(BundledPresetAttributionClient().loadPresets().first().presetId,
                 exhibits().first().presetId);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const BundledPresetAttributionClient local(folder.path());
        try {
            // The same reader object is used again below, after the file has been written, so this
            // also shows that the folder is read at each call and not at construction.
            local.loadPresets();
            QFAIL("a folder without the file must fail");
        } catch (const PositionAttributionClientError& error) {
            QCOMPARE(error.kind(), PositionAttributionClientError::Kind::missingBundledPresets);
            QCOMPARE(
                error.description(),
                QStringLiteral("Bundled PositionAttributionPresets.json resource was not found."));
        }
        QFile file(folder.filePath(QStringLiteral("PositionAttributionPresets.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The exhibit has nothing but its id. The decoder's own exception type is expected here,
        // not the client error used for an absent file.
        file.write(R"({"schema_version": "1.0", "presets": [{"preset_id": "p"}]})");
        // QFile buffers what it writes, so the file must be closed before the reader opens it.
        file.close();
        QVERIFY_THROWS_EXCEPTION(Json::DecodeError, local.loadPresets());
        // The second text is shorter than the first, so the old content must go; leftover
        // characters behind it would spoil the JSON.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"schema_version": "1.0", "presets": []})");
        file.close();
        // A bundle without exhibits is valid and gives an empty list, which is a different outcome
        // from a file that is not there.
        QVERIFY(local.loadPresets().isEmpty());
    }
};

// Supplies main() with a QCoreApplication, enough for an event loop without a display. The moc
// file is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_PositionAttributionClient)
#include "tst_PositionAttributionClient.moc"
