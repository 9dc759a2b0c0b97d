/*
 * Sends one request per endpoint to a fake research service, over plain http and over TLS, and
 * checks which identity headers arrived. Each row fills an in-memory secret storage, lets the
 * identity store turn it into auth headers, and has the endpoint's client send them. The verdict
 * comes from the request the service recorded, never from the client's answer. The service has to
 * be started first, because the identity store and the clients are built from its base URL.
 */
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "support/FakeResearchService.h"
#include "support/InMemorySecretStorage.h"
#include "support/TestCoroutines.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs one request of the endpoint's client against the service and forgets the outcome: only
// what reached the service matters here.
template <typename T> void sendAndForget(QCoro::Task<T>&& task)
{
    // An exception from the client must not leave the test slot, because the header checks still
    // have to run after it.
    try {
        await(std::move(task));
    } catch (...) {
    }
}

} // namespace

// The session token and the recovery key restore the account anywhere: every client sends them
// only over TLS. Over plain http, the loopback research server or whatever listens on its port
// in its place, a request carries the client id alone.
class tst_SecretsOnlyOverTls : public QObject
{
    Q_OBJECT

private slots:
    void secretHeadersOnlyOverHttps_data();
    void secretHeadersOnlyOverHttps();
};

void tst_SecretsOnlyOverTls::secretHeadersOnlyOverHttps_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("tls");

    // Each name gives two rows, for example "assistant over http" and "assistant over https". A
    // name added here also needs a branch in the test body: one that matches none runs the account
    // request instead.
    for (const QString& endpoint : {u"assistant"_s, u"modeler"_s, u"comparative"_s, u"forecast"_s,
                                    u"position"_s, u"account"_s}) {
        QTest::addRow("%s over http", qPrintable(endpoint)) << endpoint << false;
        QTest::addRow("%s over https", qPrintable(endpoint)) << endpoint << true;
    }
}

void tst_SecretsOnlyOverTls::secretHeadersOnlyOverHttps()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, tls);

    FakeResearchService service;
    // QVERIFY returns on failure, so no request is tried against a service that did not start.
    QVERIFY(tls ? service.startTls() : service.start());
    HttpTransport transport;
    auto secrets = std::make_shared<InMemorySecretStorage>();
    // All three secrets are stored in both modes, so a header missing over http cannot be
    // explained by an empty storage.
    secrets->setString(u"mac_0123456789abcdef0123456789abcdef"_s,
                       ConsoleIdentityStore::clientIdKey);
    secrets->setString(u"tok_signed_in"_s, ConsoleIdentityStore::sessionTokenKey);
    secrets->setString(u"yrv_pass_recovery"_s, ConsoleIdentityStore::recoveryKeyKey);
    ConsoleIdentityStore store(service.baseUrl(), secrets, transport);
    // The lambda borrows the store, which outlives the clients because they live in inner blocks.
    // The assistant and the modeler receive headers computed once for the call; the other clients
    // receive the provider itself.
    const AuthHeaderProvider provider = [&store] { return store.authHeaders(); };
    // The forecast laboratory's embedding entry adds a token of its own: a bearer token.
    bool sendsBearerToken = false;

    if (endpoint == u"assistant"_s) {
        LiveNativeIntelligenceClient client(transport, service.baseUrl());
        sendAndForget(client.chat(u"What is the skew?"_s, std::nullopt, provider()));
    } else if (endpoint == u"modeler"_s) {
        LiveNativeModelerClient client(transport, service.baseUrl());
        sendAndForget(client.interpretScenario(u"SPY straddle"_s, ModelerPerspective::time,
                                               std::nullopt, provider()));
    } else if (endpoint == u"comparative"_s) {
        URLSessionComparativeValuationClient client(transport, QUrl(service.baseUrl()), provider);
        sendAndForget(client.fetchCapabilities());
    } else if (endpoint == u"forecast"_s) {
        NimboLabHTTPClient client(
            transport, service.baseUrl(), false,
            [] { return std::optional<QString>(u"embedding-host-token"_s); }, provider);
        sendsBearerToken = true;
        sendAndForget(client.fetchCatalog());
    } else if (endpoint == u"position"_s) {
        HTTPPositionAttributionClient client(transport, QUrl(service.baseUrl()), provider);
        sendAndForget(client.fetchPresets());
    } else {
        // The account has no separate client: the store sends the request itself, and an exception
        // from it is not swallowed here.
        await(store.fetchSession());
    }

    // This also guards first() below, which needs a non-empty list.
    QCOMPARE(service.requests().size(), 1);
    const FakeResearchService::Request& request = service.requests().first();
    QCOMPARE(request.header("X-Modeler-Session"),
             QByteArray("mac_0123456789abcdef0123456789abcdef"));
    QCOMPARE(request.hasHeader("X-Yarvo-Auth-Session"), tls);
    QCOMPARE(request.hasHeader("X-Modeler-Pass-Key"), tls);
    // Forecast over https expects the header; forecast over http does not, although the client
    // holds a token, and neither does the assistant over https.
    QCOMPARE(request.hasHeader("Authorization"), tls && sendsBearerToken);
    if (tls) {
        QCOMPARE(request.header("X-Yarvo-Auth-Session"), QByteArray("tok_signed_in"));
        QCOMPARE(request.header("X-Modeler-Pass-Key"), QByteArray("yrv_pass_recovery"));
    }
}

QTEST_GUILESS_MAIN(tst_SecretsOnlyOverTls)
#include "tst_SecretsOnlyOverTls.moc"
