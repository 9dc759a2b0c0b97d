/*
 * Puts the chat client through real HTTP exchanges with a loopback service and checks both
 * directions: the path, headers and JSON body that go out, and the answer or error that comes
 * back. Tests that talk to the service set a route first, then await a question and read the
 * recorded request or the outcome. The transport and the service are shared by the whole class, so
 * routes and recorded requests are wiped between tests. The last test sends nothing and only asks
 * which base URL a client settles on.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "Intelligence/NativeIntelligenceClientError.h"
#include "IntelligenceTestSupport.h"
#include "Platform/HttpTransport.h"
#include "Platform/TextExcerpt.h"
#include "support/FakeResearchService.h"
#include "support/HtmlErrorPage.h"
#include "support/TestCoroutines.h"

#include <QJsonArray>
#include <QTest>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;

// Lets an optional token stand as a column in a QTest data table, as
// sessionKeyOnlyForANonEmptyToken_data() needs.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Both the route the service answers on and the path a request must arrive at. The base URLs
// handed to the client never contain it, so the client has to add it.
const QString chatPath = QStringLiteral("/api/intelligence/chat");

// A complete success, for tests that care about the request and not about what the answer says.
const QJsonObject answerReply{{QStringLiteral("answer"), QStringLiteral("A bull call spread.")},
                              {QStringLiteral("session"), QStringLiteral("sess-2")}};

// What a failed question threw, as the banner would show it.
QString failureOf(QCoro::Task<IntelligenceResponse>&& task)
{
    // Only ConsoleError and what derives from it is turned into text; an exception of another type
    // passes on to the calling test.
    try {
        await(std::move(task));
    } catch (const ConsoleError& error) {
        return error.description();
    }
    // A marker instead of QFAIL, which leaves with a bare return and so cannot be used in a
    // function that returns a string. The caller's comparison then fails and shows this text.
    return QStringLiteral("(no failure)");
}

// Keeps the order of arrival, which the header test compares by index. Names are lowered because
// HTTP treats them without regard to case.
QList<QByteArray> headerNames(const FakeResearchService::Request& request)
{
    QList<QByteArray> names;
    for (const auto& header : request.headers)
        names.append(header.first.toLower());
    return names;
}

} // namespace

// The chat client against the loopback research service.
class tst_LiveNativeIntelligenceClient : public QObject
{
    Q_OBJECT

private:
    HttpTransport m_transport;
    FakeResearchService m_service;

    // The path is glued to the service's base URL, so a test can give the client an origin with
    // extra parts. The 75 s default equals the client's own, which
    // transportFailuresKeepThePlatformsWords() checks.
    LiveNativeIntelligenceClient client(const QString& path = QString(),
                                        std::chrono::milliseconds timeout = 75s)
    {
        return LiveNativeIntelligenceClient(m_transport, m_service.baseUrl() + path, timeout);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.startTls());
        // An accepted value in this variable outranks the base URL passed to the constructor, as
        // baseUrlChoice() shows. One left over in the shell would send these questions somewhere
        // other than the loopback service.
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    }

    void init()
    {
        // QTest calls this before each test and again before each data row. That is what makes
        // requests().first() the current row's request and keeps the counts at one.
        m_service.clearRoutes();
        m_service.clearRequests();
    }

    // The endpoint hangs from the origin: a base URL with a path of its own loses it.
    void postsTheQuestionAtTheOriginRoot_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::newRow("bare origin") << QString();
        QTest::newRow("origin with a path") << QStringLiteral("/research/v2/");
        // If the base URL's query were carried over, tenant=7 would show up in the recorded
        // request, whose query must be empty.
        QTest::newRow("origin with a query") << QStringLiteral("/x?tenant=7");
    }

    void postsTheQuestionAtTheOriginRoot()
    {
        QFETCH(QString, basePath);
        m_service.route("POST", chatPath, Reply::json(answerReply));
        LiveNativeIntelligenceClient chat = client(basePath);
        const IntelligenceResponse response =
            await(chat.chat(QStringLiteral("Model a spread."), std::nullopt, {}));
        QCOMPARE(response.answer, QStringLiteral("A bull call spread."));
        QCOMPARE(response.session, std::optional<QString>(QStringLiteral("sess-2")));
        // One question is one request: no probe before it and no retry after it.
        QCOMPARE(m_service.requests().size(), 1);
        const FakeResearchService::Request request = m_service.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, chatPath);
        QVERIFY(request.query.isEmpty());
    }

    // Accept, Content-Type, then the identity headers; a caller's header of the same name
    // takes the place of the client's own value.
    void headersInOrderWithTheCallersWinning()
    {
        m_service.route("POST", chatPath, Reply::json(answerReply));
        LiveNativeIntelligenceClient chat = client();
        // The caller's list includes its own Accept, to collide with the one the client sets by
        // itself.
        const AuthHeaders identity{
            {QStringLiteral("X-Yarvo-Auth-Session"), QStringLiteral("token-9")},
            {QStringLiteral("X-Modeler-Session"), QStringLiteral("client-7")},
            {QStringLiteral("Accept"), QStringLiteral("application/vnd.yarvo+json")}};
        await(chat.chat(QStringLiteral("q"), std::nullopt, identity));

        const FakeResearchService::Request request = m_service.requests().first();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/vnd.yarvo+json"));
        QCOMPARE(request.header("X-Modeler-Session"), QByteArray("client-7"));
        QCOMPARE(request.header("X-Yarvo-Auth-Session"), QByteArray("token-9"));
        const QList<QByteArray> names = headerNames(request);
        // The value check above would not reveal a second Accept header; the count shows that the
        // caller's value replaced the client's and was not added beside it.
        QCOMPARE(names.count("accept"), 1);
        // indexOf() gives -1 for an absent name, which would satisfy "less than", but the value
        // checks above have already established that these headers arrived. The order of the two
        // identity headers between themselves is left open.
        QVERIFY2(names.indexOf("content-type") < names.indexOf("x-modeler-session") &&
                     names.indexOf("content-type") < names.indexOf("x-yarvo-auth-session"),
                 names.join(", ").constData());
    }

    void sessionKeyOnlyForANonEmptyToken_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QJsonObject>("body");
        const QJsonObject messageOnly{{QStringLiteral("message"), QStringLiteral("Why?")}};
        QTest::newRow("no token") << std::optional<QString>() << messageOnly;
        // An optional that holds an empty string is a different input from no optional at all, yet
        // both must give a body without the key.
        QTest::newRow("empty token") << std::optional<QString>(QString()) << messageOnly;
        QTest::newRow("token") << std::optional<QString>(QStringLiteral("sess-1"))
                               << QJsonObject{
                                      {QStringLiteral("message"), QStringLiteral("Why?")},
                                      {QStringLiteral("session"), QStringLiteral("sess-1")}};
    }

    void sessionKeyOnlyForANonEmptyToken()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(QJsonObject, body);
        m_service.route("POST", chatPath, Reply::json(answerReply));
        LiveNativeIntelligenceClient chat = client();
        await(chat.chat(QStringLiteral("Why?"), token, {}));
        // The whole object is compared, so a "session" sent as "" or null would fail the first two
        // rows just as a wrong token would fail the third.
        QCOMPARE(m_service.requests().first().jsonBody(), body);
    }

    // The service's own "error" text stands alone; any other failed reply reads as the other
    // laboratories' do: "Server returned HTTP", the status and the body when it is one short
    // sentence, else the status's reason phrase with the body's excerpt behind "Show Details".
    void failures_data()
    {
        // The columns are the routed reply, the sentence for the banner, the HTTP status and the
        // text kept for the details. The details are empty where the sentence already says it all.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("details");

        QTest::newRow("500 with the service's error")
            << Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                             QStringLiteral("Research engine unavailable.")}})
            << "Research engine unavailable." << 500 << QString();
        QTest::newRow("502 with an HTML page")
            << Reply::text(502, "<html><body>Bad gateway</body></html>", "text/html")
            << "Server returned HTTP 502: Bad Gateway" << 502
            << "<html><body>Bad gateway</body></html>";
        // The expected details are computed with the same excerpt function from the same page, so
        // this row pins that a huge body is cut by TextExcerpt and not how long the excerpt is.
        const QByteArray page = htmlErrorPage(8 * 1024 * 1024);
        QTest::newRow("500 with an HTML page of 8 MB: its excerpt")
            << Reply::text(500, page, "text/html")
            << "Server returned HTTP 500: Internal Server Error" << 500
            << TextExcerpt::of(QString::fromUtf8(page));
        // The line break at the end is trimmed, which leaves a sentence short enough to follow the
        // status. Since the body is then shown in full, the details stay empty.
        QTest::newRow("503 with a plain sentence")
            << Reply::text(503, "upstream restarting\n")
            << "Server returned HTTP 503: upstream restarting" << 503 << QString();
        // An empty "error" counts as none. The JSON body is no sentence for the banner either, so
        // the reason phrase takes its place and the raw body goes to the details.
        QTest::newRow("404 with an empty error gives the reason phrase")
            << Reply::json(404, QJsonObject{{QStringLiteral("error"), QString()}})
            << "Server returned HTTP 404: Not Found" << 404 << "{\"error\":\"\"}";
        // In the body the line break is the two characters backslash and n, as JSON escapes it,
        // hence the doubled backslash in the expected details.
        QTest::newRow("503 whose error is blank gives the reason phrase")
            << Reply::json(503, QJsonObject{{QStringLiteral("error"), QStringLiteral(" \n")}})
            << "Server returned HTTP 503: Service Unavailable" << 503 << "{\"error\":\" \\n\"}";
        QTest::newRow("429 whose error is not text")
            << Reply::json(429, QJsonObject{{QStringLiteral("error"), 42}})
            << "Server returned HTTP 429: Too Many Requests" << 429 << "{\"error\":42}";
        // Without a body there is nothing to excerpt, so the reason phrase comes with empty
        // details.
        QTest::newRow("502 with no body")
            << Reply::text(502, QByteArray()) << "Server returned HTTP 502: Bad Gateway" << 502
            << QString();
    }

    void failures()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, description);
        QFETCH(int, status);
        QFETCH(QString, details);
        m_service.route("POST", chatPath, reply);
        LiveNativeIntelligenceClient chat = client();
        // Only the client's own error type is caught. An exception of another type leaves the test
        // and cannot be taken for the expected failure.
        try {
            await(chat.chat(QStringLiteral("q"), std::nullopt, {}));
            QFAIL("a status outside 200 to 299 must fail");
        } catch (const NativeIntelligenceClientError& error) {
            QCOMPARE(error.kind(), NativeIntelligenceClientError::Kind::serverError);
            QCOMPARE(error.description(), description);
            QCOMPARE(error.statusCode(), status);
            QCOMPARE(error.details(), details);
        }
    }

    // A success whose body cannot be read is an answer of defaults that says why; a reply with
    // some values of the wrong kind keeps the rest.
    void unreadableSuccessSaysWhatCouldNotBeRead_data()
    {
        // The columns are the raw body, the answer that must survive and the notes in the order
        // they must be listed.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("unreadable");
        QTest::newRow("array") << QByteArray("[{\"answer\": \"hidden\"}]") << QString()
                               << QStringList{
                                      QStringLiteral("The reply is a list, not an object.")};
        // JSON, but no answer in it: said in words, not in the parser's.
        QTest::newRow("null") << QByteArray("null") << QString()
                              << QStringList{QStringLiteral("The reply is null, not an object.")};
        // A quoted string with blanks around it is valid JSON, so the note speaks of its kind and
        // not of a parse error.
        QTest::newRow("bare text")
            << QByteArray(" \"The spread costs $2.\"\n") << QString()
            << QStringList{QStringLiteral("The reply is text, not an object.")};
        QTest::newRow("bare number")
            << QByteArray("42") << QString()
            << QStringList{QStringLiteral("The reply is a number, not an object.")};
        QTest::newRow("an object without an answer")
            << QByteArray("{}") << QString()
            << QStringList{QStringLiteral("The reply holds no answer.")};
        // Two blanks count as no answer for the note, yet the text itself is handed on unchanged,
        // so the expected answer is the two blanks and not an empty string.
        QTest::newRow("an empty answer")
            << QByteArray("{\"answer\": \"  \", \"narrative\": null}") << QStringLiteral("  ")
            << QStringList{QStringLiteral("The reply holds no answer.")};
        // Two notes for one field: first that the answer is missing, then why the value present
        // could not be used.
        QTest::newRow("an answer of the wrong kind")
            << QByteArray("{\"answer\": 5}") << QString()
            << QStringList{QStringLiteral("The reply holds no answer."),
                           QStringLiteral("\u201canswer\u201d is a number, not text.")};
        // Positions count from 1: the S of "Service ready." is byte 1, and the text is 14 bytes
        // long.
        QTest::newRow("not JSON") << QByteArray("Service ready.") << QString()
                                  << QStringList{QStringLiteral(
                                         "The reply is not JSON that can be read: illegal value "
                                         "at byte 1 of 14.")};
        QTest::newRow("empty") << QByteArray() << QString()
                               << QStringList{QStringLiteral("The reply is empty.")};
        // The 11 bytes up to the blank after the colon, the opening quote and the 16 bytes of text
        // make 28, so the string breaks off at the very last byte.
        QTest::newRow("cut short")
            << QByteArray("{\"answer\": \"The spread costs") << QString()
            << QStringList{QStringLiteral("The reply is not JSON that can be read: unterminated "
                                          "string at byte 28 of 28.")};
        // The text before the brackets is 37 bytes, so byte 1061 is the 1024th bracket. Together
        // with the enclosing object that is level 1025, one more than the parser's 1024. The
        // document then fails as a whole, and the readable "kept?" is lost with it.
        const QByteArray deep =
            "{\"answer\": \"kept?\", \"visualization\": " + QByteArray(1100, '[') +
            QByteArray(1100, ']') + "}";
        QTest::newRow("nested past the reader's limit")
            << deep << QString()
            << QStringList{QStringLiteral("The reply is not JSON that can be read: too deeply "
                                          "nested document at byte 1061 of %1.")
                               .arg(deep.size())};
        // The notes do not follow the reply's order: "citations" comes before "symbol" in the body
        // but after it in the list.
        QTest::newRow("wrong kinds: the rest is kept")
            << QByteArray("{\"answer\": \"Kept.\", \"citations\": \"none\", \"symbol\": 7}")
            << QStringLiteral("Kept.")
            << QStringList{QStringLiteral("\u201csymbol\u201d is a number, not text."),
                           QStringLiteral("\u201ccitations\u201d is text, not a list.")};
    }

    void unreadableSuccessSaysWhatCouldNotBeRead()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, answer);
        QFETCH(QStringList, unreadable);
        // Each body is sent with status 200 and a JSON content type, even the ones that are not
        // JSON, so only the body itself can tell the client that something is wrong.
        m_service.route("POST", chatPath, Reply::text(200, body, "application/json"));
        LiveNativeIntelligenceClient chat = client();
        // The expectation starts from a default response and sets three fields, so a value that
        // slipped through from a bad body would break the comparison. The narrative equals the
        // answer because it falls back to it when the reply brings none.
        IntelligenceResponse expected;
        expected.answer = expected.narrative = answer;
        expected.unreadableParts = unreadable;
        QCOMPARE(await(chat.chat(QStringLiteral("q"), std::nullopt, {})), expected);
    }

    void transportFailuresKeepThePlatformsWords()
    {
        Reply dropped;
        dropped.dropConnection = true;
        m_service.route("POST", chatPath, dropped);
        LiveNativeIntelligenceClient chat = client();
        QCOMPARE(failureOf(chat.chat(QStringLiteral("q"), std::nullopt, {})),
                 QStringLiteral("The network connection was lost."));

        Reply slow = Reply::json(answerReply);
        // The reply is held for 700 ms against a limit of 200 ms, so the deadline passes well
        // before an answer could arrive.
        slow.delay = 700ms;
        m_service.route("POST", chatPath, slow);
        LiveNativeIntelligenceClient impatient = client(QString(), 200ms);
        QCOMPARE(failureOf(impatient.chat(QStringLiteral("q"), std::nullopt, {})),
                 QStringLiteral("The request timed out."));
        // Built without a timeout, to pin the client's own default.
        QCOMPARE(LiveNativeIntelligenceClient(m_transport).timeout(), 75s);

        // A head far past what any server sends ends the chat at once, not at its deadline.
        Reply hugeHead = Reply::json(answerReply);
        // One header of 262,144 bytes. The client asked here has the 75 s limit, so the expected
        // words show that the size ended the request and not the clock.
        hugeHead.headers.append({QByteArrayLiteral("X-Padding"), QByteArray(256 * 1024, 'p')});
        m_service.route("POST", chatPath, hugeHead);
        QCOMPARE(failureOf(chat.chat(QStringLiteral("q"), std::nullopt, {})),
                 QStringLiteral("The server's reply headers are larger than the console accepts; "
                                "the request was stopped."));
    }

    // A host the endpoint policy refuses gets nothing, not even the question.
    void refusedEndpointSendsNothing()
    {
        m_service.route("POST", chatPath, Reply::json(answerReply));
        // The last argument decides whether a host is allowed. Refusing everything makes even the
        // otherwise accepted loopback address a forbidden one.
        LiveNativeIntelligenceClient refusing(m_transport, m_service.baseUrl(), 75s,
                                              [](const QString&) { return false; });
        try {
            await(refusing.chat(QStringLiteral("q"), QStringLiteral("sess"),
                                {{QStringLiteral("X-Yarvo-Auth-Session"), QStringLiteral("t")}}));
            QFAIL("a refused endpoint must fail");
        } catch (const NativeIntelligenceClientError& error) {
            QCOMPARE(error.kind(), NativeIntelligenceClientError::Kind::invalidEndpoint);
            QCOMPARE(error.description(), QStringLiteral("Disallowed Intelligence API host."));
        }
        // Runs the event loop for a moment, so that a request sent in spite of the refusal would
        // have time to be recorded before the count is read.
        QTest::qWait(50);
        QCOMPARE(m_service.requests().size(), 0);
    }

    void baseUrlChoice()
    {
        QCOMPARE(client().baseURL(), QUrl(m_service.baseUrl()));
        const QString localhost = QStringLiteral("http://localhost:%1").arg(m_service.port());
        QCOMPARE(LiveNativeIntelligenceClient(m_transport, localhost).baseURL(), QUrl(localhost));
        QCOMPARE(LiveNativeIntelligenceClient(
                     m_transport, QStringLiteral("http://10.0.0.5:%1").arg(m_service.port()))
                     .baseURL(),
                 LiveConsoleQuantTransport::productionOrigin());

        // With both given, the environment outranks the constructor's argument.
        qputenv("YARVO_CONSOLE_API_BASE_URL", m_service.baseUrl().toUtf8());
        QCOMPARE(LiveNativeIntelligenceClient(m_transport,
                                              QStringLiteral("https://elsewhere.example.org"))
                     .baseURL(),
                 QUrl(m_service.baseUrl()));
        // A host that is not accepted from the environment is treated like one from the argument:
        // the production origin stands in for it.
        qputenv("YARVO_CONSOLE_API_BASE_URL", "https://elsewhere.example.org");
        QCOMPARE(LiveNativeIntelligenceClient(m_transport).baseURL(),
                 LiveConsoleQuantTransport::productionOrigin());
        // The variable belongs to the process and not to this test, so it is taken away again at
        // the end.
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    }
};

// Provides an application object without a GUI, whose event loop the sockets and waits depend on.
// The moc include that follows is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_LiveNativeIntelligenceClient)
#include "tst_LiveNativeIntelligenceClient.moc"
