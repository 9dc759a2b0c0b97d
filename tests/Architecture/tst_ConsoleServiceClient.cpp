/*
 * Sends requests through a real HttpTransport to a FakeResearchService and checks both ends: what
 * the caller gets back, and what the service recorded. A typical test scripts a route, sends one
 * request, waits for it with await and compares. An HTTP status, good or bad, comes back as a
 * ServiceReply, while a refused endpoint or a broken connection is thrown as a ServiceCallError.
 * The service is new for each row, so routes and recorded requests do not carry over; the
 * transport is shared by all rows. The test of bodies that did not come whole fills a ServiceReply
 * by hand and sends nothing.
 */
#include "Architecture/ConsoleServiceClient.h"
#include "Platform/TextExcerpt.h"

#include "support/FakeResearchService.h"
#include "support/TestCoroutines.h"

#include <QtTest>

using Reply = FakeResearchService::Reply;

class tst_ConsoleServiceClient : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void placement_data();
    void placement();
    void repliesOfEveryStatusAreValues_data();
    void repliesOfEveryStatusAreValues();
    void headersInOneOrder();
    void queryItemsAndAcceptOmitted();
    void refusedEndpointSendsNothing_data();
    void refusedEndpointSendsNothing();
    void transportFailures_data();
    void transportFailures();
    void failureBodyDetailsReadAsTheWholeBodyWould_data();
    void failureBodyDetailsReadAsTheWholeBodyWould();
    void failureDetailsKeepWhatTheServerSent_data();
    void failureDetailsKeepWhatTheServerSent();
    void aBodyThatDidNotComeWholeLeavesTheStatusToSpeak_data();
    void aBodyThatDidNotComeWholeLeavesTheStatusToSpeak();
    void aBusyServiceSaysWhenToTryAgain_data();
    void aBusyServiceSaysWhenToTryAgain();

private:
    // One transport serves the whole run. Each client is local to its test function and is gone
    // before this member is.
    HttpTransport m_transport;
    std::unique_ptr<FakeResearchService> m_service;
};

// QtTest finds this slot by its name and runs it before each row of each test. When the check in
// it fails, the test function is not run, so the tests use m_service without testing it for null.
void tst_ConsoleServiceClient::init()
{
    // The new service is built before the assignment destroys the old one, so for a moment both
    // exist. The tests ask it for baseUrl() or port() instead of assuming a fixed address.
    m_service = std::make_unique<FakeResearchService>();
    QVERIFY(m_service->startTls());
}

// The rows pin how the two placements join paths. From the origin, the base path is dropped:
// "/seg/" and "/api/x" give "/api/x". Under the base path, exactly one slash joins the parts
// whichever side brings it: "/seg" with "api/x" and "/seg/" with "/api/x" both give "/seg/api/x",
// never "/segapi/x" or "/seg//api/x".
void tst_ConsoleServiceClient::placement_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ServicePathPlacement>("placement");
    QTest::addColumn<QString>("expected");

    const auto origin = ServicePathPlacement::fromOrigin;
    const auto under = ServicePathPlacement::underBasePath;
    // QtTest turns a plain literal streamed into a row into a QString, which is why these cells
    // fit the QString columns without QStringLiteral.
    QTest::newRow("origin, no base path") << ""
                                          << "/api/x" << origin << "/api/x";
    QTest::newRow("origin replaces the base path") << "/seg/"
                                                   << "/api/x" << origin << "/api/x";
    QTest::newRow("under an empty base path") << ""
                                              << "api/x" << under << "/api/x";
    QTest::newRow("under a slash") << "/"
                                   << "/api/x" << under << "/api/x";
    QTest::newRow("under a segment") << "/seg"
                                     << "api/x" << under << "/seg/api/x";
    QTest::newRow("under a segment and slash") << "/seg/"
                                               << "/api/x" << under << "/seg/api/x";
}

void tst_ConsoleServiceClient::placement()
{
    QFETCH(QString, basePath);
    QFETCH(QString, path);
    QFETCH(ServicePathPlacement, placement);
    QFETCH(QString, expected);
    // The route exists at the expected path alone, and the count at the end shows that the request
    // arrived there once. The request leaves its method unset, so the test also relies on GET
    // being the default.
    m_service->route("GET", expected, Reply::json({{QStringLiteral("ok"), true}}));
    const ConsoleServiceClient client(m_transport, QUrl(m_service->baseUrl() + basePath));
    ServiceRequest request;
    request.path = path;
    request.placement = placement;
    const ServiceReply reply = await(client.send(request));
    QCOMPARE(reply.statusCode, 200);
    QCOMPARE(m_service->requestCount(expected), 1);
}

// The message and code columns hold what is read from the "error" and "error_code" fields of a
// JSON body. The text column holds the body as text, whether or not a message was found in it.
void tst_ConsoleServiceClient::repliesOfEveryStatusAreValues_data()
{
    QTest::addColumn<Reply>("scripted");
    QTest::addColumn<bool>("success");
    QTest::addColumn<std::optional<QString>>("message");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<std::optional<QString>>("text");

    const auto none = std::optional<QString>();
    QTest::newRow("200 with an object")
        << Reply::json({{QStringLiteral("value"), 1}}) << true << none << none
        << std::optional<QString>(QStringLiteral("{\"value\":1}"));
    // This row and the next stand on either side of the upper edge of success: 299 still counts,
    // 300 does not.
    QTest::newRow("299 is a success") << Reply::text(299, "x") << true << none << none
                                      << std::optional<QString>(QStringLiteral("x"));
    // An empty body has no text at all: bodyText() gives an empty optional, not an empty string.
    QTest::newRow("300 is not") << Reply::text(300, "") << false << none << none << none;
    QTest::newRow("422 error envelope")
        << Reply::json(422, {{QStringLiteral("error"), QStringLiteral("Bad strike")},
                             {QStringLiteral("error_code"), QStringLiteral("invalid_strike")}})
        << false << std::optional<QString>(QStringLiteral("Bad strike"))
        << std::optional<QString>(QStringLiteral("invalid_strike"))
        << std::optional<QString>(
               QStringLiteral("{\"error\":\"Bad strike\",\"error_code\":\"invalid_strike\"}"));
    // A number under "error" is not turned into the message "5". The message stays empty, and the
    // JSON can still be read as the body's text.
    QTest::newRow("503 error that is not text")
        << Reply::json(503, {{QStringLiteral("error"), 5}}) << false << none << none
        << std::optional<QString>(QStringLiteral("{\"error\":5}"));
    QTest::newRow("502 HTML") << Reply::text(502, "<html>Bad Gateway</html>", "text/html") << false
                              << none << none
                              << std::optional<QString>(QStringLiteral("<html>Bad Gateway</html>"));
    // The bytes FF and FE occur nowhere in valid UTF-8. With no other charset to read them in,
    // bodyText() gives nothing rather than a text with replacement characters.
    QTest::newRow("500 invalid UTF-8")
        << Reply::text(500, "\xff\xfe oops") << false << none << none << none;
}

void tst_ConsoleServiceClient::repliesOfEveryStatusAreValues()
{
    QFETCH(Reply, scripted);
    QFETCH(bool, success);
    QFETCH(std::optional<QString>, message);
    QFETCH(std::optional<QString>, code);
    QFETCH(std::optional<QString>, text);
    m_service->route("POST", QStringLiteral("/api/echo"), scripted);
    const ConsoleServiceClient client(m_transport, QUrl(m_service->baseUrl()));
    ServiceRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/echo");
    request.body = QByteArrayLiteral("{}");
    const ServiceReply reply = await(client.send(request));
    QCOMPARE(reply.statusCode, scripted.status);
    QCOMPARE(reply.isSuccess(), success);
    QCOMPARE(reply.errorMessage(), message);
    QCOMPARE(reply.errorCode(), code);
    QCOMPARE(reply.bodyText(), text);
}

void tst_ConsoleServiceClient::headersInOneOrder()
{
    m_service->route("POST", QStringLiteral("/api/x"), Reply::json({}));
    const ConsoleServiceClient client(m_transport, QUrl(m_service->baseUrl()));
    ServiceRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/x");
    request.body = QByteArrayLiteral("{\"a\":1}");
    // The headers are handed over out of order, so the order checked below cannot come from the
    // order given here. The expected one agrees with a case-sensitive sort: "X-Modeler-Session",
    // "X-Yarvo-Auth-Session", then "accept", as a capital X (0x58) comes before a small a (0x61).
    request.identityHeaders = {{QStringLiteral("X-Yarvo-Auth-Session"), QStringLiteral("token")},
                               {QStringLiteral("X-Modeler-Session"), QStringLiteral("client")},
                               {QStringLiteral("accept"), QStringLiteral("text/plain")}};
    await(client.send(request));

    // The record is copied out of the list, so it outlives the temporary that requests() returns.
    // first() needs at least one entry, which is why this comes after the await.
    const auto sent = m_service->requests(QStringLiteral("/api/x")).first();
    QList<QByteArray> names;
    // Headers of the connection itself, such as Host, are left out, as their place is not under
    // test. The "X-" test is case-sensitive and runs before the names are lowered, so an identity
    // header that arrived as "x-" would be missing from the list and fail the comparison.
    for (const auto& [name, value] : sent.headers)
        if (name.startsWith("X-") || name.compare("accept", Qt::CaseInsensitive) == 0 ||
            name.compare("content-type", Qt::CaseInsensitive) == 0)
            names.append(name.toLower());
    // The identity header replaces the standard Accept and goes with the identity headers.
    QCOMPARE(names, (QList<QByteArray>{"content-type", "x-modeler-session", "x-yarvo-auth-session",
                                       "accept"}));
    QCOMPARE(sent.header("Accept"), QByteArray("text/plain"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.body, QByteArray("{\"a\":1}"));
}

void tst_ConsoleServiceClient::queryItemsAndAcceptOmitted()
{
    m_service->route("POST", QStringLiteral("/seg/api/file"), Reply::text(200, "a,b\n"));
    const ConsoleServiceClient client(m_transport,
                                      QUrl(m_service->baseUrl() + QStringLiteral("/seg")));
    ServiceRequest request;
    request.method = "POST";
    request.path = QStringLiteral("api/file");
    request.placement = ServicePathPlacement::underBasePath;
    request.query = {{QStringLiteral("format"), QStringLiteral("csv")}};
    // Without this flag set to false the client would ask for JSON, which does not suit a CSV
    // file. It removes the Accept header altogether, while Content-Type stays, since the request
    // still carries a JSON body.
    request.acceptsJSON = false;
    request.body = QByteArrayLiteral("{}");
    await(client.send(request));

    // Requests are looked up by path alone; the query string is kept apart in sent.query and
    // compared as decoded pairs.
    const auto sent = m_service->requests(QStringLiteral("/seg/api/file")).first();
    QCOMPARE(sent.query.queryItems(), (QList<std::pair<QString, QString>>{
                                          {QStringLiteral("format"), QStringLiteral("csv")}}));
    QVERIFY(!sent.hasHeader("Accept"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
}

void tst_ConsoleServiceClient::refusedEndpointSendsNothing_data()
{
    QTest::addColumn<QString>("base");
    // The %1 takes the fake service's port, so each address differs from the service's own in its
    // scheme and host, not in its port.
    QTest::newRow("another host") << QStringLiteral("http://example.org:%1");
    QTest::newRow("plain http off loopback") << QStringLiteral("http://yarvo.example:%1");
    // The address ::1 is this machine too and is refused all the same: the decision goes by the
    // list of hosts, not by where the address leads.
    QTest::newRow("IPv6 loopback is not on the list") << QStringLiteral("http://[::1]:%1");
}

void tst_ConsoleServiceClient::refusedEndpointSendsNothing()
{
    QFETCH(QString, base);
    const ConsoleServiceClient client(m_transport, QUrl(base.arg(m_service->port())));
    ServiceRequest request;
    request.path = QStringLiteral("/api/x");
    try {
        // A send() that returns normally reaches QFAIL, so the test cannot pass without an
        // exception. The handler takes ServiceCallError alone; an exception of another type does
        // not count as a refusal.
        await(client.send(request));
        QFAIL("the request must be refused");
    } catch (const ServiceCallError& error) {
        QCOMPARE(error.kind(), ServiceCallError::Kind::refusedEndpoint);
    }
    // Asked without a path, the log covers requests to any route, so nothing may have reached the
    // service at all.
    QCOMPARE(m_service->requests().size(), 0);
}

void tst_ConsoleServiceClient::transportFailures_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dropped connection")
        << true << QStringLiteral("The network connection was lost.");
    QTest::newRow("time-out") << false << QStringLiteral("The request timed out.");
}

void tst_ConsoleServiceClient::transportFailures()
{
    QFETCH(bool, drop);
    QFETCH(QString, expected);
    Reply reply = Reply::json({});
    reply.dropConnection = drop;
    // The time-out row holds its reply for 2000 ms, ten times the 200 ms the request allows, so
    // the limit runs out first. The other row has no delay, so that the dropped connection ends
    // the request and not the limit.
    reply.delay = std::chrono::milliseconds(drop ? 0 : 2000);
    m_service->route("GET", QStringLiteral("/api/x"), reply);
    const ConsoleServiceClient client(m_transport, QUrl(m_service->baseUrl()));
    ServiceRequest request;
    request.path = QStringLiteral("/api/x");
    request.timeout = std::chrono::milliseconds(200);
    try {
        await(client.send(request));
        QFAIL("the request must fail");
    } catch (const ServiceCallError& error) {
        // Both rows give the same kind of error and differ only in the description, so a caller
        // that looks at the kind alone cannot tell a time-out from a lost connection.
        QCOMPARE(error.kind(), ServiceCallError::Kind::transport);
        QCOMPARE(error.description(), expected);
    }
}

// A failure's body of any size: the transport keeps its start, and its text and details read as
// those of the whole body would, however the cut fell (inside a character of two, three or four
// bytes too), in the bounded time a start of 64 KiB takes.
void tst_ConsoleServiceClient::failureBodyDetailsReadAsTheWholeBodyWould_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("announced");

    QByteArray page = "<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1>\n";
    // The page grows line by line to at least 31 MiB, about 500 times the 64 KiB that may be kept.
    while (page.size() < 31 * 1024 * 1024)
        page += "<p>The upstream research service did not answer in time.</p>\n";
    QTest::newRow("31 MB HTML page, length announced") << page << true;
    // With no length announced, nothing tells the size beforehand. The count of bytes left out can
    // then be right only if the rest of the body was counted as it arrived.
    QTest::newRow("31 MB HTML page, until the connection closes") << page << false;
    // 64 KiB and the characters around it: the transport's cut falls inside one.
    for (const auto& [name, character] : {std::pair{"two-byte", QByteArray("\xC3\xA9")},
                                          std::pair{"three-byte", QByteArray("\xE4\xB8\xAD")},
                                          std::pair{"four-byte", QByteArray("\xF0\x9F\x93\x88")}}) {
        // The 65535 letters fill all but the last byte of 64 KiB. The first long character
        // therefore has its lead byte inside the cut and its other bytes, one, two or three of
        // them, outside it.
        const QByteArray body = QByteArray("x").repeated(64 * 1024 - 1) + character.repeated(5000);
        QTest::newRow(
            qPrintable(QStringLiteral("a %1 character across the cut").arg(QLatin1String(name))))
            << body << true;
    }
    QTest::newRow("a short page, whole") << QByteArray("<html>Bad gateway</html>") << true;
}

void tst_ConsoleServiceClient::failureBodyDetailsReadAsTheWholeBodyWould()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, announced);
    Reply reply = Reply::text(502, body, "text/html");
    reply.announceLength = announced;
    m_service->route("GET", QStringLiteral("/api/x"), reply);
    const ConsoleServiceClient client(m_transport, QUrl(m_service->baseUrl()));
    ServiceRequest request;
    request.path = QStringLiteral("/api/x");
    request.timeout = std::chrono::seconds(60); // 31 MB on a busy machine
    const ServiceReply failed = await(client.send(request));

    QCOMPARE(failed.statusCode, 502);
    // Each byte is either kept or counted. In the two-byte row the body has 65535 + 2 * 5000 =
    // 75535 bytes, so a start of 65536 bytes leaves 9999 to be counted.
    QCOMPARE(failed.body.size() + failed.bodyBytesLeftOut, body.size());
    QVERIFY2(failed.body.size() <= 64 * 1024, qPrintable(QString::number(failed.body.size())));
    const QString whole = QString::fromUtf8(body);
    const std::optional<QString> text = failed.bodyText();
    // This guards the dereferences below and is a check of its own: a character broken by the cut
    // must not make the whole text count as invalid.
    QVERIFY(text);
    // The text must be an exact prefix of the whole. A broken character at the end has to be
    // dropped, since a replacement character in its place would not match.
    QVERIFY(whole.startsWith(*text));
    // At least what "Show Details" shows of it.
    QVERIFY2(text->size() >= std::min(whole.size(), TextExcerpt::characterLimit),
             qPrintable(QString::number(text->size())));
    // The expected excerpt is made from the full body, the actual one from the kept start and the
    // count, and the two must not differ.
    QCOMPARE(failed.bodyDetails(), TextExcerpt::of(whole));
}

// A failure's page is shown as the server wrote it: in the charset its Content-Type names, and
// with a replacement character for each byte that is not text there, never dropped whole.
void tst_ConsoleServiceClient::failureDetailsKeepWhatTheServerSent_data()
{
    QTest::addColumn<Reply>("scripted");
    QTest::addColumn<std::optional<QString>>("text"); // bodyText(): valid text only
    QTest::addColumn<QString>("details");

    const auto none = std::optional<QString>();
    const QString latin1Page = QStringLiteral("<html><body>Passerelle erron\u00e9e</body></html>");
    // The literal is split after \xe9 because a hex escape takes in every hex digit that follows
    // it: the next letter, e, would become part of the number. The UTF-8 row below is split before
    // "chec" for the same reason.
    QTest::newRow("502 page in ISO-8859-1") << Reply::text(502,
                                                           "<html><body>Passerelle erron\xe9"
                                                           "e</body></html>",
                                                           "text/html; charset=ISO-8859-1")
                                            << std::optional<QString>(latin1Page) << latin1Page;
    // The parameter must be recognised with a capital letter, with quotes around its value and
    // with no blank after the semicolon.
    QTest::newRow("charset quoted, its name in another case")
        << Reply::text(502,
                       "<html><body>Passerelle erron\xe9"
                       "e</body></html>",
                       "text/html;Charset=\"iso-8859-1\"")
        << std::optional<QString>(latin1Page) << latin1Page;
    QTest::newRow("UTF-8 named") << Reply::text(500,
                                                "<p>\xc3\xa9"
                                                "chec</p>",
                                                "text/html; charset=utf-8")
                                 << std::optional<QString>(QStringLiteral("<p>\u00e9"
                                                                          "chec</p>"))
                                 << QStringLiteral("<p>\u00e9"
                                                   "chec</p>");
    // Here the two readings part. E9 opens a three-byte character in UTF-8, but a blank follows
    // it, so the body is not valid text and bodyText() gives nothing. The details keep the page,
    // with U+FFFD for that one byte.
    QTest::newRow("one byte that is not UTF-8, no charset named")
        << Reply::text(500, "<html>caf\xe9 closed</html>", "text/html") << none
        << QStringLiteral("<html>caf\ufffd closed</html>");
    // An unknown charset name is no reason to give up on the page: the bytes E2 80 94 are read as
    // UTF-8 and give the dash U+2014.
    QTest::newRow("a charset this system does not know reads as UTF-8")
        << Reply::text(503, "<p>busy \xe2\x80\x94 retry</p>", "text/html; charset=x-unheard-of")
        << std::optional<QString>(QStringLiteral("<p>busy \u2014 retry</p>"))
        << QStringLiteral("<p>busy \u2014 retry</p>");
}

void tst_ConsoleServiceClient::failureDetailsKeepWhatTheServerSent()
{
    QFETCH(Reply, scripted);
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, details);
    m_service->route("GET", QStringLiteral("/api/x"), scripted);
    const ConsoleServiceClient client(m_transport, QUrl(m_service->baseUrl()));
    ServiceRequest request;
    request.path = QStringLiteral("/api/x");
    const ServiceReply failed = await(client.send(request));

    QCOMPARE(failed.statusCode, scripted.status);
    QCOMPARE(failed.bodyText(), text);
    QCOMPARE(failed.bodyDetails(), details);
    // A page is no sentence for a banner: the status's phrase, the page behind it.
    const ServiceFailureText words = failed.failureText();
    QCOMPARE(words.source, ServiceFailureText::Source::reasonPhrase);
    QCOMPARE(words.details, details);
}

// Of a failure whose body did not come whole, the start that came is no message, even where it
// would read as one: the status speaks, and the details say why the rest is missing, before the
// start that came and its count.
void tst_ConsoleServiceClient::aBodyThatDidNotComeWholeLeavesTheStatusToSpeak_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<qint64>("leftOut");
    QTest::addColumn<QString>("details");

    const QString overCap =
        QStringLiteral("The page is larger than 32 MB; the rest of it was not read.");
    // Nothing is counted as left out here, yet the body is still treated as cut: the reason in
    // bodyIncomplete decides that, not the count.
    QTest::newRow("a sentence cut off") << QByteArray("Upstream failed") << qint64(0)
                                        << overCap + QStringLiteral("\n\nUpstream failed");
    // The JSON breaks off inside a string, so it does not parse and no error message can be taken
    // from it. It appears in the details as the plain text that came.
    QTest::newRow("the service's error, cut off")
        << QByteArray("{\"error\": \"strike must be") << qint64(0)
        << overCap + QStringLiteral("\n\n{\"error\": \"strike must be");
    // The excerpt of an empty text with 100 bytes left out yields the words for the count, so the
    // row does not repeat their wording.
    QTest::newRow("a page's start and a count")
        << QByteArray("<html>") << qint64(100)
        << overCap + QStringLiteral("\n\n<html>") + TextExcerpt::of(QString(), 100);
    // With no start to show, the sentence stands alone, without the blank line that otherwise
    // separates the two.
    QTest::newRow("nothing of it kept") << QByteArray() << qint64(0) << overCap;
}

void tst_ConsoleServiceClient::aBodyThatDidNotComeWholeLeavesTheStatusToSpeak()
{
    QFETCH(QByteArray, start);
    QFETCH(qint64, leftOut);
    QFETCH(QString, details);
    ServiceReply reply;
    reply.statusCode = 500;
    reply.body = start;
    reply.bodyBytesLeftOut = leftOut;
    // This sentence must stay the same as overCap in the _data function, because the details are
    // expected to open with it word for word.
    reply.bodyIncomplete = QStringLiteral("The page is larger than 32 MB; the rest of it was not "
                                          "read.");
    const ServiceFailureText words = reply.failureText();
    QCOMPARE(words.source, ServiceFailureText::Source::reasonPhrase);
    QCOMPARE(words.message, QStringLiteral("Internal Server Error"));
    QCOMPARE(words.details, details);
    QCOMPARE(reply.bodyDetails(), details);
}

// A service that turns a request away for a while and says for how long: the message says when
// to try again, in seconds, minutes or hours, whether the service gave seconds or a date.
void tst_ConsoleServiceClient::aBusyServiceSaysWhenToTryAgain_data()
{
    QTest::addColumn<Reply>("scripted");
    QTest::addColumn<QString>("message");

    // The reply is taken by value, so each row gets its own copy with the header added, and the
    // shared one stays without it for the row where nothing is said.
    const auto withRetryAfter = [](Reply reply, const QByteArray& value) {
        reply.headers.append({QByteArrayLiteral("Retry-After"), value});
        return reply;
    };
    const Reply limited =
        Reply::json(429, QJsonObject{{QStringLiteral("error"), QStringLiteral("Rate limit exceeded")}});
    // The dates are fixed when the table is built, before the rows run. Slightly less than 90
    // minutes is left when the reply is read, so the wait has to be rounded for the message to say
    // 90.
    const QByteArray inNinetyMinutes =
        QDateTime::currentDateTimeUtc().addSecs(90 * 60).toString(Qt::RFC2822Date).toLatin1();
    const QByteArray anHourAgo =
        QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::RFC2822Date).toLatin1();

    // 120 seconds make 2 minutes. The service's error has no full stop, so one is put in before
    // the second sentence.
    QTest::newRow("the service's error, seconds") << withRetryAfter(limited, "120")
                                                  << QStringLiteral("Rate limit exceeded. Try again in 2 minutes.");
    // With an empty body the status's own phrase takes the place of the service's message.
    QTest::newRow("no body, seconds") << withRetryAfter(Reply::text(429, QByteArray()), "30")
                                      << QStringLiteral("Too Many Requests. Try again in 30 seconds.");
    // The sentence already ends with a full stop and gets no second one, and a wait of 1 takes the
    // singular.
    QTest::newRow("a sentence that ends, one second")
        << withRetryAfter(Reply::text(503, "Down for maintenance."), "1")
        << QStringLiteral("Down for maintenance. Try again in 1 second.");
    QTest::newRow("a date") << withRetryAfter(limited, inNinetyMinutes)
                            << QStringLiteral("Rate limit exceeded. Try again in 90 minutes.");
    // 10800 / 3600 gives 3 hours, while the 90 minutes above stay in minutes.
    QTest::newRow("hours") << withRetryAfter(limited, "10800")
                           << QStringLiteral("Rate limit exceeded. Try again in 3 hours.");
    // No wait is left, so the message stays as the service sent it, without an added full stop.
    // The same holds for a value that is neither a number nor a date.
    QTest::newRow("a date already past") << withRetryAfter(limited, anHourAgo)
                                         << QStringLiteral("Rate limit exceeded");
    QTest::newRow("words the header cannot hold")
        << withRetryAfter(limited, "soon") << QStringLiteral("Rate limit exceeded");
    QTest::newRow("not said") << limited << QStringLiteral("Rate limit exceeded");
    // The header alone is not enough: the same 120 that counts with status 429 is ignored with a
    // 500.
    QTest::newRow("a status that asks no wait")
        << withRetryAfter(Reply::text(500, QByteArray()), "120")
        << QStringLiteral("Internal Server Error");
}

void tst_ConsoleServiceClient::aBusyServiceSaysWhenToTryAgain()
{
    QFETCH(Reply, scripted);
    QFETCH(QString, message);
    m_service->route("GET", QStringLiteral("/api/x"), scripted);
    const ConsoleServiceClient client(m_transport, QUrl(m_service->baseUrl()));
    ServiceRequest request;
    request.path = QStringLiteral("/api/x");
    const ServiceReply failed = await(client.send(request));

    QCOMPARE(failed.statusCode, scripted.status);
    QCOMPARE(failed.failureText().message, message);
}

// The test runs on a QCoreApplication: the network calls need an event loop, but no window system.
QTEST_GUILESS_MAIN(tst_ConsoleServiceClient)
#include "tst_ConsoleServiceClient.moc"
