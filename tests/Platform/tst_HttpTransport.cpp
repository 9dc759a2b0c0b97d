#include "Platform/DescriptorRoom.h"
#include "Platform/HttpTransport.h"
#include "support/AddressSpaceLimit.h"
#include "support/EndlessReplyServer.h"
#include "support/EventLoopTurns.h"
#include "support/FakeResearchService.h"
#include "support/ForkedReplyServer.h"
#include "support/HtmlErrorPage.h"
#include "support/LoopbackProxy.h"
#include "support/ProcessMemory.h"
#include "support/ProxyVariables.h"
#include "support/DescriptorsUsedUp.h"
#include "support/RawReplyServer.h"
#include "support/TestCoroutines.h"

#include <QDir>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

HttpRequest get(const QString& url)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.timeout = std::chrono::seconds(10);
    return request;
}

FakeResearchService::Reply redirectTo(const QString& location)
{
    FakeResearchService::Reply reply;
    reply.status = 302;
    reply.headers.append({QByteArrayLiteral("Location"), location.toUtf8()});
    return reply;
}

const QString tooLargeText = QStringLiteral(
    "The server's reply is larger than 32 MB, more than the console accepts; the request was "
    "stopped.");
const QString compressedText = QStringLiteral(
    "The server sent its reply compressed, which the console does not accept; the request was "
    "stopped.");
constexpr qint64 defaultCap = 32LL * 1024 * 1024;
const QString timedOutText = QStringLiteral("The request timed out.");
const QString headTooLargeText = QStringLiteral(
    "The server's reply headers are larger than the console accepts; the request was stopped.");
const QString headTooSlowText =
    QStringLiteral("The server did not finish its reply headers in time; the request was stopped.");
const QString notHttpText =
    QStringLiteral("The server's reply is not valid HTTP; the request was stopped.");
const QString connectionLostText = QStringLiteral("The network connection was lost.");

// The window's thread is busy now and then (painting a surface, laying out a table) while a reply
// streams in: it sleeps for most of every 25 ms, as long as it lives.
class BusyWindowThread
{
public:
    BusyWindowThread()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] { QThread::msleep(20); });
        m_timer.start(25);
    }

private:
    QTimer m_timer;
};

// A 200 whose body's length is announced.
QByteArray okWithLength(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

QByteArray chunkedBody(const QByteArray& body)
{
    QByteArray chunks;
    for (qsizetype at = 0; at < body.size(); at += 8000)
        chunks += QByteArray::number(std::min<qsizetype>(8000, body.size() - at), 16) + "\r\n" +
                  body.mid(at, 8000) + "\r\n";
    return chunks + "0\r\n\r\n";
}

// Answers every request with a head and one byte of a body that runs until the connection ends,
// and ends the connections, in order, only once `count` of them have had that byte: that many
// replies are under way at once.
class HeldOneByteReplies : public QObject
{
public:
    explicit HeldOneByteReplies(int count) : m_count(count)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/api/x").arg(m_server.serverPort());
    }

private:
    void answer(QTcpSocket* socket)
    {
        socket->readAll();
        if (socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        socket->write("HTTP/1.1 200 OK\r\n\r\nx");
        m_held.append(socket);
        if (m_held.size() == m_count)
            for (QTcpSocket* held : std::as_const(m_held))
                held->disconnectFromHost();
    }

    QTcpServer m_server{this};
    int m_count;
    QList<QTcpSocket*> m_held;
};

QCoro::Task<std::vector<HttpResponse>> allOf(std::vector<QCoro::Task<HttpResponse>> sending)
{
    std::vector<HttpResponse> responses;
    for (QCoro::Task<HttpResponse>& task : sending)
        responses.push_back(co_await std::move(task));
    co_return responses;
}

} // namespace

Q_DECLARE_METATYPE(EndlessReplyServer::Framing)
Q_DECLARE_METATYPE(RawReplyServer::Delivery)
Q_DECLARE_METATYPE(TestCertificates::Kind)

class tst_HttpTransport : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void statusHeadersAndBodyComeBack();
    void requestArrivesAsSent();
    void errorStatusIsAValue_data();
    void errorStatusIsAValue();
    void failuresWithoutAnAnswerAreValues_data();
    void failuresWithoutAnAnswerAreValues();
    void answerCutShortIsAFailure_data();
    void answerCutShortIsAFailure();
    void crossOriginRedirectIsNotFollowed();
    void sameOriginRedirectIsFollowed();
    void redirectLoopSaysItIsALoop();
    void repliesAreNeverCached();
    void boundedReplies_data();
    void boundedReplies();
    void endlessRepliesAreRefusedInBoundedMemory_data();
    void endlessRepliesAreRefusedInBoundedMemory();
    void waitingRequestsEndWhenTheTransportGoesAway();
    void wholeRepliesInEveryFraming_data();
    void wholeRepliesInEveryFraming();
    void brokenRepliesAreFailures_data();
    void brokenRepliesAreFailures();
    void boundedHeads_data();
    void boundedHeads();
    void stalledHeadHoldsBackNoOtherRequest_data();
    void stalledHeadHoldsBackNoOtherRequest();
    void deadlineClosesTheConnection_data();
    void deadlineClosesTheConnection();
    void aFailureStatusLeadsItsUnfinishedHead_data();
    void aFailureStatusLeadsItsUnfinishedHead();
    void windowKeepsTurningWhileAReplyStreams_data();
    void windowKeepsTurningWhileAReplyStreams();
    void refusedCertificatesSayWhy_data();
    void refusedCertificatesSayWhy();
    void failureBodiesKeepTheirStart_data();
    void failureBodiesKeepTheirStart();
    void roomGrowsWithWhatArrives_data();
    void roomGrowsWithWhatArrives();
    void manyRepliesAtOnceUnderAnAddressSpaceLimit();
    void noRoomForABodyFailsThatRequestAlone();
    void anEndThatCannotBeToldIsNoWholeBody_data();
    void anEndThatCannotBeToldIsNoWholeBody();
    void failureStatusStandsWhateverItsBodyDoes_data();
    void failureStatusStandsWhateverItsBodyDoes();
    void largeBodiesEndWhateverTheWorkersCanDo_data();
    void largeBodiesEndWhateverTheWorkersCanDo();
    void runningOutOfDescriptorsSaysSo_data();
    void runningOutOfDescriptorsSaysSo();
    void manyRequestsNearTheDescriptorLimitEndInWords();
    void launchRaisesTheSoftDescriptorLimit();
    void manyLargeRepliesUnderAnAddressSpaceLimitAllEnd();
    void aLookupThatCannotStartSaysSo_data();
    void aLookupThatCannotStartSaysSo();

private:
    std::unique_ptr<FakeResearchService> m_service;
    std::unique_ptr<HttpTransport> m_http;
};

void tst_HttpTransport::init()
{
    m_service = std::make_unique<FakeResearchService>();
    QVERIFY(m_service->start());
    m_http = std::make_unique<HttpTransport>();
}

void tst_HttpTransport::statusHeadersAndBodyComeBack()
{
    FakeResearchService::Reply reply =
        FakeResearchService::Reply::text(201, "created it", "text/plain");
    reply.headers.append({QByteArrayLiteral("X-Research-Run"), QByteArrayLiteral("run-42")});
    m_service->route("GET", QStringLiteral("/api/thing"), reply);

    const HttpResponse response =
        await(m_http->send(get(m_service->baseUrl() + QStringLiteral("/api/thing?x=1"))));
    QVERIFY2(response.hasHttpStatus(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.statusCode, 201);
    QVERIFY(response.isSuccess());
    QCOMPARE(response.body, QByteArray("created it"));
    QCOMPARE(response.header("x-research-run"), QByteArray("run-42"));
    QCOMPARE(response.header("Content-Type"), QByteArray("text/plain"));
    QCOMPARE(response.header("X-Absent"), QByteArray());
}

void tst_HttpTransport::requestArrivesAsSent()
{
    m_service->route("POST", QStringLiteral("/api/echo"), FakeResearchService::Reply::json({}));
    HttpRequest request = get(m_service->baseUrl() + QStringLiteral("/api/echo?symbol=SPY"));
    request.method = "POST";
    request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("X-Modeler-Session"), QByteArrayLiteral("mac_0123")}};
    request.body = QByteArrayLiteral("{\"spot\":512.25}");

    const HttpResponse response = await(m_http->send(request));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(m_service->requests().size(), 1);
    const FakeResearchService::Request& received = m_service->requests().first();
    QCOMPARE(received.method, QByteArray("POST"));
    QCOMPARE(received.path, QStringLiteral("/api/echo"));
    QCOMPARE(received.query.queryItemValue(QStringLiteral("symbol")), QStringLiteral("SPY"));
    QCOMPARE(received.header("Accept"), QByteArray("application/json"));
    QCOMPARE(received.header("X-Modeler-Session"), QByteArray("mac_0123"));
    QCOMPARE(received.body, QByteArray("{\"spot\":512.25}"));
}

void tst_HttpTransport::errorStatusIsAValue_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("server error with HTML") << 500 << QByteArray("<html><body>Oops</body></html>");
    QTest::newRow("unauthorized JSON") << 401 << QByteArray("{\"error\":\"Sign in again.\"}");
    QTest::newRow("not found") << 404 << QByteArray("{\"error\":\"No route\"}");
    QTest::newRow("conflict") << 409 << QByteArray("{}");
    QTest::newRow("bad request") << 400 << QByteArray("{\"error\":\"strike must be positive\"}");
    QTest::newRow("service unavailable, empty body") << 503 << QByteArray();
    QTest::newRow("unusual server status") << 599 << QByteArray("busy");
}

void tst_HttpTransport::errorStatusIsAValue()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_service->route("GET", QStringLiteral("/api/fails"),
                     FakeResearchService::Reply::text(status, body));

    const HttpResponse response =
        await(m_http->send(get(m_service->baseUrl() + QStringLiteral("/api/fails"))));
    QVERIFY2(response.hasHttpStatus(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.statusCode, status);
    QVERIFY(!response.isSuccess());
    QCOMPARE(response.body, body);
}

void tst_HttpTransport::failuresWithoutAnAnswerAreValues_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("expected");

    QTest::newRow("connection refused")
        << QStringLiteral("refused") << QStringLiteral("Could not connect to the server.");
    QTest::newRow("answer later than the time-out")
        << QStringLiteral("slow") << QStringLiteral("The request timed out.");
    QTest::newRow("connection dropped")
        << QStringLiteral("dropped") << QStringLiteral("The network connection was lost.");
}

void tst_HttpTransport::failuresWithoutAnAnswerAreValues()
{
    QFETCH(QString, situation);
    QFETCH(QString, expected);

    HttpRequest request = get(m_service->baseUrl() + QStringLiteral("/api/slow"));
    if (situation == QLatin1String("refused")) {
        // A port that was just in use and is closed now.
        FakeResearchService closed;
        QVERIFY(closed.start());
        request.url = QUrl(closed.baseUrl() + QStringLiteral("/api/slow"));
    }
    FakeResearchService::Reply reply = FakeResearchService::Reply::json({});
    if (situation == QLatin1String("slow")) {
        reply.delay = std::chrono::seconds(5);
        request.timeout = std::chrono::milliseconds(200);
    }
    reply.dropConnection = situation == QLatin1String("dropped");
    m_service->route("GET", QStringLiteral("/api/slow"), reply);

    const HttpResponse response = await(m_http->send(request));
    QVERIFY2(!response.hasHttpStatus(),
             qPrintable(QStringLiteral("got HTTP %1").arg(response.statusCode)));
    QCOMPARE(response.statusCode, 0);
    QCOMPARE(response.transportError, std::optional<QString>(expected));
}

// The fake service always sends whole answers, so a raw server announces a body and sends only
// its start: the connection closes, or stalls past the time-out.
void tst_HttpTransport::answerCutShortIsAFailure_data()
{
    QTest::addColumn<bool>("closeEarly");
    QTest::addColumn<QString>("expected");

    QTest::newRow("connection closed in the body")
        << true << QStringLiteral("The network connection was lost.");
    QTest::newRow("body stalls past the time-out")
        << false << QStringLiteral("The request timed out.");
}

void tst_HttpTransport::answerCutShortIsAFailure()
{
    QFETCH(bool, closeEarly);
    QFETCH(QString, expected);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, &server, [&server, closeEarly] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, closeEarly] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          "100\r\n\r\n{\"authenticated\": tr");
            socket->flush();
            if (closeEarly)
                socket->disconnectFromHost();
        });
    });

    HttpRequest request =
        get(QStringLiteral("http://127.0.0.1:%1/api/auth/session").arg(server.serverPort()));
    request.timeout = std::chrono::milliseconds(300);
    const HttpResponse response = await(m_http->send(request));
    QVERIFY2(!response.isSuccess(),
             qPrintable(QStringLiteral("a cut answer read as HTTP %1 with body \"%2\"")
                            .arg(response.statusCode)
                            .arg(QString::fromUtf8(response.body))));
    QCOMPARE(response.transportError, std::optional<QString>(expected));
}

void tst_HttpTransport::crossOriginRedirectIsNotFollowed()
{
    FakeResearchService elsewhere;
    QVERIFY(elsewhere.start());
    elsewhere.route("GET", QStringLiteral("/landing"), FakeResearchService::Reply::json({}));
    m_service->route("GET", QStringLiteral("/api/moved"),
                     redirectTo(elsewhere.baseUrl() + QStringLiteral("/landing")));

    HttpRequest request = get(m_service->baseUrl() + QStringLiteral("/api/moved"));
    request.headers = {
        {QByteArrayLiteral("X-Yarvo-Auth-Session"), QByteArrayLiteral("token-secret")}};
    const HttpResponse response = await(m_http->send(request));

    QCOMPARE(m_service->requestCount(QStringLiteral("/api/moved")), 1);
    QVERIFY2(elsewhere.requests().isEmpty(),
             "the other origin must never see the request or its headers");
    QVERIFY2(!response.isSuccess(), "a refused redirect is not a success");
    QCOMPARE(response.transportError,
             std::optional<QString>(QStringLiteral(
                 "The server redirected the request to another origin, which is not followed.")));
}

void tst_HttpTransport::sameOriginRedirectIsFollowed()
{
    m_service->route("GET", QStringLiteral("/api/old"), redirectTo(QStringLiteral("/api/new")));
    m_service->route("GET", QStringLiteral("/api/new"),
                     FakeResearchService::Reply::text(200, "arrived"));

    HttpRequest request = get(m_service->baseUrl() + QStringLiteral("/api/old"));
    request.headers = {{QByteArrayLiteral("X-Modeler-Session"), QByteArrayLiteral("mac_0123")}};
    const HttpResponse response = await(m_http->send(request));

    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body, QByteArray("arrived"));
    QCOMPARE(m_service->requestCount(QStringLiteral("/api/new")), 1);
    QCOMPARE(m_service->requests(QStringLiteral("/api/new")).first().header("X-Modeler-Session"),
             QByteArray("mac_0123"));
}

void tst_HttpTransport::redirectLoopSaysItIsALoop()
{
    m_service->route("GET", QStringLiteral("/api/circle"),
                     redirectTo(QStringLiteral("/api/circle")));

    const HttpResponse response =
        await(m_http->send(get(m_service->baseUrl() + QStringLiteral("/api/circle"))));
    QVERIFY(!response.isSuccess());
    QCOMPARE(response.transportError, std::optional<QString>(QStringLiteral(
                                          "The server redirected the request in a loop; it "
                                          "was stopped after too many redirects.")));
}

void tst_HttpTransport::repliesAreNeverCached()
{
    FakeResearchService::Reply cacheable = FakeResearchService::Reply::text(200, "fresh");
    cacheable.headers.append(
        {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("public, max-age=3600")});
    cacheable.headers.append(
        {QByteArrayLiteral("Last-Modified"), QByteArrayLiteral("Fri, 14 Mar 2025 09:26:53 GMT")});
    m_service->route("GET", QStringLiteral("/api/session"), cacheable);

    const QString url = m_service->baseUrl() + QStringLiteral("/api/session");
    QCOMPARE(await(m_http->send(get(url))).body, QByteArray("fresh"));
    QCOMPARE(await(m_http->send(get(url))).body, QByteArray("fresh"));
    QCOMPARE(m_service->requestCount(QStringLiteral("/api/session")), 2);
    QVERIFY(!m_service->requests().last().hasHeader("If-Modified-Since"));
}

void tst_HttpTransport::boundedReplies_data()
{
    QTest::addColumn<FakeResearchService::Reply>("reply");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<int>("timeoutMilliseconds");
    QTest::addColumn<QString>("expected"); // empty: read whole

    // Rows that the cap must end have a time-out far longer than any machine needs for 32 MB on
    // loopback, so only the cap can end them.
    const int patient = 60000;
    const QByteArray overDefaultCap(defaultCap + 1, 'x');
    FakeResearchService::Reply announced = FakeResearchService::Reply::text(200, overDefaultCap);
    QTest::newRow("announced length over 32 MB")
        << announced << defaultCap << patient << tooLargeText;
    FakeResearchService::Reply unannounced = announced;
    unannounced.announceLength = false;
    QTest::newRow("body over 32 MB, length not announced")
        << unannounced << defaultCap << patient << tooLargeText;

    FakeResearchService::Reply atCap =
        FakeResearchService::Reply::text(200, QByteArray(1024 * 1024, 'y'));
    atCap.announceLength = false;
    QTest::newRow("body exactly at a cap is read whole")
        << atCap << 1024LL * 1024 << patient << QString();
    FakeResearchService::Reply overCap = atCap;
    overCap.body += 'y';
    QTest::newRow("one byte over a cap, length not announced")
        << overCap << 1024LL * 1024 << patient
        << QStringLiteral("The server's reply is larger than 1 MB, more than the console "
                          "accepts; the request was stopped.");

    FakeResearchService::Reply compressed = FakeResearchService::Reply::text(200, "{}");
    compressed.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
    QTest::newRow("compressed although not asked for")
        << compressed << defaultCap << patient << compressedText;

    // The transfer time-out restarts with every byte; only the deadline ends this one.
    FakeResearchService::Reply endless = FakeResearchService::Reply::text(200, "{");
    endless.trickleInterval = std::chrono::milliseconds(20);
    QTest::newRow("reply that trickles forever, never idle")
        << endless << defaultCap << 600 << QStringLiteral("The request timed out.");
}

void tst_HttpTransport::boundedReplies()
{
    QFETCH(FakeResearchService::Reply, reply);
    QFETCH(qint64, cap);
    QFETCH(int, timeoutMilliseconds);
    QFETCH(QString, expected);

    m_service->route("GET", QStringLiteral("/api/large"), reply);
    HttpRequest request = get(m_service->baseUrl() + QStringLiteral("/api/large"));
    request.timeout = std::chrono::milliseconds(timeoutMilliseconds);
    request.maximumBodyBytes = cap;
    const HttpResponse response = await(m_http->send(request));
    if (expected.isEmpty()) {
        QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
        QCOMPARE(response.body.size(), reply.body.size());
        return;
    }
    QVERIFY2(!response.isSuccess(), "a bounded reply must not pass for an answer");
    QCOMPARE(response.transportError, std::optional<QString>(expected));
    QVERIFY(response.body.isEmpty());
}

void tst_HttpTransport::endlessRepliesAreRefusedInBoundedMemory_data()
{
    QTest::addColumn<EndlessReplyServer::Framing>("framing");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("postsABody");

    using Framing = EndlessReplyServer::Framing;
    QTest::newRow("announced length") << Framing::announcedLength << tooLargeText << false;
    QTest::newRow("chunked") << Framing::chunked << tooLargeText << false;
    QTest::newRow("until the connection closes") << Framing::untilClose << tooLargeText << false;
    QTest::newRow("gzip of 1 GiB, announced whole")
        << Framing::gzipWhole << compressedText << false;
    QTest::newRow("gzip without end, chunked") << Framing::gzipEndless << compressedText << false;
    // The laboratories post their requests: Qt starts a request with a body one turn of the
    // event loop later than one without.
    QTest::newRow("chunked, to a request with a body") << Framing::chunked << tooLargeText << true;
    QTest::newRow("until the connection closes, to a request with a body")
        << Framing::untilClose << tooLargeText << true;
}

// A server that sends without end, as fast as loopback carries it, while the window's thread is
// busy: the request ends with the cap's error, and the process never holds much more than the
// cap meanwhile, whoever is faster.
void tst_HttpTransport::endlessRepliesAreRefusedInBoundedMemory()
{
    QFETCH(EndlessReplyServer::Framing, framing);
    QFETCH(QString, expected);
    QFETCH(bool, postsABody);

    EndlessReplyServer server(framing);
    QVERIFY(server.start());
    HttpRequest request = get(server.baseUrl() + QStringLiteral("/api/modeler/generate"));
    request.timeout = std::chrono::minutes(2); // only the cap may end it
    if (postsABody) {
        request.method = "POST";
        request.body = QByteArrayLiteral("{\"symbol\": \"SPY\"}");
    }
    if (!ProcessMemory::resetPeak())
        QSKIP("the kernel does not let this process reset its peak memory");
    const qint64 residentBefore = ProcessMemory::residentBytes();

    HttpResponse response;
    {
        const BusyWindowThread busy;
        response = await(m_http->send(request));
    }
    const qint64 peakGrowth = ProcessMemory::peakResidentBytes() - residentBefore;

    QVERIFY2(!response.isSuccess(), "an endless reply must not pass for an answer");
    QCOMPARE(response.transportError, std::optional<QString>(expected));
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory in quarantine, so the peak says nothing here.
    Q_UNUSED(peakGrowth);
    return;
#endif
    QVERIFY2(peakGrowth <= 2 * defaultCap,
             qPrintable(QStringLiteral("the process grew by %1 MB at its peak, with %2 MB sent")
                            .arg(peakGrowth / (1024 * 1024))
                            .arg(server.bytesSent() / (1024 * 1024))));
}

void tst_HttpTransport::waitingRequestsEndWhenTheTransportGoesAway()
{
    FakeResearchService::Reply slow = FakeResearchService::Reply::json({});
    slow.delay = std::chrono::seconds(5);
    m_service->route("GET", QStringLiteral("/api/slow"), slow);

    QCoro::Task<HttpResponse> waiting =
        m_http->send(get(m_service->baseUrl() + QStringLiteral("/api/slow")));
    QTRY_COMPARE(m_service->requestCount(QStringLiteral("/api/slow")), 1);
    m_http.reset();
    QVERIFY2(waiting.isReady(), "the request still waits on a transport that is gone");
    const HttpResponse response = await(std::move(waiting));
    QCOMPARE(response.transportError, std::optional<QString>(HttpTransport::closedFailure));
}

// Replies as servers really frame them, read by their framing and not by the connection's end:
// every row but the ones that end by closing keeps its connection open after the reply. A body
// that runs until the connection's end is whole only when the connection ends in order.
void tst_HttpTransport::wholeRepliesInEveryFraming_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<RawReplyServer::Delivery>("delivery");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    using Delivery = RawReplyServer::Delivery;
    QTest::newRow("announced length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
        << Delivery::plainKeptOpen << 200 << QByteArray("hello");
    QTest::newRow("chunked, several chunks")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
        << Delivery::plainKeptOpen << 200 << QByteArray("hello world");
    QTest::newRow("chunked with extensions, upper-case sizes and trailer fields")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n"
                      "4;name=value\r\nwiki\r\nA\r\npedia, the\r\n0\r\nX-Trailer: yes\r\n\r\n")
        << Delivery::plainKeptOpen << 200 << QByteArray("wikipedia, the");
    QTest::newRow("body until the connection closes")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nto the end")
        << Delivery::plainClosed << 200 << QByteArray("to the end");
    QTest::newRow("HTTP/1.0, body until the connection closes")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\nold") << Delivery::plainClosed << 200
        << QByteArray("old");
    QTest::newRow("bare line feeds") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok")
                                     << Delivery::plainKeptOpen << 200 << QByteArray("ok");
    QTest::newRow("interim 100 Continue before the answer")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\n"
                      "Content-Length: 2\r\n\r\nok")
        << Delivery::plainKeptOpen << 201 << QByteArray("ok");
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n")
                                << Delivery::plainKeptOpen << 204 << QByteArray();
    QTest::newRow("an error status keeps its body")
        << QByteArray("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 4\r\n\r\ndown")
        << Delivery::plainKeptOpen << 502 << QByteArray("down");
    // The body was whole before the reset: how the connection ends after it plays no part.
    QTest::newRow("announced length, then a reset")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << Delivery::plainReset
        << 200 << QByteArray("hello");
    QTest::newRow("over TLS, announced length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << Delivery::tlsKeptOpen
        << 200 << QByteArray("hello");
    QTest::newRow("over TLS, body until close_notify")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\n\r\nsymbol,pnl\nSPY,1.5\n")
        << Delivery::tlsClosed << 200 << QByteArray("symbol,pnl\nSPY,1.5\n");
    QTest::newRow("over TLS, announced length, then a close without close_notify")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
        << Delivery::tlsClosedWithoutNotify << 200 << QByteArray("hello");
    QByteArray atCap = QByteArray("x").repeated(defaultCap);
    QByteArray chunks;
    for (qsizetype at = 0; at < atCap.size(); at += 8000)
        chunks += QByteArray::number(std::min<qsizetype>(8000, atCap.size() - at), 16) + "\r\n" +
                  atCap.mid(at, 8000) + "\r\n";
    QTest::newRow("chunked body of 32 MB, exactly at the cap")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks +
                      "0\r\n\r\n")
        << Delivery::plainKeptOpen << 200 << atCap;
}

void tst_HttpTransport::wholeRepliesInEveryFraming()
{
    QFETCH(QByteArray, reply);
    QFETCH(RawReplyServer::Delivery, delivery);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    RawReplyServer server(reply, delivery);
    QVERIFY(server.start());
    HttpRequest request = get(server.url(QStringLiteral("/api/x")));
    request.timeout = std::chrono::seconds(60); // the 32 MB row on a busy machine
    const HttpResponse response = await(m_http->send(request));
    QVERIFY2(response.hasHttpStatus(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.statusCode, status);
    QCOMPARE(response.body.size(), body.size());
    QVERIFY(response.body == body);
}

void tst_HttpTransport::brokenRepliesAreFailures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<RawReplyServer::Delivery>("delivery");
    QTest::addColumn<QString>("expected");

    using Delivery = RawReplyServer::Delivery;
    QTest::newRow("not HTTP at all")
        << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n") << Delivery::plainKeptOpen << notHttpText;
    QTest::newRow("status line without a code")
        << QByteArray("HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\nok") << Delivery::plainKeptOpen
        << notHttpText;
    QTest::newRow("header line without a colon")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length 2\r\n\r\nok") << Delivery::plainKeptOpen
        << notHttpText;
    QTest::newRow("chunk size that is no number")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nok\r\n")
        << Delivery::plainKeptOpen << notHttpText;
    QTest::newRow("two lengths that disagree")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok!")
        << Delivery::plainKeptOpen << notHttpText;
    QTest::newRow("chunked body cut short by a close")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nhalf")
        << Delivery::plainClosed << connectionLostText;
    QTest::newRow("head cut short by a close") << QByteArray("HTTP/1.1 200 OK\r\nContent-Ty")
                                               << Delivery::plainClosed << connectionLostText;
    QTest::newRow("compressed by its transfer coding")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n")
        << Delivery::plainKeptOpen << compressedText;
    // A bare CR ends a field for some readers and not for others; a NUL ends it for C strings.
    QTest::newRow("bare CR inside a header value")
        << QByteArray("HTTP/1.1 200 OK\r\nX-Run: a\rSet-Cookie: b\r\nContent-Length: 2\r\n\r\nok")
        << Delivery::plainKeptOpen << notHttpText;
    QTest::newRow("bare CR at the end of a header value")
        << QByteArray("HTTP/1.1 200 OK\r\nX-Run: a\r\r\nContent-Length: 2\r\n\r\nok")
        << Delivery::plainKeptOpen << notHttpText;
    QTest::newRow("NUL inside a header value") << QByteArray("HTTP/1.1 200 OK\r\nX-Run: a") + '\0' +
                                                      QByteArray("b\r\nContent-Length: 2\r\n\r\nok")
                                               << Delivery::plainKeptOpen << notHttpText;
    QTest::newRow("bare CR in a folded header line")
        << QByteArray("HTTP/1.1 200 OK\r\nX-Run: a\r\n b\rc\r\nContent-Length: 2\r\n\r\nok")
        << Delivery::plainKeptOpen << notHttpText;
    // Without a length, only the connection's end ends the body: a reset cuts it anywhere.
    QTest::newRow("body until the connection ends, cut by a reset")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\nhel") << Delivery::plainReset << connectionLostText;
    QTest::newRow("announced length cut by a reset")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel") << Delivery::plainReset
        << connectionLostText;
    // Anyone between the console and the server can close the TCP connection; only the server
    // can send close_notify.
    QTest::newRow("over TLS, body until the connection ends, closed without close_notify")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\nsymbol,pnl\nSP") << Delivery::tlsClosedWithoutNotify
        << connectionLostText;
}

void tst_HttpTransport::brokenRepliesAreFailures()
{
    QFETCH(QByteArray, reply);
    QFETCH(RawReplyServer::Delivery, delivery);
    QFETCH(QString, expected);

    RawReplyServer server(reply, delivery);
    QVERIFY(server.start());
    const HttpResponse response = await(m_http->send(get(server.url(QStringLiteral("/api/x")))));
    QVERIFY2(!response.hasHttpStatus(),
             qPrintable(QStringLiteral("read as HTTP %1 with body \"%2\"")
                            .arg(response.statusCode)
                            .arg(QString::fromUtf8(response.body))));
    QCOMPARE(response.transportError, std::optional<QString>(expected));
}

// The head of a reply is bounded in bytes and in fields, whoever sends it, and a large head
// within both bounds is read whole.
void tst_HttpTransport::boundedHeads_data()
{
    QTest::addColumn<FakeResearchService::Reply>("reply");
    QTest::addColumn<QString>("expected"); // empty: read whole

    FakeResearchService::Reply oneLargeField = FakeResearchService::Reply::text(200, "{}");
    oneLargeField.headers.append({QByteArrayLiteral("X-Padding"), QByteArray(70 * 1024, 'p')});
    QTest::newRow("one field larger than the head may be") << oneLargeField << headTooLargeText;

    FakeResearchService::Reply manyFields = FakeResearchService::Reply::text(200, "{}");
    for (int i = 0; i < 200; ++i)
        manyFields.headers.append({"X-Field-" + QByteArray::number(i), QByteArrayLiteral("v")});
    QTest::newRow("more fields than the console reads") << manyFields << headTooLargeText;

    FakeResearchService::Reply largeButWithin = FakeResearchService::Reply::text(200, "{}");
    largeButWithin.headers.append(
        {QByteArrayLiteral("Content-Security-Policy"), QByteArray(40 * 1024, 'c')});
    for (int i = 0; i < 80; ++i)
        largeButWithin.headers.append(
            {"X-Field-" + QByteArray::number(i), QByteArrayLiteral("value")});
    QTest::newRow("a large head within both bounds") << largeButWithin << QString();
}

void tst_HttpTransport::boundedHeads()
{
    QFETCH(FakeResearchService::Reply, reply);
    QFETCH(QString, expected);

    m_service->route("GET", QStringLiteral("/api/head"), reply);
    const HttpResponse response =
        await(m_http->send(get(m_service->baseUrl() + QStringLiteral("/api/head"))));
    if (!expected.isEmpty()) {
        QVERIFY2(!response.hasHttpStatus(), "an unbounded head must not pass for an answer");
        QCOMPARE(response.transportError, std::optional<QString>(expected));
        return;
    }
    QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.body, QByteArray("{}"));
    for (const auto& [name, value] : reply.headers)
        QCOMPARE(response.header(name), value);
}

// A server that starts its answer and never ends its head, flooding it or dripping it line by
// line: its request ends on the head's bounds with its connection closed, and meanwhile a second
// request, to the same server or to another, is answered as if nothing stalled.
void tst_HttpTransport::stalledHeadHoldsBackNoOtherRequest_data()
{
    QTest::addColumn<EndlessReplyServer::Framing>("framing");
    QTest::addColumn<bool>("toAnotherOrigin");
    QTest::addColumn<QString>("expected");

    using Framing = EndlessReplyServer::Framing;
    QTest::newRow("endless head, second request to the same origin")
        << Framing::endlessHead << false << headTooLargeText;
    QTest::newRow("endless head, second request to another origin")
        << Framing::endlessHead << true << headTooLargeText;
    QTest::newRow("trickling head, second request to the same origin")
        << Framing::tricklingHead << false << headTooSlowText;
    QTest::newRow("trickling head, second request to another origin")
        << Framing::tricklingHead << true << headTooSlowText;
}

void tst_HttpTransport::stalledHeadHoldsBackNoOtherRequest()
{
    QFETCH(EndlessReplyServer::Framing, framing);
    QFETCH(bool, toAnotherOrigin);
    QFETCH(QString, expected);

    EndlessReplyServer hostile(framing);
    QVERIFY(hostile.start());
    HttpRequest stalling = get(hostile.baseUrl() + QStringLiteral("/api/assistant/chat"));
    stalling.timeout = std::chrono::seconds(30); // only the head's bounds may end it
    stalling.headTimeout = std::chrono::seconds(3);
    QCoro::Task<HttpResponse> stalled = m_http->send(stalling);
    QTRY_VERIFY2(hostile.bytesSent() > 0, "the stalling reply has not begun");

    m_service->route("GET", QStringLiteral("/api/other"),
                     FakeResearchService::Reply::text(200, "answered"));
    HttpRequest second = toAnotherOrigin
                             ? get(m_service->baseUrl() + QStringLiteral("/api/other"))
                             : get(hostile.baseUrl() + EndlessReplyServer::wholeReplyPath);
    second.timeout = std::chrono::seconds(5);
    const HttpResponse answered = await(m_http->send(second));
    QVERIFY2(answered.isSuccess(), qPrintable(answered.transportError.value_or(QString())));
    QCOMPARE(answered.body,
             toAnotherOrigin ? QByteArray("answered") : EndlessReplyServer::wholeReplyBody);
    if (framing == EndlessReplyServer::Framing::tricklingHead)
        QVERIFY2(!stalled.isReady(), "the second request was answered only after the stall ended");

    const HttpResponse response = await(std::move(stalled));
    QVERIFY(!response.hasHttpStatus());
    QCOMPARE(response.transportError, std::optional<QString>(expected));
    QTRY_COMPARE(hostile.endlessRepliesOpen(), 0);
}

// A request that reaches its deadline ends, and the server sees its connection closed.
void tst_HttpTransport::deadlineClosesTheConnection_data()
{
    QTest::addColumn<EndlessReplyServer::Framing>("framing");

    QTest::newRow("server never answers") << EndlessReplyServer::Framing::silent;
    QTest::newRow("head trickles past the deadline") << EndlessReplyServer::Framing::tricklingHead;
}

void tst_HttpTransport::deadlineClosesTheConnection()
{
    QFETCH(EndlessReplyServer::Framing, framing);

    EndlessReplyServer server(framing);
    QVERIFY(server.start());
    HttpRequest request = get(server.baseUrl() + QStringLiteral("/api/modeler/generate"));
    request.timeout = std::chrono::milliseconds(500);
    const HttpResponse response = await(m_http->send(request));
    QCOMPARE(response.transportError, std::optional<QString>(timedOutText));
    QTRY_COMPARE(server.endlessRepliesOpen(), 0);
}

// A server that sends its status line and never ends its head: a failure status it sent leads the
// sentence, followed by what went wrong with the rest; a success status says nothing on its own.
void tst_HttpTransport::aFailureStatusLeadsItsUnfinishedHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<RawReplyServer::Delivery>("delivery");
    QTest::addColumn<QString>("expected");

    using Delivery = RawReplyServer::Delivery;
    const QByteArray serverError = "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n";
    QTest::newRow("500, head never finishes")
        << serverError << Delivery::plainKeptOpen
        << QStringLiteral("Server returned HTTP 500 (Internal Server Error), but its reply headers "
                          "did not finish in time; the request was stopped.");
    QTest::newRow("500, connection closed inside the head")
        << serverError << Delivery::plainClosed
        << QStringLiteral("Server returned HTTP 500 (Internal Server Error), but the connection "
                          "was lost before its reply headers finished.");
    QTest::newRow("429, a header line that is not HTTP")
        << QByteArray("HTTP/1.1 429 Too Many Requests\r\nnot a header line\r\n")
        << Delivery::plainKeptOpen
        << QStringLiteral("Server returned HTTP 429 (Too Many Requests), but the rest of its reply "
                          "headers is not valid HTTP; the request was stopped.");
    QTest::newRow("200, head never finishes")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n") << Delivery::plainKeptOpen
        << headTooSlowText;
}

void tst_HttpTransport::aFailureStatusLeadsItsUnfinishedHead()
{
    QFETCH(QByteArray, head);
    QFETCH(RawReplyServer::Delivery, delivery);
    QFETCH(QString, expected);

    RawReplyServer server(head, delivery);
    QVERIFY(server.start());
    HttpRequest request = get(server.url(QStringLiteral("/api/x")));
    request.timeout = std::chrono::seconds(20);
    request.headTimeout = std::chrono::seconds(1);
    const HttpResponse response = await(m_http->send(request));
    QVERIFY(!response.hasHttpStatus());
    QCOMPARE(response.transportError, std::optional<QString>(expected));
}

// The console reads replies on the window's thread: a reply that streams as fast as loopback
// carries it, or drips for seconds, still leaves the window's loop turning.
void tst_HttpTransport::windowKeepsTurningWhileAReplyStreams_data()
{
    QTest::addColumn<EndlessReplyServer::Framing>("framing");
    QTest::addColumn<QString>("expected");

    using Framing = EndlessReplyServer::Framing;
    QTest::newRow("endless head") << Framing::endlessHead << headTooLargeText;
    QTest::newRow("trickling head") << Framing::tricklingHead << headTooSlowText;
    QTest::newRow("endless chunked body") << Framing::chunked << tooLargeText;
}

void tst_HttpTransport::windowKeepsTurningWhileAReplyStreams()
{
    QFETCH(EndlessReplyServer::Framing, framing);
    QFETCH(QString, expected);

    EndlessReplyServer server(framing);
    QVERIFY(server.start());
    HttpRequest request = get(server.baseUrl() + QStringLiteral("/api/assistant/chat"));
    request.timeout = std::chrono::minutes(1);
    request.headTimeout = std::chrono::seconds(1);
    HttpResponse response;
    {
        const EventLoopTurns loop;
        response = await(m_http->send(request));
        QVERIFY2(loop.turns() > 0, "the window's loop stood still while the reply came");
    }
    QCOMPARE(response.transportError, std::optional<QString>(expected));
}

// A server whose certificate fails is refused before it hears a byte of the request, and the
// sentence says what failed and names the server, so a user knows what to fix: the address, the
// clock, or a certificate to install. Through a proxy the certificate is still the server's.
void tst_HttpTransport::refusedCertificatesSayWhy_data()
{
    QTest::addColumn<TestCertificates::Kind>("certificate");
    QTest::addColumn<bool>("throughProxy");
    QTest::addColumn<QString>("expected");

    using Kind = TestCertificates::Kind;
    const QString selfSigned = QStringLiteral(
        "The certificate of 127.0.0.1 is self-signed and not trusted on this computer; no secure "
        "connection was made.");
    const QString otherName = QStringLiteral("The certificate of 127.0.0.1 is issued for another "
                                             "name; no secure connection was made.");
    QTest::newRow("self-signed") << Kind::selfSigned << false << selfSigned;
    QTest::newRow("for another name") << Kind::otherName << false << otherName;
    QTest::newRow("expired") << Kind::expired << false
                             << QStringLiteral(
                                    "The certificate of 127.0.0.1 has expired or is not yet valid "
                                    "(check this computer's date and time); no secure connection "
                                    "was made.");
    QTest::newRow("from an issuer no one trusts")
        << Kind::unknownIssuer << false
        << QStringLiteral("The certificate of 127.0.0.1 comes from an issuer this computer does "
                          "not trust; no secure connection was made.");
    QTest::newRow("self-signed, through a proxy") << Kind::selfSigned << true << selfSigned;
    QTest::newRow("for another name, through a proxy") << Kind::otherName << true << otherName;
}

void tst_HttpTransport::refusedCertificatesSayWhy()
{
    QFETCH(TestCertificates::Kind, certificate);
    QFETCH(bool, throughProxy);
    QFETCH(QString, expected);

    FakeResearchService impostor;
    QVERIFY(impostor.startTls(certificate));
    impostor.route("GET", QStringLiteral("/api/auth/session"),
                   FakeResearchService::Reply::json({}));
    LoopbackProxy proxy;
    QVERIFY(proxy.start());
    HttpTransport transport(throughProxy
                                ? proxyVariables({{QStringLiteral("https_proxy"), proxy.address()}})
                                : HttpProxySettings());

    HttpRequest request = get(impostor.baseUrl() + QStringLiteral("/api/auth/session"));
    request.headers = {
        {QByteArrayLiteral("X-Yarvo-Auth-Session"), QByteArrayLiteral("token-secret")}};
    const HttpResponse response = await(transport.send(request));
    QCOMPARE(response.transportError, std::optional<QString>(expected));
    QVERIFY2(impostor.requests().isEmpty(), "the request reached a server no one trusts");
    QCOMPARE(proxy.requests().size(), throughProxy ? 1 : 0);
    QVERIFY2(!proxy.bytesFromClients().contains("token-secret"),
             "the proxy saw what the request carried");
}

// A failure's body is read for its message and its start: the transport keeps the first bytes
// and counts the rest, in every framing, so a server's page of 31 MB costs no more than its
// start. A success, and a failure's JSON error of a sane size, come whole.
void tst_HttpTransport::failureBodiesKeepTheirStart_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<RawReplyServer::Delivery>("delivery");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("kept");

    using Delivery = RawReplyServer::Delivery;
    constexpr qint64 excerpt = 64 * 1024;
    const QByteArray page = htmlErrorPage(31 * 1024 * 1024);
    QTest::newRow("31 MB HTML 500, length announced")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n"
                      "Content-Length: " +
                      QByteArray::number(page.size()) + "\r\n\r\n" + page)
        << Delivery::plainKeptOpen << 500 << page << excerpt;
    QTest::newRow("31 MB HTML 502, chunked")
        << QByteArray("HTTP/1.1 502 Bad Gateway\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      chunkedBody(page))
        << Delivery::plainKeptOpen << 502 << page << excerpt;
    QTest::newRow("31 MB HTML 500 until the connection closes")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\n\r\n" + page) << Delivery::plainClosed
        << 500 << page << excerpt;
    const QByteArray sentence =
        QByteArray("Strike price must be greater than zero. ").repeated(1500);
    const QByteArray jsonError = "{\"error\": \"" + sentence + "\", \"error_code\": \"bad\"}";
    QTest::newRow("JSON error of 60 KB, whole")
        << QByteArray("HTTP/1.1 422 Unprocessable Content\r\nContent-Length: " +
                      QByteArray::number(jsonError.size()) + "\r\n\r\n" + jsonError)
        << Delivery::plainKeptOpen << 422 << jsonError << qint64(jsonError.size());
    const QByteArray atExcerpt = htmlErrorPage(excerpt);
    QTest::newRow("failure body exactly at the excerpt, whole")
        << QByteArray("HTTP/1.1 503 Service Unavailable\r\n\r\n" + atExcerpt)
        << Delivery::plainClosed << 503 << atExcerpt << excerpt;
    const QByteArray export8MB = QByteArray("SPY,1.5\n").repeated(1024 * 1024);
    QTest::newRow("8 MB success, whole")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(export8MB.size()) +
                      "\r\n\r\n" + export8MB)
        << Delivery::plainKeptOpen << 200 << export8MB << qint64(export8MB.size());
}

void tst_HttpTransport::failureBodiesKeepTheirStart()
{
    QFETCH(QByteArray, reply);
    QFETCH(RawReplyServer::Delivery, delivery);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, kept);

    RawReplyServer server(reply, delivery);
    QVERIFY(server.start());
    HttpRequest request = get(server.url(QStringLiteral("/api/x")));
    request.timeout = std::chrono::seconds(60); // 31 MB on a busy machine
    const HttpResponse response = await(m_http->send(request));
    QVERIFY2(response.hasHttpStatus(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.statusCode, status);
    QCOMPARE(response.body.size(), kept);
    QVERIFY(response.body == body.left(kept));
    QCOMPARE(response.bodyBytesLeftOut, body.size() - kept);
}

// Room for a body follows the bytes that arrive: an announced length is the server's promise,
// not a size to set aside before a byte has come, however large the cap.
void tst_HttpTransport::roomGrowsWithWhatArrives_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("body"); // empty: the reply is cut short
    QTest::addColumn<qint64>("cap");

    const QByteArray large = QByteArray("[0.125,-3.5,42]\n").repeated(512 * 1024);
    QTest::newRow("a body larger than any room reserved, length announced")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(large.size()) +
                      "\r\n\r\n" + large)
        << large << defaultCap;
    QTest::newRow("a body larger than any room reserved, chunked")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunkedBody(large))
        << large << defaultCap;
    constexpr qint64 tebibyte = 1LL << 40;
    QTest::newRow("a terabyte announced under a larger cap, five bytes sent")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(tebibyte) +
                      "\r\n\r\nhello")
        << QByteArray() << 2 * tebibyte;
    QTest::newRow("a chunk of a terabyte announced under a larger cap, five bytes sent")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      QByteArray::number(tebibyte, 16) + "\r\nhello")
        << QByteArray() << 2 * tebibyte;
}

void tst_HttpTransport::roomGrowsWithWhatArrives()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, body);
    QFETCH(qint64, cap);

    RawReplyServer server(reply, RawReplyServer::Delivery::plainClosed);
    QVERIFY(server.start());
    HttpRequest request = get(server.url(QStringLiteral("/api/x")));
    request.timeout = std::chrono::seconds(60);
    request.maximumBodyBytes = cap;
    const HttpResponse response = await(m_http->send(request));
    if (body.isEmpty()) {
        QCOMPARE(response.transportError, std::optional<QString>(connectionLostText));
        return;
    }
    QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.body.size(), body.size());
    QVERIFY(response.body == body);
}

// A hundred replies under way at once, each with one byte of a body of unannounced length, in a
// process that may map only a gigabyte more than it has: a body's room is what its bytes take,
// so they all come whole.
void tst_HttpTransport::manyRepliesAtOnceUnderAnAddressSpaceLimit()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer maps terabytes of shadow memory; an address-space limit stops it");
#endif
    constexpr int replies = 100;
    HeldOneByteReplies server(replies);
    QVERIFY(server.start());
    std::vector<HttpResponse> responses;
    {
        const AddressSpaceLimit limit(1024LL * 1024 * 1024);
        QVERIFY(limit.applied());
        std::vector<QCoro::Task<HttpResponse>> sending;
        for (int i = 0; i < replies; ++i)
            sending.push_back(m_http->send(get(server.url())));
        responses = await(allOf(std::move(sending)));
    }
    QCOMPARE(int(responses.size()), replies);
    for (const HttpResponse& response : responses) {
        QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
        QCOMPARE(response.body, QByteArray("x"));
    }
}

// A body that needs more room than the process can map fails its own request with a sentence;
// the console goes on, and the next request is answered.
void tst_HttpTransport::noRoomForABodyFailsThatRequestAlone()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer maps terabytes of shadow memory; an address-space limit stops it");
#endif
    EndlessReplyServer server(EndlessReplyServer::Framing::untilClose);
    QVERIFY(server.start());
    m_service->route("GET", QStringLiteral("/api/after"),
                     FakeResearchService::Reply::text(200, "ok"));
    HttpRequest endless = get(server.baseUrl() + QStringLiteral("/api/export"));
    endless.timeout = std::chrono::minutes(2); // only the room may end it
    endless.maximumBodyBytes = 64LL * 1024 * 1024 * 1024;
    HttpResponse failed;
    HttpResponse after;
    {
        const AddressSpaceLimit limit(384LL * 1024 * 1024);
        QVERIFY(limit.applied());
        failed = await(m_http->send(endless));
        after = await(m_http->send(get(m_service->baseUrl() + QStringLiteral("/api/after"))));
    }
    QCOMPARE(failed.transportError,
             std::optional<QString>(QStringLiteral("The console ran out of memory for the "
                                                   "server's reply; the request was stopped.")));
    QVERIFY(failed.body.isEmpty());
    QVERIFY2(after.isSuccess(), qPrintable(after.transportError.value_or(QString())));
    QCOMPARE(after.body, QByteArray("ok"));
}

// A body that runs until the connection's end is whole only when the console can tell that the
// connection ended in order. Where it cannot (no descriptor was left to watch the connection
// with), the body is not taken as whole: the check that cannot be made fails closed. The server
// lives in a process of its own, so the descriptors used up are the console's alone.
void tst_HttpTransport::anEndThatCannotBeToldIsNoWholeBody_data()
{
    QTest::addColumn<bool>("descriptorsUsedUp");
    QTest::addColumn<QString>("expected"); // empty: whole

    QTest::newRow("a descriptor to watch the connection with") << false << QString();
    QTest::newRow("no descriptor left to watch it with") << true << connectionLostText;
}

void tst_HttpTransport::anEndThatCannotBeToldIsNoWholeBody()
{
    QFETCH(bool, descriptorsUsedUp);
    QFETCH(QString, expected);

    ForkedReplyServer server(QByteArrayLiteral("HTTP/1.1 200 OK\r\n\r\nabc"));
    QVERIFY(server.start());
    const HttpRequest request = get(server.url(QStringLiteral("/api/export")));
    HttpResponse response;
    if (descriptorsUsedUp) {
        // Started while there was room, the request has its connection; then no descriptor is
        // left for its witness.
        QCoro::Task<HttpResponse> sending = m_http->send(request);
        const DescriptorsUsedUp used(0);
        QVERIFY(used.applied());
        response = await(std::move(sending));
    } else {
        response = await(m_http->send(request));
    }
    if (expected.isEmpty()) {
        QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
        QCOMPARE(response.body, QByteArray("abc"));
        return;
    }
    QVERIFY2(!response.hasHttpStatus(),
             qPrintable(QStringLiteral("read as HTTP %1 with body \"%2\"")
                            .arg(response.statusCode)
                            .arg(QString::fromUtf8(response.body))));
    QCOMPARE(response.transportError, std::optional<QString>(expected));
}

// A server that answered with a failure status is heard, whatever its body does next: the reply
// stands with its status and the start of the body that came, and says why the rest did not. Only
// a success must come whole.
void tst_HttpTransport::failureStatusStandsWhateverItsBodyDoes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<RawReplyServer::Delivery>("delivery");
    QTest::addColumn<int>("timeoutMilliseconds");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<qint64>("leftOut"); // -1: some, under the cap
    QTest::addColumn<QString>("incomplete");

    using Delivery = RawReplyServer::Delivery;
    constexpr qint64 excerpt = 64 * 1024;
    const int patient = 60000;
    // Ten bytes of gzip's own header and a deflate block: compressed, whatever it holds.
    const QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xf3H\xcd\xc9\xc9\x07\x00", 17);
    const QString compressed =
        QStringLiteral("The server sent this page compressed, which the console does not read.");
    QTest::newRow("500 compressed with gzip")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Encoding: gzip\r\n"
                      "Content-Length: 17\r\n\r\n" +
                      gzip)
        << Delivery::plainKeptOpen << patient << 500 << QByteArray() << qint64(0) << compressed;
    QTest::newRow("502 compressed by its transfer coding, chunked")
        << QByteArray("HTTP/1.1 502 Bad Gateway\r\nTransfer-Encoding: gzip, chunked\r\n\r\n11\r\n" +
                      gzip + "\r\n0\r\n\r\n")
        << Delivery::plainKeptOpen << patient << 502 << QByteArray() << qint64(0) << compressed;

    const QByteArray page = htmlErrorPage(40 * 1024 * 1024);
    const QString overCap =
        QStringLiteral("The page is larger than 32 MB; the rest of it was not read.");
    QTest::newRow("40 MB 500 page, length announced")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n"
                      "Content-Length: " +
                      QByteArray::number(page.size()) + "\r\n\r\n" + page)
        << Delivery::plainKeptOpen << patient << 500 << page.left(excerpt)
        << qint64(page.size() - excerpt) << overCap;
    QTest::newRow("40 MB 500 page, chunked")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      chunkedBody(page))
        << Delivery::plainKeptOpen << patient << 500 << page.left(excerpt) << qint64(-1) << overCap;
    QTest::newRow("40 MB 500 page until the connection closes")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\n\r\n" + page) << Delivery::plainClosed
        << patient << 500 << page.left(excerpt) << qint64(-1) << overCap;

    const QByteArray start = "<html><body><h1>Internal Server Error</h1>";
    QTest::newRow("500 whose body never ends")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 1000000\r\n\r\n" +
                      start)
        << Delivery::plainKeptOpen << 1500 << 500 << start << qint64(0)
        << QStringLiteral("The page had not ended when the request's time ran out; the rest of "
                          "it was not read.");
    QTest::newRow("503 cut off by the connection's end")
        << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 1000000\r\n\r\n" + start)
        << Delivery::plainReset << patient << 503 << start << qint64(0)
        << QStringLiteral("The connection ended before the page did.");
}

void tst_HttpTransport::failureStatusStandsWhateverItsBodyDoes()
{
    QFETCH(QByteArray, reply);
    QFETCH(RawReplyServer::Delivery, delivery);
    QFETCH(int, timeoutMilliseconds);
    QFETCH(int, status);
    QFETCH(QByteArray, kept);
    QFETCH(qint64, leftOut);
    QFETCH(QString, incomplete);

    RawReplyServer server(reply, delivery);
    QVERIFY(server.start());
    HttpRequest request = get(server.url(QStringLiteral("/api/x")));
    request.timeout = std::chrono::milliseconds(timeoutMilliseconds);
    const HttpResponse response = await(m_http->send(request));
    QVERIFY2(response.hasHttpStatus(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.statusCode, status);
    QCOMPARE(response.bodyIncomplete, std::optional<QString>(incomplete));
    QCOMPARE(response.body.size(), kept.size());
    QVERIFY(response.body == kept);
    if (leftOut >= 0)
        QCOMPARE(response.bodyBytesLeftOut, leftOut);
    else
        QVERIFY2(response.bodyBytesLeftOut > 0 &&
                     response.bodyBytesLeftOut <= defaultCap - kept.size(),
                 qPrintable(QString::number(response.bodyBytesLeftOut)));
}

// A body over 1 MB is joined off the window's thread. Where no worker thread can be started, the
// join runs on the window's thread instead of never; where every worker stays busy past the
// request's deadline, the request ends at its deadline and lets go of the body's pieces.
void tst_HttpTransport::largeBodiesEndWhateverTheWorkersCanDo_data()
{
    QTest::addColumn<bool>("threadsStart");
    QTest::addColumn<bool>("workersHeldBusy");
    QTest::addColumn<QString>("expected"); // empty: the body, whole

    QTest::newRow("no worker thread can be started") << false << false << QString();
    QTest::newRow("every worker busy past the deadline") << true << true << timedOutText;
    QTest::newRow("workers free") << true << false << QString();
}

void tst_HttpTransport::largeBodiesEndWhateverTheWorkersCanDo()
{
    QFETCH(bool, threadsStart);
    QFETCH(bool, workersHeldBusy);
    QFETCH(QString, expected);

    const QByteArray body = QByteArray("SPY,1.5\n").repeated(1024 * 1024); // 8 MB
    RawReplyServer server(okWithLength(body), RawReplyServer::Delivery::plainKeptOpen);
    QVERIFY(server.start());
    OffThread::Workers workers(1, [threadsStart](std::function<void()> run) {
        return threadsStart && OffThread::Workers::startSystemThread(std::move(run));
    });
    std::mutex mutex;
    std::condition_variable opened;
    bool open = !workersHeldBusy;
    if (workersHeldBusy)
        workers.post([&] {
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait(lock, [&] { return open; });
        });
    HttpResponse response;
    {
        HttpTransport transport(HttpProxySettings(), workers);
        HttpRequest request = get(server.url(QStringLiteral("/api/export")));
        request.timeout = std::chrono::seconds(workersHeldBusy ? 3 : 60);
        response = await(transport.send(request));
    }
    const OffThread::Workers::Counts counts = workers.counts();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
    workers.waitUntilIdle();
    QCOMPARE(counts.queued, qsizetype(0)); // the join that missed its deadline was taken back
    if (!expected.isEmpty()) {
        QCOMPARE(response.transportError, std::optional<QString>(expected));
        return;
    }
    QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
    QVERIFY(response.body == body);
}

// Forty replies of 8 MB under way at once in a process that may map only 256 MB more than it
// has: those that find no room fail alone with a sentence, the rest come whole, none is left
// open and the process goes on. How many find room depends on how evenly the replies arrive (on
// a busy machine, all may be short at once), so what is asserted is that the room comes back:
// one more 8 MB reply under the same limit comes whole, and the next small request is answered.
void tst_HttpTransport::manyLargeRepliesUnderAnAddressSpaceLimitAllEnd()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer maps terabytes of shadow memory; an address-space limit stops it");
#endif
    constexpr int replies = 40;
    const QByteArray body = QByteArray("SPY,1.5\n").repeated(1024 * 1024); // 8 MB
    RawReplyServer server(okWithLength(body), RawReplyServer::Delivery::plainKeptOpen);
    QVERIFY(server.start());
    m_service->route("GET", QStringLiteral("/api/after"),
                     FakeResearchService::Reply::text(200, "ok"));
    const auto largeReply = [&] {
        HttpRequest request = get(server.url(QStringLiteral("/api/export")));
        request.timeout = std::chrono::seconds(60);
        return m_http->send(request);
    };
    std::vector<HttpResponse> responses;
    HttpResponse alone;
    {
        const AddressSpaceLimit limit(256LL * 1024 * 1024);
        QVERIFY(limit.applied());
        std::vector<QCoro::Task<HttpResponse>> sending;
        for (int i = 0; i < replies; ++i)
            sending.push_back(largeReply());
        responses = await(allOf(std::move(sending)));
        alone = await(largeReply());
    }
    QCOMPARE(int(responses.size()), replies);
    for (const HttpResponse& response : responses) {
        if (response.isSuccess()) {
            QVERIFY(response.body == body);
            continue;
        }
        QCOMPARE(response.transportError,
                 std::optional<QString>(HttpTransport::outOfMemoryFailure));
    }
    QVERIFY2(alone.isSuccess(), qPrintable(alone.transportError.value_or(QString())));
    QVERIFY(alone.body == body);
    const HttpResponse after =
        await(m_http->send(get(m_service->baseUrl() + QStringLiteral("/api/after"))));
    QVERIFY2(after.isSuccess(), qPrintable(after.transportError.value_or(QString())));
    QCOMPARE(after.body, QByteArray("ok"));
}

void tst_HttpTransport::runningOutOfDescriptorsSaysSo_data()
{
    QTest::addColumn<int>("spare"); // descriptors left free
    QTest::addColumn<bool>("answered");
    QTest::newRow("none free") << 0 << false;
    // The last few stay with the rest of the console: the request is not started.
    QTest::newRow("fewer free than the reserve") << int(DescriptorRoom::reserve) - 4 << false;
    QTest::newRow("room to spare") << int(DescriptorRoom::reserve) + 16 << true;
}

// Qt words an exhausted descriptor table "Out of resources"; the console says what ran out, and
// stops short of the last descriptors.
void tst_HttpTransport::runningOutOfDescriptorsSaysSo()
{
    QFETCH(int, spare);
    QFETCH(bool, answered);
    ForkedReplyServer server(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    QVERIFY(server.start());
    const HttpRequest request = get(server.url(QStringLiteral("/api/x")));
    HttpResponse response;
    {
        const DescriptorsUsedUp used(spare);
        QVERIFY(used.applied());
        response = await(m_http->send(request));
    }
    if (answered) {
        QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
        QCOMPARE(response.body, QByteArray("ok"));
        return;
    }
    // The console's own reserve held the request back: it says so, and names the limit to raise.
    const QString refusal = response.transportError.value_or(QString());
    QVERIFY2(refusal.startsWith(QStringLiteral("The console did not start the request: this "
                                               "system lets it have ")),
             qPrintable(refusal));
    QVERIFY2(refusal.contains(QStringLiteral("it keeps the last %1 for saving your work and "
                                             "drawing the window. Raise the open-files limit "
                                             "(ulimit -n)")
                                  .arg(DescriptorRoom::reserve)),
             qPrintable(refusal));
}

// Two hundred requests at once with room for some of them: each is answered or ends with the
// sentence that says what ran out, never in Qt's bare words, and the console keeps its reserve.
void tst_HttpTransport::manyRequestsNearTheDescriptorLimitEndInWords()
{
    constexpr int requests = 200;
    ForkedReplyServer server(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
                             requests);
    QVERIFY(server.start());
    std::vector<HttpResponse> responses;
    HttpResponse after;
    {
        const DescriptorsUsedUp used(100);
        QVERIFY(used.applied());
        std::vector<QCoro::Task<HttpResponse>> sending;
        for (int i = 0; i < requests; ++i)
            sending.push_back(m_http->send(get(server.url(QStringLiteral("/api/x")))));
        responses = await(allOf(std::move(sending)));
        // The room comes back once the requests have ended.
        QTRY_VERIFY(DescriptorRoom::freeCount().value_or(0) >= 100);
        after = await(m_http->send(get(server.url(QStringLiteral("/api/x")))));
    }
    int answered = 0;
    for (const HttpResponse& response : responses) {
        if (response.isSuccess()) {
            QCOMPARE(response.body, QByteArray("ok"));
            ++answered;
            continue;
        }
        // Refused by the system at its limit, or held back by the console's reserve.
        const QString failure = response.transportError.value_or(QString());
        QVERIFY2(failure == HttpTransport::outOfDescriptorsFailure ||
                     failure.startsWith(QStringLiteral("The console did not start the request: ")),
                 qPrintable(failure));
    }
    QVERIFY2(answered > 0 && answered < requests, qPrintable(QString::number(answered)));
    QVERIFY2(after.isSuccess(), qPrintable(after.transportError.value_or(QString())));
}

// A session's soft limit of open descriptors is raised to the hard one at launch.
void tst_HttpTransport::launchRaisesTheSoftDescriptorLimit()
{
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const auto restore = qScopeGuard([&saved] { ::setrlimit(RLIMIT_NOFILE, &saved); });
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_max, 512);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    DescriptorRoom::raiseSoftLimit();
    rlimit raised{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &raised), 0);
    QCOMPARE(raised.rlim_cur, saved.rlim_max);
    QCOMPARE(raised.rlim_max, saved.rlim_max);
}

// Where the system starts no more threads (no room for another thread's stack here), a name
// cannot be looked up: the request says so at once instead of waiting out its deadline. An
// address written as such needs no lookup and is answered all the same.
void tst_HttpTransport::aLookupThatCannotStartSaysSo_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("answered");

    QTest::newRow("a name") << QStringLiteral("localhost") << false;
    QTest::newRow("an address") << QStringLiteral("127.0.0.1") << true;
}

void tst_HttpTransport::aLookupThatCannotStartSaysSo()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer maps terabytes of shadow memory; an address-space limit stops it");
#endif
    QFETCH(QString, host);
    QFETCH(bool, answered);
    m_service->route("GET", QStringLiteral("/api/x"),
                     FakeResearchService::Reply::text(200, "answered"));
    QUrl url(m_service->baseUrl() + QStringLiteral("/api/x"));
    url.setHost(host);
    HttpRequest request = get(url.toString());
    request.timeout = std::chrono::seconds(20);
    HttpResponse response;
    {
        // Less room than one thread's stack takes.
        const AddressSpaceLimit limit(1024 * 1024);
        QVERIFY(limit.applied());
        response = await(m_http->send(request));
    }
    if (answered) {
        QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
        return;
    }
    QCOMPARE(response.transportError,
             std::optional<QString>(QStringLiteral(
                 "The console could not start looking up the address of localhost: this system "
                 "would not start another thread for it. The request was not sent.")));
}

QTEST_GUILESS_MAIN(tst_HttpTransport)
#include "tst_HttpTransport.moc"
