/*
 * Drives a real ConsoleIdentityStore over HTTP against a fake service and checks what it sends,
 * publishes and keeps in secret storage. Before each test, init() builds a fresh service,
 * transport and in-memory storage; the test then seeds secrets, registers replies and makes the
 * store, in that order, because the store reads its secrets while it is being made. Calls such as
 * fetchSession() are coroutines, which await() runs to completion before the checks. The checks
 * look at both ends: the requests the service recorded, and the store's session, banners, headers
 * and stored values. Destroying the service stands for a lost network.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "support/FakeResearchService.h"
#include "support/InMemorySecretStorage.h"
#include "support/TestCoroutines.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The endpoint paths are spelled out here rather than taken from the store, so a path changed in
// the store alone makes these tests fail instead of following along.
const QString sessionPath = QStringLiteral("/api/auth/session");
const QString signOutPath = QStringLiteral("/api/auth/signout");
const QString deletePath = QStringLiteral("/api/auth/account/delete");
const QString recoveryPath = QStringLiteral("/api/auth/passkey/session");

// Names under which the secrets are stored. A store that looked under other names would no longer
// find values saved by an earlier run, so a rename has to show up here as a failure.
const QString clientIdKey = QStringLiteral("modeler_client_session");
const QString tokenKey = QStringLiteral("auth_session_token");
const QString recoveryKey = QStringLiteral("recovery_pass_key");

// Builds a session reply. An undefined argument leaves its field out, while a null or empty string
// is sent as such; the tests rely on this to tell a missing recovery key from a null and an empty
// one.
QJsonObject sessionJson(bool authenticated,
                        const QJsonValue& passKey = QJsonValue(QJsonValue::Undefined),
                        const QJsonValue& sessionToken = QJsonValue(QJsonValue::Undefined))
{
    // These fields go into every session. The identities array is needed even when empty: a test
    // below removes it and expects the reply to be rejected as a whole.
    QJsonObject session{{QStringLiteral("authenticated"), authenticated},
                        {QStringLiteral("email_is_private_relay"), false},
                        {QStringLiteral("identities"), QJsonArray()},
                        {QStringLiteral("watchlist"), QJsonArray{QStringLiteral("SPY")}}};
    // An anonymous session carries no account id, so sessionJson(false) has just the four base
    // fields.
    if (authenticated)
        session.insert(QStringLiteral("account_id"), QStringLiteral("acct_7"));
    if (!passKey.isUndefined())
        session.insert(QStringLiteral("pass_key"), passKey);
    if (!sessionToken.isUndefined())
        session.insert(QStringLiteral("session_token"), sessionToken);
    return session;
}

// Observes every published property of a store at once.
struct StoreObserver
{
    // The spies count from construction on, so create the observer after the set-up calls;
    // otherwise the changes those make would be part of total().
    explicit StoreObserver(ConsoleIdentityStore& store)
        : session(&store, &ConsoleIdentityStore::sessionChanged),
          loading(&store, &ConsoleIdentityStore::isLoadingChanged),
          status(&store, &ConsoleIdentityStore::statusBannerChanged),
          error(&store, &ConsoleIdentityStore::errorBannerChanged)
    {
    }
    // A total of 0 proves that none of the four signals fired, which is stronger than comparing
    // values: it also catches a property that changed and then changed back.
    int total() const
    {
        // The cast is there because count() returns a type wider than int in Qt 6 on 64-bit
        // platforms.
        return int(session.count() + loading.count() + status.count() + error.count());
    }

    QSignalSpy session;
    QSignalSpy loading;
    QSignalSpy status;
    QSignalSpy error;
};

} // namespace

// Qt Test runs the private slots as tests, except init(), which it calls before each one. A slot
// ending in _data supplies rows to the slot of the same name, which then runs once per row.
class tst_ConsoleIdentityStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void clientIdIsCreatedOnceAndSent();
    void headersOnlyForStoredSecrets_data();
    void headersOnlyForStoredSecrets();
    void accountPathReplacesTheBasePath();
    void refusedBaseUrlFallsBackToProduction_data();
    void refusedBaseUrlFallsBackToProduction();
    void secretsPersistenceIsExposed();
    void secretsReadLateKeepWhatThisRunStored();

    void sessionFetchFailuresAreSilent_data();
    void sessionFetchFailuresAreSilent();
    void sessionFetchStoresOnlyANonEmptyRecoveryKey_data();
    void sessionFetchStoresOnlyANonEmptyRecoveryKey();
    void refreshAllClearsLoadingEvenWhenTheFetchFails_data();
    void refreshAllClearsLoadingEvenWhenTheFetchFails();
    void currentPassKey();

    void errorTextsOfAccountRequests_data();
    void errorTextsOfAccountRequests();
    void deletionConflictKeepsTheAccount();
    void deletionSucceeds();

    void signOutOnline();
    void signOutOffline();

    void recoveryKeyIsTrimmed();
    void recoveryKeyOfOnlyWhiteSpaceSendsNothing();
    void recoveryFailureKeepsEverything();
    void storeGoneBeforeTheAnswer_data();
    void storeGoneBeforeTheAnswer();

private:
    // The helpers stay outside the private slots section, since Qt Test would run a slot such as
    // signIn() as a test of its own.
    std::unique_ptr<ConsoleIdentityStore> makeStore(const QString& baseUrl);
    void signIn(); // stores a token and a key, and publishes an authenticated session

    // The fixture keeps these after handing them to a store, so a test can destroy the service in
    // mid-run or read and change the storage behind the store's back.
    std::unique_ptr<FakeResearchService> m_service;
    std::unique_ptr<HttpTransport> m_http;
    std::shared_ptr<InMemorySecretStorage> m_secrets;
};

// Runs before each data row as well, so no row sees the routes, recorded requests or secrets of
// the one before. If the service fails to start, QVERIFY fails here and Qt Test skips the test
// function.
void tst_ConsoleIdentityStore::init()
{
    m_service = std::make_unique<FakeResearchService>();
    QVERIFY(m_service->startTls());
    m_http = std::make_unique<HttpTransport>();
    m_secrets = std::make_shared<InMemorySecretStorage>();
}

// The storage is shared with the store, so values the store writes can be read back through
// m_secrets. Calling this twice within a test imitates a relaunch on the same machine, as both
// stores get the same storage.
std::unique_ptr<ConsoleIdentityStore> tst_ConsoleIdentityStore::makeStore(const QString& baseUrl)
{
    return std::make_unique<ConsoleIdentityStore>(baseUrl, m_secrets, *m_http);
}

// Writes two values to storage and does nothing else, so session() stays empty until a test
// fetches one. Call it before makeStore(): a store that has already read its secrets does not
// notice later changes to the storage.
void tst_ConsoleIdentityStore::signIn()
{
    m_secrets->setString(QStringLiteral("tok_live"), tokenKey);
    m_secrets->setString(QStringLiteral("yrv_pass_live"), recoveryKey);
}

void tst_ConsoleIdentityStore::clientIdIsCreatedOnceAndSent()
{
    m_service->route("GET", sessionPath, FakeResearchService::Reply::json(sessionJson(false)));
    const auto store = makeStore(m_service->baseUrl());
    // Read before any request is made, which shows that making the store is enough to create and
    // save the id.
    const std::optional<QString> clientId = m_secrets->string(clientIdKey);
    QVERIFY(clientId);
    // The prefix and 32 lowercase hex digits give 36 characters. The anchors at both ends reject a
    // longer id or one with dashes or capitals.
    static const QRegularExpression shape(QStringLiteral("^mac_[0-9a-f]{32}$"));
    QVERIFY2(shape.match(*clientId).hasMatch(), qPrintable(*clientId));

    await(store->fetchSession());
    QCOMPARE(m_service->requests().size(), 1);
    const FakeResearchService::Request& request = m_service->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, sessionPath);
    QCOMPARE(request.header("X-Modeler-Session"), clientId->toUtf8());
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    // With no token or recovery key stored, their headers must be absent altogether, not sent with
    // an empty value. A GET has no body either, hence no Content-Type.
    QVERIFY(!request.hasHeader("X-Yarvo-Auth-Session"));
    QVERIFY(!request.hasHeader("X-Modeler-Pass-Key"));
    QVERIFY(!request.hasHeader("Content-Type"));
    QVERIFY(request.body.isEmpty());

    // A later launch keeps the installation's id.
    const auto relaunched = makeStore(m_service->baseUrl());
    QCOMPARE(m_secrets->string(clientIdKey), clientId);
    // The whole map is compared, so an additional header would fail as well as a changed id.
    QCOMPARE(relaunched->authHeaders(),
             (AuthHeaders{{QStringLiteral("X-Modeler-Session"), *clientId}}));
}

void tst_ConsoleIdentityStore::headersOnlyForStoredSecrets_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<std::optional<QString>>("key");

    // Token and recovery key are independent of each other: the four rows cover each combination
    // of present and absent.
    QTest::newRow("client id only") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("token only") << std::optional<QString>(QStringLiteral("tok_9"))
                                << std::optional<QString>();
    QTest::newRow("recovery key only")
        << std::optional<QString>() << std::optional<QString>(QStringLiteral("yrv_pass_9"));
    QTest::newRow("all three") << std::optional<QString>(QStringLiteral("tok_9"))
                               << std::optional<QString>(QStringLiteral("yrv_pass_9"));
}

void tst_ConsoleIdentityStore::headersOnlyForStoredSecrets()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(std::optional<QString>, key);
    // A client id seeded beforehand makes the expected headers predictable, and shows that the
    // store adopts an existing id instead of making a new one.
    m_secrets->setString(QStringLiteral("mac_0123456789abcdef0123456789abcdef"), clientIdKey);
    // An empty optional stands for a secret that is not stored, so the same two calls serve all
    // the rows.
    m_secrets->setString(token, tokenKey);
    m_secrets->setString(key, recoveryKey);
    m_service->route("GET", sessionPath, FakeResearchService::Reply::json(sessionJson(false)));
    const auto store = makeStore(m_service->baseUrl());

    // Starts from the client id, which is expected in every row, and adds a header for each secret
    // the row has. "token only" thus expects two entries and "all three" expects three.
    AuthHeaders expected{{QStringLiteral("X-Modeler-Session"),
                          QStringLiteral("mac_0123456789abcdef0123456789abcdef")}};
    if (token)
        expected.insert(QStringLiteral("X-Yarvo-Auth-Session"), *token);
    if (key)
        expected.insert(QStringLiteral("X-Modeler-Pass-Key"), *key);
    QCOMPARE(store->authHeaders(), expected);

    await(store->fetchSession());
    const FakeResearchService::Request& request = m_service->requests().first();
    // Checks what went over the wire, not just what authHeaders() reports. For an absent secret
    // both sides of the second comparison are empty, so the hasHeader() check is the one that
    // tells absent from empty.
    for (const QString& name :
         {QStringLiteral("X-Modeler-Session"), QStringLiteral("X-Yarvo-Auth-Session"),
          QStringLiteral("X-Modeler-Pass-Key")}) {
        QCOMPARE(request.hasHeader(name.toUtf8()), expected.contains(name));
        QCOMPARE(QString::fromUtf8(request.header(name.toUtf8())), expected.value(name));
    }

    // Read once and held in memory: another program's change of the storage does not reach the
    // headers, and asking for them reads nothing again.
    m_secrets->setString(std::nullopt, tokenKey);
    QCOMPARE(store->authHeaders(), expected);
    QCOMPARE(m_secrets->loadCount, 1);
}

void tst_ConsoleIdentityStore::accountPathReplacesTheBasePath()
{
    m_service->route("GET", sessionPath, FakeResearchService::Reply::json(sessionJson(false)));
    // The path of the base URL is dropped, not extended: the request must arrive at
    // /api/auth/session and not at /research/v2/api/auth/session. The trailing slash must not
    // leave a double slash either.
    const auto store = makeStore(m_service->baseUrl() + QStringLiteral("/research/v2/"));
    await(store->fetchSession());
    QCOMPARE(m_service->requestCount(sessionPath), 1);
    // The route exists just for the exact path, so a published session confirms that the request
    // got its answer there.
    QVERIFY(store->session());
}

void tst_ConsoleIdentityStore::refusedBaseUrlFallsBackToProduction_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<bool>("kept");

    // Plain http is accepted for the loopback address, port included, yet refused for the
    // production host two rows further down. A foreign host is refused even over https.
    QTest::newRow("loopback kept") << QStringLiteral("http://127.0.0.1:8000") << true;
    QTest::newRow("another host") << QStringLiteral("https://accounts.example.org") << false;
    QTest::newRow("production over http")
        << QStringLiteral("http://") + LiveConsoleQuantTransport::productionHost() << false;
    QTest::newRow("not a URL") << QStringLiteral("::::") << false;
}

void tst_ConsoleIdentityStore::refusedBaseUrlFallsBackToProduction()
{
    QFETCH(QString, baseUrl);
    QFETCH(bool, kept);
    const auto store = makeStore(baseUrl);
    // A refused URL gives neither an error nor an empty base: the store silently uses the
    // production origin. Nothing is requested in this test, so no row contacts a real host.
    QCOMPARE(store->baseURL(),
             kept ? QUrl(baseUrl) : LiveConsoleQuantTransport::productionOrigin());
}

void tst_ConsoleIdentityStore::secretsPersistenceIsExposed()
{
    using Availability = ConsoleSecretStorage::Availability;
    const auto store = makeStore(m_service->baseUrl());
    QCOMPARE(store->secretsAvailability(), Availability::memoryOnly);
    // The spy is attached after the first check, so the count of 1 belongs to the switch to
    // waiting alone. It shows that the store passes on the storage's own change.
    QSignalSpy changes(store.get(), &ConsoleIdentityStore::secretsAvailabilityChanged);
    m_secrets->setAvailability(Availability::waiting);
    QCOMPARE(store->secretsAvailability(), Availability::waiting);
    QCOMPARE(changes.count(), 1);
    // Storage built with true reports itself as persistent, while the default used by init()
    // reports memoryOnly. A new store is made for it because the earlier one was given the old
    // storage.
    m_secrets = std::make_shared<InMemorySecretStorage>(true);
    QCOMPARE(makeStore(m_service->baseUrl())->secretsAvailability(), Availability::persistent);
}

// A keyring that answers only after the user typed its password: meanwhile the store sends what
// it holds, makes no client id (one may be stored), and what this run stored wins over the
// older answer, which still brings the client id.
void tst_ConsoleIdentityStore::secretsReadLateKeepWhatThisRunStored()
{
    // All three values are stored before the store exists, and each differs from what is typed
    // later, so the checks can tell which source won.
    const QString storedClientId = QStringLiteral("mac_0123456789abcdef0123456789abcdef");
    m_secrets->setString(storedClientId, clientIdKey);
    m_secrets->setString(QStringLiteral("tok_stored"), tokenKey);
    m_secrets->setString(QStringLiteral("yrv_pass_stored"), recoveryKey);
    // Has to be set before makeStore(), because the store asks for its secrets while it is being
    // made.
    m_secrets->holdLoad = true;
    m_service->route("POST", QStringLiteral("/api/auth/passkey/session"),
                     FakeResearchService::Reply::json(sessionJson(
                         true, QStringLiteral("yrv_pass_typed"), QStringLiteral("tok_typed"))));
    const auto store = makeStore(m_service->baseUrl());
    QSignalSpy secretsChanged(store.get(), &ConsoleIdentityStore::storedSecretsChanged);

    // Until the storage answers, the store has nothing to send, not even a client id. A write
    // count of 0 confirms that it did not save a new id, which would have overwritten the stored
    // one.
    QVERIFY(!store->secretsLoaded());
    QCOMPARE(store->authHeaders(), AuthHeaders());
    QCOMPARE(m_secrets->writeCount, 0);
    // Recovery works while the load is still pending. Its request goes out without a client id,
    // and the token and key from the reply take effect at once.
    await(store->recoverWithPassKey(QStringLiteral("yrv_pass_typed")));
    QVERIFY(!m_service->requests().first().hasHeader("X-Modeler-Session"));
    const AuthHeaders restored{
        {QStringLiteral("X-Yarvo-Auth-Session"), QStringLiteral("tok_typed")},
        {QStringLiteral("X-Modeler-Pass-Key"), QStringLiteral("yrv_pass_typed")}};
    QCOMPARE(store->authHeaders(), restored);
    // The new token reaches the storage before the load is answered, so it would survive if the
    // program ended while the keyring was still locked.
    QCOMPARE(m_secrets->string(tokenKey), std::optional<QString>(QStringLiteral("tok_typed")));

    // The late answer is merged value by value. It brings tok_stored, yrv_pass_stored and the
    // client id; the first two lose to tok_typed and yrv_pass_typed, and the id is taken because
    // the store held none.
    m_secrets->answerLoad();
    QVERIFY(store->secretsLoaded());
    AuthHeaders expected = restored;
    expected.insert(QStringLiteral("X-Modeler-Session"), storedClientId);
    QCOMPARE(store->authHeaders(), expected);
    QCOMPARE(store->currentPassKey(), std::optional<QString>(QStringLiteral("yrv_pass_typed")));
    // Storage must agree with memory after the merge, or the next launch would read back the older
    // key or a different client id.
    QCOMPARE(m_secrets->string(clientIdKey), std::optional<QString>(storedClientId));
    QCOMPARE(m_secrets->string(recoveryKey),
             std::optional<QString>(QStringLiteral("yrv_pass_typed")));
    QVERIFY(!secretsChanged.isEmpty());
}

void tst_ConsoleIdentityStore::sessionFetchFailuresAreSilent_data()
{
    QTest::addColumn<FakeResearchService::Reply>("reply");
    QTest::addColumn<bool>("serverGone");

    QTest::newRow("204 with an empty body")
        << FakeResearchService::Reply::text(204, QByteArray()) << false;
    QTest::newRow("not JSON") << FakeResearchService::Reply::text(200, "<html>maintenance</html>",
                                                                  "text/html")
                              << false;
    // The reply carries a new key and token but lacks a required field. If the store saved secrets
    // before it had accepted the whole session, the header comparison at the end of the test would
    // fail.
    QTest::newRow("identities missing") << [] {
        QJsonObject session =
            sessionJson(true, QStringLiteral("yrv_pass_new"), QStringLiteral("tok_new"));
        session.remove(QStringLiteral("identities"));
        return FakeResearchService::Reply::json(session);
    }() << false;
    QTest::newRow("server error") << FakeResearchService::Reply::json(
                                         500, {{QStringLiteral("error"), QStringLiteral("down")}})
                                  << false;
    // The reply is a placeholder: with serverGone set, the service is destroyed before the fetch,
    // so nothing is there to send it.
    QTest::newRow("connection refused") << FakeResearchService::Reply() << true;
}

void tst_ConsoleIdentityStore::sessionFetchFailuresAreSilent()
{
    QFETCH(FakeResearchService::Reply, reply);
    QFETCH(bool, serverGone);
    // A restore publishes a session and a status; a refused deletion adds an error banner.
    m_service->route("POST", recoveryPath,
                     FakeResearchService::Reply::json(sessionJson(
                         true, QStringLiteral("yrv_pass_live"), QStringLiteral("tok_live"))));
    m_service->route("POST", deletePath,
                     FakeResearchService::Reply::json(
                         409, {{QStringLiteral("error"), QStringLiteral("Not now.")}}));
    m_service->route("GET", sessionPath, reply);
    const auto store = makeStore(m_service->baseUrl());
    // Fills the session and both banners, so that a fetch which wrongly cleared one of them would
    // be noticed. The order matters: recovery sets the status, and the refused deletion adds its
    // error without removing that status.
    await(store->recoverWithPassKey(QStringLiteral("yrv_pass_live")));
    await(store->deleteAccount());
    QVERIFY(store->session() && store->statusBanner() && store->errorBanner());
    const auto session = store->session();
    const auto status = store->statusBanner();
    const auto error = store->errorBanner();
    const AuthHeaders secretsBefore = store->authHeaders();
    // Three entries are the client id, token and recovery key. Without this check, comparing an
    // empty map with an empty map later would prove nothing.
    QCOMPARE(secretsBefore.size(), 3);

    // The service can go only now, since the recovery and the deletion above needed its answers.
    if (serverGone)
        m_service.reset();
    StoreObserver observer(*store);
    await(store->fetchSession());
    QCOMPARE(store->session(), session);
    QCOMPARE(store->statusBanner(), status);
    QCOMPARE(store->errorBanner(), error);
    QVERIFY(!store->isLoading());
    // Loading is counted too: a plain fetchSession() does not switch it on even for a moment, in
    // contrast to refreshAll().
    QCOMPARE(observer.total(), 0);
    QCOMPARE(store->authHeaders(), secretsBefore);
}

void tst_ConsoleIdentityStore::sessionFetchStoresOnlyANonEmptyRecoveryKey_data()
{
    QTest::addColumn<QJsonValue>("passKey");
    QTest::addColumn<QString>("storedAfter");

    QTest::newRow("new key replaces the stored one")
        << QJsonValue(QStringLiteral("yrv_pass_new")) << QStringLiteral("yrv_pass_new");
    // An empty, null or missing key means that the service gave none, not that the key was
    // revoked. Storing it would lose the user's only local copy, so yrv_pass_live has to stay.
    QTest::newRow("empty key leaves it")
        << QJsonValue(QString()) << QStringLiteral("yrv_pass_live");
    QTest::newRow("null key leaves it") << QJsonValue() << QStringLiteral("yrv_pass_live");
    QTest::newRow("missing key leaves it")
        << QJsonValue(QJsonValue::Undefined) << QStringLiteral("yrv_pass_live");
}

void tst_ConsoleIdentityStore::sessionFetchStoresOnlyANonEmptyRecoveryKey()
{
    QFETCH(QJsonValue, passKey);
    QFETCH(QString, storedAfter);
    signIn();
    m_service->route("GET", sessionPath,
                     FakeResearchService::Reply::json(
                         sessionJson(true, passKey, QStringLiteral("tok_from_fetch"))));
    const auto store = makeStore(m_service->baseUrl());
    await(store->fetchSession());
    QVERIFY(store->session());
    QCOMPARE(m_secrets->string(recoveryKey), std::optional<QString>(storedAfter));
    // The reply also carried tok_from_fetch, but a session fetch does not replace the stored
    // token. Recovery does, as recoveryKeyIsTrimmed() shows.
    QCOMPARE(m_secrets->string(tokenKey), std::optional<QString>(QStringLiteral("tok_live")));
}

// One good and one failing reply share the same checks, because loading and the error banner must
// end up the same either way.
void tst_ConsoleIdentityStore::refreshAllClearsLoadingEvenWhenTheFetchFails_data()
{
    QTest::addColumn<FakeResearchService::Reply>("reply");
    QTest::newRow("session arrives") << FakeResearchService::Reply::json(sessionJson(false));
    QTest::newRow("session fails") << FakeResearchService::Reply::text(502, "bad gateway");
}

void tst_ConsoleIdentityStore::refreshAllClearsLoadingEvenWhenTheFetchFails()
{
    QFETCH(FakeResearchService::Reply, reply);
    m_service->route("GET", sessionPath, reply);
    const auto store = makeStore(m_service->baseUrl());
    QSignalSpy loading(store.get(), &ConsoleIdentityStore::isLoadingChanged);
    bool loadingWhileRequested = false;
    // Reads the flag at the moment the request arrives. After await() it is false again, so
    // checking it then could not show that it had ever been on.
    connect(m_service.get(), &FakeResearchService::requestReceived, this,
            [&] { loadingWhileRequested = store->isLoading(); });

    await(store->refreshAll());
    QVERIFY(loadingWhileRequested);
    QVERIFY(!store->isLoading());
    // Exactly two changes, on and then off. More would mean that the indicator flickers during a
    // single refresh.
    QCOMPARE(loading.count(), 2);
    QCOMPARE(store->errorBanner(), std::optional<QString>());
}

void tst_ConsoleIdentityStore::currentPassKey()
{
    signIn();
    // The two fetches get different replies in turn: first a session with an empty key, then one
    // with a null key.
    m_service->routeSequence("GET", sessionPath,
                             {FakeResearchService::Reply::json(sessionJson(true, QString())),
                              FakeResearchService::Reply::json(sessionJson(true, QJsonValue()))});
    const auto store = makeStore(m_service->baseUrl());
    // No session has been fetched yet, so the stored key is the answer. Afterwards the session's
    // own key takes precedence even when it is empty, and only a null one falls back to storage.
    // The last check also shows that the empty key did not overwrite the stored one.
    QCOMPARE(store->currentPassKey(), std::optional<QString>(QStringLiteral("yrv_pass_live")));
    await(store->fetchSession());
    QCOMPARE(store->currentPassKey(),
             std::optional<QString>(QString())); // the session's own, empty
    await(store->fetchSession());
    QCOMPARE(store->currentPassKey(), std::optional<QString>(QStringLiteral("yrv_pass_live")));
}

// The banner is built from the status code and the text in the reply's "error" field. Where the
// body has no such text, because it is HTML, empty, not an object or holds a number there, a fixed
// phrase takes its place, so raw markup does not reach the user.
void tst_ConsoleIdentityStore::errorTextsOfAccountRequests_data()
{
    QTest::addColumn<FakeResearchService::Reply>("reply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("401 with the service's text")
        << FakeResearchService::Reply::json(
               401, {{QStringLiteral("error"), QStringLiteral("Session expired.")}})
        << QStringLiteral("Server returned HTTP 401: Session expired.");
    QTest::newRow("500 with HTML")
        << FakeResearchService::Reply::text(500, "<html><h1>Internal Server Error</h1></html>",
                                            "text/html")
        << QStringLiteral("Server returned HTTP 500: Account request failed.");
    QTest::newRow("error that is not text")
        << FakeResearchService::Reply::json(400, {{QStringLiteral("error"), 42}})
        << QStringLiteral("Server returned HTTP 400: Account request failed.");
    QTest::newRow("object without error")
        << FakeResearchService::Reply::json(403,
                                            {{QStringLiteral("message"), QStringLiteral("nope")}})
        << QStringLiteral("Server returned HTTP 403: Account request failed.");
    // Valid JSON that contains the word "error", but as an array element and not as a field, so it
    // must not be picked up as the message.
    QTest::newRow("array body") << FakeResearchService::Reply::text(422, "[\"error\"]",
                                                                    "application/json")
                                << QStringLiteral(
                                       "Server returned HTTP 422: Account request failed.");
    QTest::newRow("empty body") << FakeResearchService::Reply::text(503, QByteArray())
                                << QStringLiteral(
                                       "Server returned HTTP 503: Account request failed.");
}

void tst_ConsoleIdentityStore::errorTextsOfAccountRequests()
{
    QFETCH(FakeResearchService::Reply, reply);
    QFETCH(QString, expected);
    m_service->route("POST", deletePath, reply);
    const auto store = makeStore(m_service->baseUrl());
    await(store->deleteAccount());
    QCOMPARE(store->errorBanner(), std::optional<QString>(expected));
}

void tst_ConsoleIdentityStore::deletionConflictKeepsTheAccount()
{
    signIn();
    m_service->route(
        "GET", sessionPath,
        FakeResearchService::Reply::json(sessionJson(true, QStringLiteral("yrv_pass_live"))));
    m_service->route(
        "POST", deletePath,
        FakeResearchService::Reply::json(
            409, {{QStringLiteral("error"), QStringLiteral("Open positions remain.")}}));
    const auto store = makeStore(m_service->baseUrl());
    // The fetch publishes a session first; without one, the later comparison would hold even if a
    // refused deletion cleared the session.
    await(store->fetchSession());
    const auto session = store->session();
    const AuthHeaders headers = store->authHeaders();

    // A refusal changes nothing except the error banner. Secrets must not be dropped before the
    // service has agreed, or the user would be locked out of an account that still exists.
    await(store->deleteAccount());
    QCOMPARE(store->errorBanner(), std::optional<QString>(QStringLiteral(
                                       "Server returned HTTP 409: Open positions remain.")));
    QCOMPARE(store->statusBanner(), std::optional<QString>());
    QCOMPARE(store->session(), session);
    QCOMPARE(store->authHeaders(), headers);
    QVERIFY(!store->isLoading());
}

void tst_ConsoleIdentityStore::deletionSucceeds()
{
    signIn();
    // Status 202 with a plain-text body counts as success, so the store must neither insist on 200
    // nor try to decode the body.
    m_service->route("POST", deletePath, FakeResearchService::Reply::text(202, "accepted"));
    const auto store = makeStore(m_service->baseUrl());
    // Has to come after makeStore(), which creates the id; before that the optional is empty and
    // must not be dereferenced.
    const QString clientId = *m_secrets->string(clientIdKey);

    await(store->deleteAccount());
    const FakeResearchService::Request request = m_service->requests(deletePath).first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.jsonBody(), (QJsonObject{{QStringLiteral("confirm_deletion"), true}}));
    // The request still carries the token, so the secrets may be erased only after it has been
    // sent.
    QCOMPARE(request.header("X-Yarvo-Auth-Session"), QByteArray("tok_live"));
    QCOMPARE(store->statusBanner(),
             std::optional<QString>(QStringLiteral("Your Yarvo account has been deleted.")));
    QCOMPARE(store->errorBanner(), std::optional<QString>());
    QCOMPARE(store->session(), std::optional<ConsoleIdentitySnapshot>());
    QCOMPARE(m_secrets->string(tokenKey), std::optional<QString>());
    QCOMPARE(m_secrets->string(recoveryKey), std::optional<QString>());
    // The client id belongs to the installation and not to the account, so it outlives the
    // deletion. No session is fetched afterwards either: session() simply becomes empty.
    QCOMPARE(m_secrets->string(clientIdKey), std::optional<QString>(clientId));
    QCOMPARE(m_service->requestCount(sessionPath), 0);
    QVERIFY(!store->isLoading());
}

void tst_ConsoleIdentityStore::signOutOnline()
{
    signIn();
    m_service->route("POST", signOutPath, FakeResearchService::Reply::json({}));
    m_service->route("GET", sessionPath, FakeResearchService::Reply::json(sessionJson(false)));
    const auto store = makeStore(m_service->baseUrl());
    const QString clientId = *m_secrets->string(clientIdKey);

    // Sign-out makes two requests in a fixed order: the POST, still with the token so that the
    // service knows which session to end, and then a session fetch without it.
    await(store->signOut());
    const FakeResearchService::Request signOutRequest = m_service->requests(signOutPath).first();
    QCOMPARE(signOutRequest.header("X-Yarvo-Auth-Session"), QByteArray("tok_live"));
    QCOMPARE(signOutRequest.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(signOutRequest.body, QByteArray("{}"));

    const FakeResearchService::Request followUp = m_service->requests(sessionPath).first();
    // Both secrets must be gone before the follow-up is sent. With the old token or key attached,
    // the service could recognise the account again.
    QVERIFY(!followUp.hasHeader("X-Yarvo-Auth-Session"));
    QVERIFY(!followUp.hasHeader("X-Modeler-Pass-Key"));
    QCOMPARE(followUp.header("X-Modeler-Session"), clientId.toUtf8());

    // The follow-up's answer is published, so online sign-out ends with an anonymous session.
    // Offline there is no answer and session() ends up empty.
    QVERIFY(store->session());
    QVERIFY(!store->session()->authenticated);
    QCOMPARE(store->statusBanner(),
             std::optional<QString>(QStringLiteral("Signed out of Yarvo Console.")));
    QVERIFY(!store->isLoading());
}

void tst_ConsoleIdentityStore::signOutOffline()
{
    signIn();
    m_service->route(
        "GET", sessionPath,
        FakeResearchService::Reply::json(sessionJson(true, QStringLiteral("yrv_pass_live"))));
    const auto store = makeStore(m_service->baseUrl());
    // Signed in for real first, so that the empty session checked at the end is the work of
    // signOut().
    await(store->fetchSession());
    QVERIFY(store->session());
    const QString clientId = *m_secrets->string(clientIdKey);

    m_service.reset(); // the network is gone
    // Both the POST and the follow-up fetch fail here, yet sign-out counts as done: the secrets
    // are erased, the status text is the same as online and no error appears. The user can leave
    // the account on this machine without a network.
    await(store->signOut());
    QCOMPARE(m_secrets->string(tokenKey), std::optional<QString>());
    QCOMPARE(m_secrets->string(recoveryKey), std::optional<QString>());
    QCOMPARE(m_secrets->string(clientIdKey), std::optional<QString>(clientId));
    QCOMPARE(store->statusBanner(),
             std::optional<QString>(QStringLiteral("Signed out of Yarvo Console.")));
    QCOMPARE(store->errorBanner(), std::optional<QString>());
    QCOMPARE(store->session(), std::optional<ConsoleIdentitySnapshot>());
    QVERIFY(!store->isLoading());
}

void tst_ConsoleIdentityStore::recoveryKeyIsTrimmed()
{
    m_service->route("POST", recoveryPath,
                     FakeResearchService::Reply::json(sessionJson(
                         true, QStringLiteral("yrv_pass_issued"), QStringLiteral("tok_restored"))));
    const auto store = makeStore(m_service->baseUrl());

    // Pasted keys often bring spaces or a line break along. "  yrv_pass_typed \n" is sent as
    // "yrv_pass_typed".
    await(store->recoverWithPassKey(QStringLiteral("  yrv_pass_typed \n")));
    const FakeResearchService::Request request = m_service->requests(recoveryPath).first();
    QCOMPARE(request.jsonBody(),
             (QJsonObject{{QStringLiteral("pass_key"), QStringLiteral("yrv_pass_typed")},
                          {QStringLiteral("platform"), QStringLiteral("macos")}}));
    QCOMPARE(store->statusBanner(),
             std::optional<QString>(
                 QStringLiteral("Account restored and synchronized across Yarvo Console.")));
    QCOMPARE(store->errorBanner(), std::optional<QString>());
    QVERIFY(store->session() && store->session()->authenticated);
    QCOMPARE(m_secrets->string(tokenKey), std::optional<QString>(QStringLiteral("tok_restored")));
    // The key kept is the one from the reply, not the one typed. The two differ in this test so
    // that a mix-up would show.
    QCOMPARE(m_secrets->string(recoveryKey),
             std::optional<QString>(QStringLiteral("yrv_pass_issued")));
    QVERIFY(!store->isLoading());
}

void tst_ConsoleIdentityStore::recoveryKeyOfOnlyWhiteSpaceSendsNothing()
{
    const auto store = makeStore(m_service->baseUrl());
    // No route is registered, and the store must return before it sends anything or switches
    // loading on. The two calls cover a key that is empty after trimming and one that was empty
    // from the start.
    StoreObserver observer(*store);
    await(store->recoverWithPassKey(QStringLiteral(" \t\n ")));
    await(store->recoverWithPassKey(QString()));
    QVERIFY(m_service->requests().isEmpty());
    QCOMPARE(observer.total(), 0);
}

void tst_ConsoleIdentityStore::recoveryFailureKeepsEverything()
{
    m_service->route(
        "POST", recoveryPath,
        FakeResearchService::Reply::json(
            401, {{QStringLiteral("error"), QStringLiteral("Unknown recovery key.")}}));
    const auto store = makeStore(m_service->baseUrl());
    // Starts without stored secrets, so any token or key found afterwards would have come from the
    // failed attempt.
    await(store->recoverWithPassKey(QStringLiteral("yrv_pass_wrong")));
    QCOMPARE(store->errorBanner(), std::optional<QString>(QStringLiteral(
                                       "Server returned HTTP 401: Unknown recovery key.")));
    QCOMPARE(store->statusBanner(), std::optional<QString>());
    QCOMPARE(store->session(), std::optional<ConsoleIdentitySnapshot>());
    QCOMPARE(m_secrets->string(tokenKey), std::optional<QString>());
    QCOMPARE(m_secrets->string(recoveryKey), std::optional<QString>());
    QVERIFY(!store->isLoading());

    // A reply that is not a session is a decoding failure, in words.
    m_service->route("POST", recoveryPath,
                     FakeResearchService::Reply::json({{QStringLiteral("authenticated"), true}}));
    // Routing the same path again replaces the 401. This reply has status 200 and claims to be
    // authenticated but lacks the other session fields, so it must be reported and not accepted in
    // part.
    await(store->recoverWithPassKey(QStringLiteral("yrv_pass_wrong")));
    QVERIFY(store->errorBanner());
    // Only the start of the text is fixed; what follows describes the decoding problem and may
    // vary.
    QVERIFY2(store->errorBanner()->startsWith(QStringLiteral("Could not decode server response: ")),
             qPrintable(*store->errorBanner()));
    QCOMPARE(m_secrets->string(tokenKey), std::optional<QString>());
}

void tst_ConsoleIdentityStore::storeGoneBeforeTheAnswer_data()
{
    // Rows carry the operation by name, and the test turns the name into a call, since the store
    // it is called on does not exist yet when the rows are built.
    QTest::addColumn<QString>("operation");
    QTest::newRow("session refresh") << QStringLiteral("fetchSession");
    QTest::newRow("full refresh") << QStringLiteral("refreshAll");
    QTest::newRow("sign-out") << QStringLiteral("signOut");
    QTest::newRow("deletion") << QStringLiteral("deleteAccount");
    QTest::newRow("recovery") << QStringLiteral("recoverWithPassKey");
}

// The answer arrives after the store was destroyed: the operation ends without touching it.
void tst_ConsoleIdentityStore::storeGoneBeforeTheAnswer()
{
    QFETCH(QString, operation);
    FakeResearchService::Reply slowSession = FakeResearchService::Reply::json(
        sessionJson(true, QStringLiteral("k"), QStringLiteral("t")));
    // The delay keeps the answer back long enough for the store to be destroyed first. An
    // immediate reply might arrive before that and miss the case being tested.
    slowSession.delay = std::chrono::milliseconds(100);
    // One slow reply serves all four paths; the session is read with GET and the others are called
    // with POST.
    for (const QString& path : {sessionPath, signOutPath, deletePath, recoveryPath})
        m_service->route(path == sessionPath ? "GET" : "POST", path, slowSession);

    auto store = makeStore(m_service->baseUrl());
    // QCoro tasks start when they are called, not when they are awaited, so the operation is
    // already under way when the store is destroyed. The final branch covers recovery.
    QCoro::Task<> task = operation == QLatin1String("fetchSession") ? store->fetchSession()
                         : operation == QLatin1String("refreshAll") ? store->refreshAll()
                         : operation == QLatin1String("signOut")    ? store->signOut()
                         : operation == QLatin1String("deleteAccount")
                             ? store->deleteAccount()
                             : store->recoverWithPassKey(QStringLiteral("k"));
    store.reset();
    // The task must still finish once the answer is in; one that waited on the destroyed store
    // would hang here.
    await(std::move(task));
    // One request even for sign-out, which otherwise fetches the session next: after its first
    // answer the operation finds the store gone and stops.
    QCOMPARE(m_service->requests().size(), 1);
}

// Needs no display, as it creates a QCoreApplication, whose event loop the network code depends
// on. The moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(tst_ConsoleIdentityStore)
#include "tst_ConsoleIdentityStore.moc"
