/*
 * Drives the comparative-valuation HTTP client against a fake research service running in the same
 * process. A test registers a reply for a method and path, builds a client on the service's base
 * address, awaits one of its operations, and then inspects either the decoded result, the error
 * thrown or the requests the service recorded. Transport and service are shared by all slots and
 * started once, so init() must empty routes, records and the environment variable before each run.
 * Covered are endpoint paths, request bodies and headers, the mapping of replies to errors,
 * refused addresses, timeouts and the default base address.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationAPIError.h"
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "Platform/HttpTransport.h"
#include "support/ExhibitValuationPayload.h"
#include "support/FakeResearchService.h"
#include "support/TestCoroutines.h"

#include <QtTest>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using Client = URLSessionComparativeValuationClient;

namespace {

// The body is a valid valuation reply whatever the status, so a test can vary the status alone and
// see what it decides.
Reply exhibitReply(int status = 200)
{
    return Reply::text(status, ComparativeFixtures::exhibitBytes(), "application/json");
}

// What a failed operation threw.
template <typename T> std::optional<ComparativeValuationAPIError> failureOf(QCoro::Task<T>&& task)
{
    // Only the client's own error type is caught. Another exception leaves this function and fails
    // the test, which pins that failures arrive as ComparativeValuationAPIError. A result of
    // nullopt means the task finished; its value is dropped.
    try {
        await(std::move(task));
    } catch (const ComparativeValuationAPIError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

class tst_ComparativeValuationClient : public QObject
{
    Q_OBJECT

private:
    // Clients are created inside the tests while the transport lives as long as the test object,
    // so it outlives each client that was given it.
    HttpTransport m_transport;
    FakeResearchService m_service;

    // The path is appended to the service's address as text, so a trailing slash reaches the
    // client as the test wrote it. Without a header provider the client sends no identity headers.
    Client client(const QString& path = QString(), AuthHeaderProvider headers = {},
                  Client::Timeouts timeouts = {})
    {
        return Client(m_transport, QUrl(m_service.baseUrl() + path), std::move(headers), timeouts);
    }

private slots:
    // The service has to listen before client() asks for its address. A failed check here makes
    // QTest skip the test slots.
    void initTestCase() { QVERIFY(m_service.start()); }

    // QTest calls this before each slot and each data row. Without it, counts such as the three
    // requests expected below would include earlier ones, and a base address set by a
    // defaultBaseURL row would leak into the next.
    void init()
    {
        m_service.clearRoutes();
        m_service.clearRequests();
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    }

    void endpointsHangBelowTheBasePath_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("no path") << QString() << QString();
        // A lone slash must behave like no path; otherwise the endpoint would begin with two
        // slashes and miss its route.
        QTest::newRow("root") << QStringLiteral("/") << QString();
        QTest::newRow("one segment") << QStringLiteral("/research") << QStringLiteral("/research");
        QTest::newRow("one segment, trailing slash")
            << QStringLiteral("/research/") << QStringLiteral("/research");
    }

    void endpointsHangBelowTheBasePath()
    {
        QFETCH(QString, basePath);
        QFETCH(QString, prefix);
        // Routes are registered under the normalised prefix, so a client that joined the paths
        // wrongly would not find them and would throw.
        m_service.route("GET", prefix + Client::capabilitiesPath,
                        Reply::text(200, ComparativeFixtures::capabilitiesBytes()));
        m_service.route("POST", prefix + Client::valuationPath, exhibitReply());
        m_service.route(
            "POST", prefix + Client::replayPath,
            Reply::json(QJsonObject{
                {QStringLiteral("replay"),
                 QJsonObject{
                     {QStringLiteral("reproduced"), true},
                     {QStringLiteral("input_sha256_match"), true},
                     {QStringLiteral("output_sha256_match"), true},
                     {QStringLiteral("original_output_sha256"), QStringLiteral("a")},
                     {QStringLiteral("replayed_output_sha256"), QStringLiteral("a")},
                     {QStringLiteral("max_abs_price_diff"), 0},
                     {QStringLiteral("max_abs_greek_diff"), 0},
                     {QStringLiteral("replayed_artifact"),
                      ComparativeFixtures::exhibitObject().value(QStringLiteral("artifact"))}}},
                {QStringLiteral("markdown_report"), QStringLiteral("# Replay")}}));
        Client comparative = client(basePath);

        const CapabilitiesResponseDTO capabilities = await(comparative.fetchCapabilities());
        QCOMPARE(capabilities.presets.first().presetId,
                 QStringLiteral("hull_deep_itm_put_positive_carry"));
        const ComparativeValuationResponseDTO response =
            await(comparative.evaluate(exhibitValuationPayload()));
        QCOMPARE(response.artifact.request.symbol, QStringLiteral("SYNTH"));
        // The replay is fed with the artifact decoded from the previous reply, the same path the
        // data takes in real use.
        const ComparativeReplayResponseDTO replay = await(comparative.replay(response.artifact));
        QVERIFY(replay.replay.reproduced);

        // The operations were awaited one after another, so the record's order is capabilities,
        // valuation, replay.
        const QList<FakeResearchService::Request> requests = m_service.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        // The paths are spelled out here and not taken from the client's constants, so a changed
        // constant fails the test although the routes above would move with it.
        QCOMPARE(requests[0].path,
                 prefix + QStringLiteral("/api/research/v1/comparative-valuation/capabilities"));
        QVERIFY(requests[0].body.isEmpty());
        QCOMPARE(requests[1].path,
                 prefix + QStringLiteral("/api/research/v1/comparative-valuation"));
        QCOMPARE(requests[2].path,
                 prefix + QStringLiteral("/api/research/v1/comparative-valuation/replay"));
    }

    void bodiesAreTheCodecsText()
    {
        m_service.route("POST", Client::valuationPath, exhibitReply());
        // Only the request body matters for the replay, so the route answers with a plain error
        // instead of a complete replay reply.
        m_service.route(
            "POST", Client::replayPath,
            Reply::json(422, QJsonObject{{QStringLiteral("error"), QStringLiteral("no")}}));
        Client comparative = client();
        const ComparativeValuationHttpRequestPayload payload = exhibitValuationPayload();
        const ComparativeValuationResponseDTO response = await(comparative.evaluate(payload));
        // The 422 makes this operation throw; failureOf absorbs it so that the test can go on to
        // the recorded requests.
        failureOf(comparative.replay(response.artifact));

        const FakeResearchService::Request valuation = m_service.requests().at(0);
        // Byte for byte, so indentation and key order are part of what is checked, not just the
        // JSON content.
        QCOMPARE(valuation.body, ComparativeJSONCodec::encode(payload));
        QCOMPARE(valuation.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(valuation.header("Accept"), QByteArray("application/json"));

        // The replay body holds exactly one key, the artifact as the codec writes it.
        const QJsonObject replayBody = m_service.requests().at(1).jsonBody();
        QCOMPARE(replayBody.keys(), QStringList{QStringLiteral("artifact")});
        QCOMPARE(replayBody.value(QStringLiteral("artifact")),
                 ComparativeJSONCodec::encodeValue(response.artifact));
        // The exhibit's generation time carries 379 milliseconds; the codec writes whole seconds,
        // so the fraction is gone on the wire.
        QCOMPARE(replayBody.value(QStringLiteral("artifact"))
                     .toObject()
                     .value(QStringLiteral("generated_at"))
                     .toString(),
                 QStringLiteral("2026-11-26T16:34:07Z"));
    }

    // An empty expectation stands for success. One that ends in a colon and a blank is a fixed
    // start before system wording, unless the error is an HTTP error, which is compared in full.
    void statusAndBodyMapOntoErrors_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("expected"); // empty: success

        QTest::newRow("299 is success") << exhibitReply(299) << QString();
        // The body would decode as a valuation, yet the status decides first: 300 is outside the
        // success range and the body is not used as a result.
        QTest::newRow("300 follows the error path even with a reply")
            << exhibitReply(300) << QStringLiteral("Server returned HTTP 300: Redirection");
        QTest::newRow("404 with the service's envelope")
            << Reply::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("gone")}})
            << QStringLiteral("Server returned HTTP 404: gone");
        QTest::newRow("422 with a code")
            << Reply::json(
                   422,
                   QJsonObject{{QStringLiteral("error"), QStringLiteral("Bad strike.")},
                               {QStringLiteral("error_code"), QStringLiteral("validation_error")}})
            << QStringLiteral("Server returned HTTP 422 (validation_error): Bad strike.");
        QTest::newRow("500 with text")
            << Reply::text(500, "upstream exploded")
            << QStringLiteral("Server returned HTTP 500: upstream exploded");
        // The text really ends after the colon here. Because its kind is httpError, the test
        // compares it whole and not as a prefix.
        QTest::newRow("500 with an empty body")
            << Reply::text(500, QByteArray()) << QStringLiteral("Server returned HTTP 500: ");
        // These three bytes cannot be decoded as text, and the fallback is a fixed phrase, not the
        // reason phrase for status 500.
        QTest::newRow("500 with bytes that are not UTF-8")
            << Reply::text(500, QByteArray("\xff\xfe\xfd", 3))
            << QStringLiteral("Server returned HTTP 500: Unexpected error");
        // One member of the wrong type spoils the envelope as a whole: "busy" is not shown, and
        // the reason phrase for 409 takes its place.
        QTest::newRow("envelope whose code is not text")
            << Reply::text(409, R"({"error": "busy", "error_code": 7})", "application/json")
            << QStringLiteral("Server returned HTTP 409: Conflict");
        // A 200 is not enough: the body must decode too, and the message carries the codec's text
        // with the place of the missing key.
        QTest::newRow("200 without a required key")
            << Reply::text(200, R"({"artifact": {}})", "application/json")
            << QStringLiteral("Failed to decode server payload: Missing key \"artifact_type\" (at "
                              "artifact).");
        QTest::newRow("200 that is not JSON")
            << Reply::text(200, "<html>") << QStringLiteral("Failed to decode server payload: ");
        // The lambda is called on the spot, because a flag has to be set on the reply before it
        // can be streamed into the row.
        QTest::newRow("dropped connection") << [] {
            Reply dropped;
            dropped.dropConnection = true;
            return dropped;
        }() << QStringLiteral("Network request failed: ");
    }

    // What cannot stand in a banner (a proxy's page, another service's JSON, a long or
    // many-lined text) is said by the status's reason phrase, with the body behind the details;
    // a short plain sentence stands as it is.
    void bodiesThatAreNoSentenceGoBehindTheDetails_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("bodyIsDetails");
        const QByteArray page =
            "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 "
            "Bad Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
        QTest::newRow("502 HTML page of a proxy")
            << Reply::text(502, page, "text/html")
            << QStringLiteral("Server returned HTTP 502: Bad Gateway") << true;
        QTest::newRow("503 JSON that is not the service's error body")
            << Reply::text(503, R"({"detail": "Service temporarily unavailable"})",
                           "application/json")
            << QStringLiteral("Server returned HTTP 503: Service Unavailable") << true;
        QTest::newRow("500 text over many lines")
            << Reply::text(500, "Traceback (most recent call last):\n  File \"app.py\"")
            << QStringLiteral("Server returned HTTP 500: Internal Server Error") << true;
        // A single line of plain letters, so its length of 201 is the only thing that rules it out
        // as a sentence.
        QTest::newRow("500 text longer than a sentence")
            << Reply::text(500, QByteArray(201, 'x'))
            << QStringLiteral("Server returned HTTP 500: Internal Server Error") << true;
        QTest::newRow("500 short plain sentence")
            << Reply::text(500, "upstream exploded")
            << QStringLiteral("Server returned HTTP 500: upstream exploded") << false;
    }

    void bodiesThatAreNoSentenceGoBehindTheDetails()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, description);
        QFETCH(bool, bodyIsDetails);
        // Each reply is sent through a GET and a POST operation, since both must turn it into the
        // same error. Clearing the routes leaves just the one under test.
        for (const QString& path : {Client::capabilitiesPath, Client::valuationPath}) {
            m_service.clearRoutes();
            m_service.route(path == Client::capabilitiesPath ? "GET" : "POST", path, reply);
            Client comparative = client();
            const auto failure = path == Client::capabilitiesPath
                                     ? failureOf(comparative.fetchCapabilities())
                                     : failureOf(comparative.evaluate(exhibitValuationPayload()));
            QVERIFY(failure);
            QCOMPARE(failure->description(), description);
            // The details hold the complete body, line breaks included. When the body already is
            // the sentence, they stay empty so that nothing is shown twice.
            QCOMPARE(failure->details(), bodyIsDetails ? QString::fromUtf8(reply.body) : QString());
        }
    }

    void statusAndBodyMapOntoErrors()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, expected);
        m_service.route("POST", Client::valuationPath, reply);
        Client comparative = client();
        const auto failure = failureOf(comparative.evaluate(exhibitValuationPayload()));
        if (expected.isEmpty()) {
            // The conditional keeps description() from being read through an empty optional when
            // there is no failure.
            QVERIFY2(!failure, failure ? qPrintable(failure->description()) : "");
            return;
        }
        QVERIFY(failure);
        // Texts that carry a system's wording are compared by their fixed start.
        if (expected.endsWith(QStringLiteral(": ")) &&
            failure->kind() != ComparativeValuationAPIError::Kind::httpError)
            QVERIFY2(failure->description().startsWith(expected),
                     qPrintable(failure->description()));
        else
            QCOMPARE(failure->description(), expected);
    }

    void refusedEndpointsSendNothing_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::newRow("host outside the allow-list") << QStringLiteral("https://example.com");
        // The host is the production one itself, so the scheme must be what gets the address
        // refused.
        QTest::newRow("plain HTTP to the production host")
            << QStringLiteral("http://") + LiveConsoleQuantTransport::productionHost();
        QTest::newRow("a scheme that is no web scheme") << QStringLiteral("ftp://127.0.0.1:8000");
    }

    void refusedEndpointsSendNothing()
    {
        QFETCH(QString, baseURL);
        Client comparative(m_transport, QUrl(baseURL));
        // Both operations run while the list is built, before the first check. Each has to refuse
        // by itself, because the client's constructor accepts the address without complaint.
        for (const auto& failure : {failureOf(comparative.fetchCapabilities()),
                                    failureOf(comparative.evaluate(exhibitValuationPayload()))}) {
            QVERIFY(failure);
            QCOMPARE(*failure, ComparativeValuationAPIError::invalidURL());
        }
        // init() emptied the record, so an empty list means neither operation reached the service.
        QVERIFY(m_service.requests().isEmpty());
    }

    void identityHeadersFollowTheJsonHeaders()
    {
        m_service.route("POST", Client::valuationPath, exhibitReply());
        m_service.route("GET", Client::capabilitiesPath,
                        Reply::text(200, ComparativeFixtures::capabilitiesBytes()));
        // Captured by reference and counted up by the provider, so it has to be declared before
        // the client that holds the lambda.
        int calls = 0;
        Client comparative = client(QString(), [&calls] {
            ++calls;
            // The second entry has the name of a header the client sets itself. It must replace
            // "application/json" and not be added beside it, hence the header count below.
            return AuthHeaders{
                {QStringLiteral("X-Modeler-Session"), QStringLiteral("client-7")},
                {QStringLiteral("Accept"), QStringLiteral("application/vnd.yarvo+json")}};
        });
        await(comparative.evaluate(exhibitValuationPayload()));
        QCOMPARE(calls, 1); // once per request
        const FakeResearchService::Request request = m_service.requests().first();
        QCOMPARE(request.header("X-Modeler-Session"), QByteArray("client-7"));
        QCOMPARE(request.headerCount("Accept"), 1);
        QCOMPARE(request.header("Accept"), QByteArray("application/vnd.yarvo+json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));

        Client anonymous = client();
        await(anonymous.fetchCapabilities());
        const FakeResearchService::Request plain = m_service.requests().last();
        QCOMPARE(plain.header("Accept"), QByteArray("application/json"));
        // A GET has no body to describe, so it carries Accept but no Content-Type.
        QVERIFY(!plain.hasHeader("Content-Type"));
        QVERIFY(!plain.hasHeader("X-Modeler-Session"));
    }

    void slowRepliesTimeOut()
    {
        Reply slow = Reply::text(200, ComparativeFixtures::capabilitiesBytes());
        slow.delay = 2s;
        m_service.route("GET", Client::capabilitiesPath, slow);
        Client::Timeouts timeouts;
        // Only this limit is shortened: 200 ms against a reply held back for 2 s, a margin of ten
        // that leaves room for a slow machine.
        timeouts.capabilities = 200ms;
        Client comparative = client(QString(), {}, timeouts);
        const auto failure = failureOf(comparative.fetchCapabilities());
        QVERIFY(failure);
        QCOMPARE(failure->kind(), ComparativeValuationAPIError::Kind::transportError);
        // The defaults are read from a fresh object, since the one above was changed.
        QCOMPARE(Client::Timeouts().capabilities, std::chrono::milliseconds(20s));
        QCOMPARE(Client::Timeouts().valuation, std::chrono::milliseconds(30s));
        QCOMPARE(Client::Timeouts().replay, std::chrono::milliseconds(30s));
    }

    void defaultBaseURL_data()
    {
        // The optional keeps an unset variable apart from one that is set.
        QTest::addColumn<std::optional<QByteArray>>("environment");
        QTest::addColumn<QUrl>("expected");
        const QUrl production = LiveConsoleQuantTransport::productionOrigin();
        QTest::newRow("unset") << std::optional<QByteArray>() << production;
        // Blanks and the line break around the value are trimmed, and the path "/lab" is kept.
        QTest::newRow("loopback between blanks")
            << std::optional<QByteArray>("  http://127.0.0.1:8010/lab \n")
            << QUrl(QStringLiteral("http://127.0.0.1:8010/lab"));
        // A refused value falls back to the production address without an error, just as an unset
        // or unreadable one does.
        QTest::newRow("host outside the allow-list")
            << std::optional<QByteArray>("https://example.com") << production;
        QTest::newRow("not a URL") << std::optional<QByteArray>("::::") << production;
    }

    void defaultBaseURL()
    {
        QFETCH(std::optional<QByteArray>, environment);
        QFETCH(QUrl, expected);
        // For the unset row nothing is done here; init() has already removed the variable.
        if (environment)
            qputenv("YARVO_CONSOLE_API_BASE_URL", *environment);
        QCOMPARE(Client::defaultBaseURL(), expected);
    }
};

// The core application made by this macro supplies the event loop that the awaited network
// operations run on.
QTEST_GUILESS_MAIN(tst_ComparativeValuationClient)
#include "tst_ComparativeValuationClient.moc"
