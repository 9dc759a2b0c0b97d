#include "Architecture/ConsoleServiceClient.h"
#include "Platform/HttpTransport.h"
#include "support/FakeResearchService.h"
#include "support/LoopbackProxy.h"
#include "support/MisbehavingProxy.h"
#include "support/ProxyVariables.h"
#include "support/TestCoroutines.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Variables = QHash<QString, QString>;

HttpRequest get(const QString& url)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.timeout = std::chrono::seconds(10);
    return request;
}

// The route as one line: "direct", "via host:port", "via host:port as user:password", or the
// sentence that refuses the request.
QString describe(const HttpProxyRoute& route)
{
    if (route.refusal)
        return *route.refusal;
    if (!route.proxy)
        return u"direct"_s;
    QString text = u"via "_s + route.proxy->displayName();
    if (!route.proxy->credentials.isEmpty())
        text += u" as "_s + QString::fromUtf8(route.proxy->credentials);
    return text;
}

// A port that was just in use and is closed now.
quint16 closedPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

} // namespace

Q_DECLARE_METATYPE(Variables)

// Every request takes the route the proxy variables give it, read as curl reads them.
class tst_HttpProxies : public QObject
{
    Q_OBJECT

private slots:
    void variablesChooseTheRoute_data();
    void variablesChooseTheRoute();
    void httpsTunnelsThroughTheProxy_data();
    void httpsTunnelsThroughTheProxy();
    void tunnelChecksTheServersNameNotTheProxys();
    void plainHttpGoesToTheProxyAsAWholeUrl();
    void qtsOwnProxySettingsPlayNoPart();
    void proxyFailuresNameTheProxy_data();
    void proxyFailuresNameTheProxy();
    void secretsNeverReachAProxy_data();
    void secretsNeverReachAProxy();
};

void tst_HttpProxies::variablesChooseTheRoute_data()
{
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    const QString service = u"https://api.example.com/api/modeler/scenario"_s;
    const QString loopback = u"http://127.0.0.1:8000/api/nimbo/lab/analyze"_s;
    const QString corp = u"http://proxy.corp:3128"_s;
    const QString viaCorp = u"via proxy.corp:3128"_s;

    QTest::newRow("no variables") << Variables{} << service << u"direct"_s;
    QTest::newRow("https_proxy for https")
        << Variables{{u"https_proxy"_s, corp}} << service << viaCorp;
    QTest::newRow("https_proxy leaves plain http alone")
        << Variables{{u"https_proxy"_s, corp}} << loopback << u"direct"_s;
    QTest::newRow("http_proxy for plain http")
        << Variables{{u"http_proxy"_s, corp}} << loopback << viaCorp;
    QTest::newRow("http_proxy leaves https alone")
        << Variables{{u"http_proxy"_s, corp}} << service << u"direct"_s;
    QTest::newRow("HTTPS_PROXY in capitals")
        << Variables{{u"HTTPS_PROXY"_s, corp}} << service << viaCorp;
    QTest::newRow("lower case before capitals")
        << Variables{{u"https_proxy"_s, corp}, {u"HTTPS_PROXY"_s, u"http://other:8080"_s}}
        << service << viaCorp;
    QTest::newRow("empty lower case counts as unset")
        << Variables{{u"https_proxy"_s, u""_s}, {u"HTTPS_PROXY"_s, corp}} << service << viaCorp;
    // A CGI program finds a request's "Proxy:" header in HTTP_PROXY.
    QTest::newRow("HTTP_PROXY is never read")
        << Variables{{u"HTTP_PROXY"_s, corp}} << loopback << u"direct"_s;
    QTest::newRow("all_proxy stands in for https")
        << Variables{{u"all_proxy"_s, corp}} << service << viaCorp;
    QTest::newRow("ALL_PROXY stands in for plain http")
        << Variables{{u"ALL_PROXY"_s, corp}} << loopback << viaCorp;
    QTest::newRow("the scheme's own variable before all_proxy")
        << Variables{{u"all_proxy"_s, u"http://other:8080"_s}, {u"https_proxy"_s, corp}} << service
        << viaCorp;
    QTest::newRow("address without scheme or port: http on 1080, as curl")
        << Variables{{u"https_proxy"_s, u"proxy.corp"_s}} << service << u"via proxy.corp:1080"_s;
    QTest::newRow("address with a trailing slash and spaces")
        << Variables{{u"https_proxy"_s, u"  http://proxy.corp:3128/  "_s}} << service << viaCorp;
    QTest::newRow("credentials in the address, percent-encoded")
        << Variables{{u"https_proxy"_s, u"http://ops:p%40ss@proxy.corp:3128"_s}} << service
        << u"via proxy.corp:3128 as ops:p@ss"_s;
    QTest::newRow("an IPv6 proxy") << Variables{{u"https_proxy"_s, u"http://[2001:db8::7]:3128"_s}}
                                   << service << u"via [2001:db8::7]:3128"_s;

    const Variables proxied{{u"https_proxy"_s, corp}, {u"http_proxy"_s, corp}};
    const auto withNoProxy = [&proxied](const QString& name, const QString& value) {
        Variables variables = proxied;
        variables.insert(name, value);
        return variables;
    };
    QTest::newRow("no_proxy names the host")
        << withNoProxy(u"no_proxy"_s, u"api.example.com"_s) << service << u"direct"_s;
    QTest::newRow("no_proxy names the domain")
        << withNoProxy(u"no_proxy"_s, u"example.com"_s) << service << u"direct"_s;
    QTest::newRow("no_proxy names the domain with a leading dot")
        << withNoProxy(u"no_proxy"_s, u".example.com"_s) << service << u"direct"_s;
    QTest::newRow("no_proxy domain is no bare suffix of another name")
        << withNoProxy(u"no_proxy"_s, u"le.com"_s) << service << viaCorp;
    QTest::newRow("NO_PROXY in capitals, its names in mixed case")
        << withNoProxy(u"NO_PROXY"_s, u"API.Example.COM"_s) << service << u"direct"_s;
    QTest::newRow("no_proxy list separated by commas and spaces")
        << withNoProxy(u"no_proxy"_s, u"intranet, example.com  wiki"_s) << service << u"direct"_s;
    QTest::newRow("no_proxy star") << withNoProxy(u"no_proxy"_s, u"*"_s) << service << u"direct"_s;
    QTest::newRow("no_proxy names an address")
        << withNoProxy(u"no_proxy"_s, u"127.0.0.1"_s) << loopback << u"direct"_s;
    QTest::newRow("no_proxy names a range")
        << withNoProxy(u"no_proxy"_s, u"10.0.0.0/8,127.0.0.0/8"_s) << loopback << u"direct"_s;
    QTest::newRow("no_proxy names an IPv6 address in brackets")
        << withNoProxy(u"no_proxy"_s, u"[::1]"_s) << u"https://[::1]:8443/api"_s << u"direct"_s;
    // As in curl: loopback goes through the proxy unless the list names it.
    QTest::newRow("loopback is not exempt by itself") << proxied << loopback << viaCorp;
    QTest::newRow("localhost in no_proxy does not cover 127.0.0.1")
        << withNoProxy(u"no_proxy"_s, u"localhost"_s) << loopback << viaCorp;

    QTest::newRow("a SOCKS proxy is refused, not bypassed")
        << Variables{{u"all_proxy"_s, u"socks5h://ops:secret@127.0.0.1:1080"_s}} << service
        << u"The proxy socks5h://127.0.0.1:1080 named by all_proxy is not an http proxy, the "
           "only kind the console uses; the request was not sent."_s;
    QTest::newRow("an https proxy is refused")
        << Variables{{u"https_proxy"_s, u"https://proxy.corp"_s}} << service
        << u"The proxy https://proxy.corp:1080 named by https_proxy is not an http proxy, the "
           "only kind the console uses; the request was not sent."_s;
    QTest::newRow("an address that does not read is refused, its text not repeated")
        << Variables{{u"HTTPS_PROXY"_s, u"http://ops:secret@"_s}} << service
        << u"The proxy variable HTTPS_PROXY does not hold an address the console can read; the "
           "request was not sent."_s;
    QTest::newRow("no_proxy goes around even a refused proxy")
        << Variables{{u"all_proxy"_s, u"socks5://127.0.0.1:1080"_s}, {u"no_proxy"_s, u"*"_s}}
        << service << u"direct"_s;
}

void tst_HttpProxies::variablesChooseTheRoute()
{
    QFETCH(Variables, variables);
    QFETCH(QString, url);
    QFETCH(QString, expected);

    QCOMPARE(describe(proxyVariables(variables).routeFor(QUrl(url))), expected);
}

// https through a proxy: the proxy opens a tunnel with CONNECT and sees where the request goes,
// never what it carries; the server's certificate is checked against the server's name. A
// server that no_proxy names is reached directly.
void tst_HttpProxies::httpsTunnelsThroughTheProxy_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("tunnels");

    QTest::newRow("https_proxy") << u"https_proxy"_s << QString() << u"127.0.0.1"_s << true;
    QTest::newRow("all_proxy") << u"all_proxy"_s << QString() << u"127.0.0.1"_s << true;
    QTest::newRow("server named by its name")
        << u"https_proxy"_s << QString() << u"localhost"_s << true;
    QTest::newRow("no_proxy names the server's address")
        << u"https_proxy"_s << u"127.0.0.1"_s << u"127.0.0.1"_s << false;
    QTest::newRow("no_proxy names the server's name")
        << u"https_proxy"_s << u"localhost"_s << u"localhost"_s << false;
}

void tst_HttpProxies::httpsTunnelsThroughTheProxy()
{
    QFETCH(QString, variable);
    QFETCH(QString, noProxy);
    QFETCH(QString, host);
    QFETCH(bool, tunnels);

    FakeResearchService service;
    QVERIFY(service.startTls());
    service.route("POST", u"/api/modeler/scenario"_s,
                  FakeResearchService::Reply::text(200, "{\"scenario\":\"straddle\"}"));
    LoopbackProxy proxy;
    QVERIFY(proxy.start());
    QString proxyAddress = proxy.address();
    proxyAddress.replace(u"http://"_s, u"http://ops:s3cret@"_s);
    Variables variables{{variable, proxyAddress}};
    if (!noProxy.isEmpty())
        variables.insert(u"no_proxy"_s, noProxy);
    HttpTransport transport(proxyVariables(variables));

    HttpRequest request =
        get(u"https://%1:%2/api/modeler/scenario"_s.arg(host).arg(service.port()));
    request.method = "POST";
    request.headers = {{"X-Yarvo-Auth-Session", "tok_signed_in"}};
    request.body = QByteArrayLiteral("{\"prompt\":\"SPY straddle\"}");
    const HttpResponse response = await(transport.send(request));

    QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.body, QByteArray("{\"scenario\":\"straddle\"}"));
    QCOMPARE(service.requests().size(), 1);
    const FakeResearchService::Request& received = service.requests().first();
    QCOMPARE(received.header("X-Yarvo-Auth-Session"), QByteArray("tok_signed_in"));
    QCOMPARE(received.body, QByteArray("{\"prompt\":\"SPY straddle\"}"));
    QVERIFY2(!received.hasHeader("Proxy-Authorization"),
             "the proxy's credentials went into the tunnel, to the server");
    if (!tunnels) {
        QVERIFY(proxy.requests().isEmpty());
        return;
    }
    QCOMPARE(proxy.requests().size(), 1);
    const QByteArray server = host.toLatin1() + ':' + QByteArray::number(service.port());
    QCOMPARE(proxy.requests().first().line, "CONNECT " + server + " HTTP/1.1");
    QCOMPARE(proxy.requests().first().header("Host"), server);
    QCOMPARE(proxy.requests().first().header("Proxy-Authorization"),
             "Basic " + QByteArray("ops:s3cret").toBase64());
    for (const QByteArray& carried : {QByteArray("tok_signed_in"), QByteArray("SPY straddle"),
                                      QByteArray("/api/modeler/scenario")})
        QVERIFY2(!proxy.bytesFromClients().contains(carried),
                 qPrintable(u"the proxy saw \"%1\" in the clear"_s.arg(QLatin1String(carried))));
}

// The socket is connected to the proxy, but the certificate must be the server's: a server whose
// name only the proxy can resolve is reached and trusted under that name, and the proxy's own
// address would not match its certificate.
void tst_HttpProxies::tunnelChecksTheServersNameNotTheProxys()
{
    FakeResearchService service;
    QVERIFY(service.startTls(TestCertificates::Kind::otherName));
    service.route("GET", u"/api/auth/session"_s, FakeResearchService::Reply::text(200, "{}"));
    LoopbackProxy proxy;
    QVERIFY(proxy.start());
    proxy.resolveToLoopback(u"other-service.invalid"_s);
    HttpTransport transport(proxyVariables({{u"https_proxy"_s, proxy.address()}}));

    const HttpResponse response = await(transport.send(
        get(u"https://other-service.invalid:%1/api/auth/session"_s.arg(service.port()))));
    QVERIFY2(response.isSuccess(), qPrintable(response.transportError.value_or(QString())));
    QCOMPARE(response.body, QByteArray("{}"));
    QCOMPARE(service.requests().size(), 1);
    QCOMPARE(service.requests().first().header("Host"),
             "other-service.invalid:" + QByteArray::number(service.port()));
}

// Plain http (a research server on loopback) goes to the proxy with the whole URL on its request
// line, and the proxy's credentials with it.
void tst_HttpProxies::plainHttpGoesToTheProxyAsAWholeUrl()
{
    FakeResearchService service;
    QVERIFY(service.start());
    service.route("POST", u"/api/echo"_s, FakeResearchService::Reply::text(201, "kept"));
    LoopbackProxy proxy;
    QVERIFY(proxy.start());
    QString proxyAddress = proxy.address();
    proxyAddress.replace(u"http://"_s, u"http://ops:s3cret@"_s);
    HttpTransport transport(proxyVariables({{u"http_proxy"_s, proxyAddress}}));

    HttpRequest request = get(service.baseUrl() + u"/api/echo?symbol=SPY"_s);
    request.method = "POST";
    request.body = QByteArrayLiteral("{\"spot\":512.25}");
    const HttpResponse response = await(transport.send(request));

    QCOMPARE(response.statusCode, 201);
    QCOMPARE(response.body, QByteArray("kept"));
    QCOMPARE(proxy.requests().size(), 1);
    const LoopbackProxy::Request& sent = proxy.requests().first();
    QCOMPARE(sent.line, "POST " + service.baseUrl().toLatin1() + "/api/echo?symbol=SPY HTTP/1.1");
    QCOMPARE(sent.header("Host"), "127.0.0.1:" + QByteArray::number(service.port()));
    QCOMPARE(sent.header("Proxy-Authorization"), "Basic " + QByteArray("ops:s3cret").toBase64());
    QCOMPARE(service.requests().size(), 1);
    QCOMPARE(service.requests().first().query.queryItemValue(u"symbol"_s), u"SPY"_s);
    QCOMPARE(service.requests().first().body, QByteArray("{\"spot\":512.25}"));
}

// Qt reads the system's proxy settings itself and would apply them under the transport's own
// route, with rules of its own (http_proxy for https too). The transport's route is the only
// one: with no proxy for https, a server whose name only the proxy could resolve is not found.
void tst_HttpProxies::qtsOwnProxySettingsPlayNoPart()
{
    LoopbackProxy proxy;
    QVERIFY(proxy.start());
    proxy.resolveToLoopback(u"research.invalid"_s);
    qputenv("http_proxy", proxy.address().toLatin1());
    const auto restore = qScopeGuard([] { qunsetenv("http_proxy"); });
    HttpTransport transport(proxyVariables({{u"http_proxy"_s, proxy.address()}}));

    const HttpResponse response =
        await(transport.send(get(u"https://research.invalid:8443/api/auth/session"_s)));
    QCOMPARE(response.transportError,
             std::optional<QString>(u"A server with the specified hostname could not be found."_s));
    QVERIFY2(proxy.requests().isEmpty(), "an https request went through http_proxy");
}

// A proxy that cannot be reached or will not let the request through: the sentence names the
// proxy, so the user knows it was not the service that failed, and the service hears nothing.
void tst_HttpProxies::proxyFailuresNameTheProxy_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("proxyBehaviour");
    QTest::addColumn<QString>("expected"); // %1: the proxy, %2: the server

    const QString asksForCredentials =
        u"The proxy %1 asks for a user name and password (HTTP 407); give them in its address, "
        "as http://user:password@host:port."_s;
    QTest::newRow("refuses CONNECT")
        << u"https"_s << u"refuse 403"_s
        << u"The proxy %1 refused to open a connection to %2 (HTTP 403)."_s;
    QTest::newRow("refuses CONNECT with a gateway error")
        << u"https"_s << u"refuse 502"_s
        << u"The proxy %1 refused to open a connection to %2 (HTTP 502)."_s;
    QTest::newRow("asks for credentials") << u"https"_s << u"refuse 407"_s << asksForCredentials;
    QTest::newRow("refuses the credentials it was given")
        << u"https"_s << u"refuse 407, given ops:wrong"_s
        << u"The proxy %1 did not accept the user name and password in its address (HTTP 407)."_s;
    QTest::newRow("asks for credentials to forward plain http")
        << u"http"_s << u"refuse 407"_s << asksForCredentials;
    QTest::newRow("not listening, for https")
        << u"https"_s << u"closed port"_s << u"Could not connect to the proxy %1."_s;
    QTest::newRow("not listening, for plain http")
        << u"http"_s << u"closed port"_s << u"Could not connect to the proxy %1."_s;
    QTest::newRow("answers CONNECT with no HTTP")
        << u"https"_s << u"answer SSH-2.0-OpenSSH_9.2\r\n\r\n"_s
        << u"The proxy %1 did not answer in valid HTTP; the request was stopped."_s;
    QTest::newRow("says the tunnel is open and then talks in it")
        << u"https"_s << u"answer HTTP/1.1 200 OK\r\n\r\nHTTP/1.1 200 OK\r\n\r\n"_s
        << u"The proxy %1 did not answer in valid HTTP; the request was stopped."_s;
    QTest::newRow("closes before it answers")
        << u"https"_s << u"answer "_s
        << u"The proxy %1 closed the connection before it answered."_s;
    // Plain http is handed to the proxy whole: whatever comes back came through it.
    QTest::newRow("answers a request it was to forward with no HTTP")
        << u"http"_s << u"answer SSH-2.0-OpenSSH_9.2\r\n\r\n"_s
        << u"The answer that came through the proxy %1 is not valid HTTP; the request was "
           "stopped."_s;
    QTest::newRow("closes before it forwards an answer")
        << u"http"_s << u"answer "_s
        << u"The proxy %1 closed the connection before an answer came through it."_s;
    QTest::newRow("never answers CONNECT")
        << u"https"_s << u"silent"_s
        << u"The proxy %1 did not answer in time; the request timed out."_s;
    QTest::newRow("never answers a request it was to forward")
        << u"http"_s << u"silent"_s
        << u"The request timed out; no answer came through the proxy %1."_s;
    QTest::newRow("says the tunnel is open, then answers the handshake in plain HTTP")
        << u"https"_s << u"plain HTTP in the tunnel"_s
        << u"The proxy %1 accepted the connection to %2, but no secure connection could be made "
           "through it; the request was stopped."_s;
}

void tst_HttpProxies::proxyFailuresNameTheProxy()
{
    QFETCH(QString, scheme);
    QFETCH(QString, proxyBehaviour);
    QFETCH(QString, expected);

    FakeResearchService service;
    QVERIFY(scheme == u"https"_s ? service.startTls() : service.start());
    service.route("GET", u"/api/auth/session"_s, FakeResearchService::Reply::json({}));
    LoopbackProxy proxy;
    QVERIFY(proxy.start());
    QString proxyName = proxy.displayName();
    QString credentials;
    std::optional<MisbehavingProxy> misbehaving;
    if (proxyBehaviour == u"silent"_s || proxyBehaviour == u"plain HTTP in the tunnel"_s) {
        misbehaving.emplace(proxyBehaviour == u"silent"_s
                                ? MisbehavingProxy::Behaviour::silent
                                : MisbehavingProxy::Behaviour::plainHttpInTunnel);
        QVERIFY(misbehaving->start());
        proxyName = misbehaving->displayName();
    } else if (proxyBehaviour.startsWith(u"refuse "_s)) {
        proxy.refuseWith(proxyBehaviour.mid(7, 3).toInt());
        if (proxyBehaviour.contains(u", given "_s))
            credentials = proxyBehaviour.section(u", given "_s, 1) + u'@';
    } else if (proxyBehaviour.startsWith(u"answer "_s)) {
        proxy.answerWith(proxyBehaviour.mid(7).toLatin1());
    } else {
        proxyName = u"127.0.0.1:%1"_s.arg(closedPort());
    }
    HttpTransport transport(
        proxyVariables({{scheme + u"_proxy"_s, u"http://"_s + credentials + proxyName}}));

    HttpRequest request = get(service.baseUrl() + u"/api/auth/session"_s);
    // A proxy that never answers is waited for until the request's deadline, and no longer.
    if (proxyBehaviour == u"silent"_s)
        request.timeout = std::chrono::seconds(2);
    const HttpResponse response = await(transport.send(request));
    QVERIFY(!response.hasHttpStatus());
    QCOMPARE(response.transportError, std::optional<QString>(expected.arg(
                                          proxyName, u"127.0.0.1:%1"_s.arg(service.port()))));
    QVERIFY2(service.requests().isEmpty(), "the service heard the request");
}

// The session token and the recovery key travel only where TLS covers them end to end: through
// a proxy, https carries them inside the tunnel and plain http leaves them out before the
// request reaches the transport. No proxy on the way sees either.
void tst_HttpProxies::secretsNeverReachAProxy_data()
{
    QTest::addColumn<bool>("tls");

    QTest::newRow("https through the proxy's tunnel") << true;
    QTest::newRow("plain http forwarded by the proxy") << false;
}

void tst_HttpProxies::secretsNeverReachAProxy()
{
    QFETCH(bool, tls);

    FakeResearchService service;
    QVERIFY(tls ? service.startTls() : service.start());
    service.route("GET", u"/api/auth/session"_s, FakeResearchService::Reply::json({}));
    LoopbackProxy proxy;
    QVERIFY(proxy.start());
    HttpTransport transport(proxyVariables({{u"all_proxy"_s, proxy.address()}}));
    const ConsoleServiceClient client(transport, QUrl(service.baseUrl()));

    ServiceRequest request;
    request.path = u"/api/auth/session"_s;
    request.identityHeaders = {{u"X-Modeler-Session"_s, u"mac_0123"_s},
                               {u"X-Yarvo-Auth-Session"_s, u"tok_signed_in"_s},
                               {u"X-Modeler-Pass-Key"_s, u"yrv_pass_recovery"_s}};
    const ServiceReply reply = await(client.send(request));

    QCOMPARE(reply.statusCode, 200);
    QCOMPARE(proxy.requests().size(), 1);
    for (const QByteArray& secret : {QByteArray("tok_signed_in"), QByteArray("yrv_pass_recovery")})
        QVERIFY2(!proxy.bytesFromClients().contains(secret),
                 qPrintable(u"the proxy saw %1"_s.arg(QLatin1String(secret))));
    QCOMPARE(service.requests().size(), 1);
    QCOMPARE(service.requests().first().header("X-Modeler-Session"), QByteArray("mac_0123"));
    QCOMPARE(service.requests().first().hasHeader("X-Yarvo-Auth-Session"), tls);
    QCOMPARE(service.requests().first().hasHeader("X-Modeler-Pass-Key"), tls);
}

QTEST_GUILESS_MAIN(tst_HttpProxies)
#include "tst_HttpProxies.moc"
