/*
 * Drives ConsoleIdentityStore through its sign-in, recovery, sign-out and deletion commands
 * against a local fake service, and checks the requests sent, the banners shown and the secrets
 * left in storage. A test scripts replies by path, hooks the recording browser so that opening the
 * page queues a callback or a cancel, then awaits the command's task. The store, the HTTP
 * transport, the storage and the browser are fixture members built afresh for each test row.
 * Routes, browser hooks and seeded secrets have to be in place before the command that uses them
 * starts, and a store that should find seeded secrets is rebuilt after the seeding.
 */
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonRecord.h"
#include "support/FakeResearchService.h"
#include "support/IdentityReplies.h"
#include "support/InMemorySecretStorage.h"
#include "support/RecordingBrowserLauncher.h"
#include "support/TestCoroutines.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// These paths are used twice: to script the fake service's replies and to look up or count the
// requests that reached it. A path that differed from the one the store requests would make the
// "no exchange was sent" checks pass for the wrong reason.
const QString startPath = QStringLiteral("/api/auth/mobile/start");
const QString exchangePath = QStringLiteral("/api/auth/ticket/exchange");
const QString sessionPath = QStringLiteral("/api/auth/session");
const QString recoveryPath = QStringLiteral("/api/auth/passkey/session");
const QString signOutPath = QStringLiteral("/api/auth/signout");
const QString deletePath = QStringLiteral("/api/auth/account/delete");

// Tests write and read the storage under these keys directly, behind the store's back, so they
// have to be the same keys the store uses.
const QString tokenKey = QStringLiteral("auth_session_token");
const QString recoveryKey = QStringLiteral("recovery_pass_key");

const QString providerPage =
    QStringLiteral("https://accounts.provider.example/authorize?client=yarvo&state=s1");
// Compared in full, so a change of the wording in the store has to be repeated here.
const QString signedInNotice =
    QStringLiteral("Signed in and synchronized with your unified Yarvo account.");
// Put on show before a command runs, to tell a command that clears the status banner from one that
// leaves it alone.
const QString earlierNotice = QStringLiteral("Earlier notice.");

using Reply = FakeResearchService::Reply;
using RouteList = QList<std::pair<QString, Reply>>;

// Wraps the address as it is, valid or not, which lets the tests feed the store pages it has to
// refuse.
Reply startReply(const QString& authorizeURL)
{
    return Reply::json({{QStringLiteral("authorize_url"), authorizeURL}});
}

Reply sessionReply(const IdentityReplies::Session& session)
{
    return Reply::json(session.json());
}

// Fills in both secrets, so a completed sign-in or recovery visibly replaces tok_old and
// yrv_pass_old in storage.
IdentityReplies::Session newAccount()
{
    IdentityReplies::Session session;
    session.accountId = QStringLiteral("acct_new");
    session.email = QStringLiteral("new@example.org");
    session.passKey = QStringLiteral("yrv_pass_new");
    session.sessionToken = QStringLiteral("tok_new");
    session.providers = {QStringLiteral("google")};
    return session;
}

// Sets no session token. Tests that need an old token put tok_old into the storage themselves.
IdentityReplies::Session oldAccount()
{
    IdentityReplies::Session session;
    session.accountId = QStringLiteral("acct_old");
    session.passKey = QStringLiteral("yrv_pass_old");
    return session;
}

// Expected snapshots are decoded from the same JSON the fake service sends, so a comparison shows
// which reply the store kept without spelling out each field of the snapshot.
ConsoleIdentitySnapshot snapshotOf(const QJsonObject& session)
{
    return Json::decode<ConsoleIdentitySnapshot>(Json::Reader(session, QString()));
}

ConsoleIdentitySnapshot snapshotOf(const IdentityReplies::Session& session)
{
    return snapshotOf(session.json());
}

} // namespace

// The browser sign-in: start request, the page opened through the browser seam, the callback
// that must belong to a sign-in of this console, the ticket exchange, and what every account
// operation leaves behind.
class tst_ConsoleIdentitySignIn : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so rows share
    // no routes, secrets or pending sign-in.
    void init();
    void cleanup();

    void startAsksForTheProviderPageAndOpensIt();
    void authorizationPages_data();
    void authorizationPages();
    void startFailuresEndTheSignIn_data();
    void startFailuresEndTheSignIn();
    void noBrowserToOpenThePage_data();
    void noBrowserToOpenThePage();

    void callbackAddresses_data();
    void callbackAddresses();
    void callbackWithoutPendingSignInIsIgnored_data();
    void callbackWithoutPendingSignInIsIgnored();
    void onlyTheFirstCallbackIsExchanged();
    void cancelIsSilent();
    void newerSignInTakesOver();
    void storeGoneWhileWaitingForTheBrowser();
    void signInExpires_data();
    void signInExpires();

    void outcomesOfAccountOperations_data();
    void outcomesOfAccountOperations();
    void aRequestThatGetsNoAnswerNamesItsCommand_data();
    void aRequestThatGetsNoAnswerNamesItsCommand();

private:
    // Replaces the store but keeps the service, the storage and the browser, which is how a test
    // plays a later run of the program.
    void makeStore();
    // Plays the user in the browser: once the page is open, the browser calls back.
    void returnFromBrowserWith(const QString& callback);
    void cancelInBrowser();
    // Runs one operation named by a data row and returns when its task has ended.
    void runOperation(const QString& operation);

    std::unique_ptr<FakeResearchService> m_service;
    // The store receives this object by reference, so it is declared before m_store and is also
    // destroyed after it.
    std::unique_ptr<HttpTransport> m_http;
    // Shared with the store and kept across makeStore, so a second store finds what the test or
    // the first store saved.
    std::shared_ptr<InMemorySecretStorage> m_secrets;
    std::shared_ptr<RecordingBrowserLauncher> m_browser;
    std::unique_ptr<ConsoleIdentityStore> m_store;
};

void tst_ConsoleIdentitySignIn::init()
{
    m_service = std::make_unique<FakeResearchService>();
    // A failed check here leaves init early, and Qt Test then does not run the test body that
    // would need the members below. The service also has to be started before makeStore reads its
    // base URL.
    QVERIFY(m_service->startTls());
    m_http = std::make_unique<HttpTransport>();
    m_secrets = std::make_shared<InMemorySecretStorage>(true);
    m_browser = std::make_shared<RecordingBrowserLauncher>();
    makeStore();
}

// Takes the objects down in the reverse order of their use: first the store, then the transport it
// was given by reference, then the service they talk to. The storage and the browser are simply
// replaced by the next init.
void tst_ConsoleIdentitySignIn::cleanup()
{
    m_store.reset();
    m_http.reset();
    m_service.reset();
}

void tst_ConsoleIdentitySignIn::makeStore()
{
    // The new store is built before the assignment destroys the old one. Pointers, spies and
    // browser hooks taken from the old store are stale afterwards, so tests call makeStore first
    // and set those up later.
    m_store = std::make_unique<ConsoleIdentityStore>(m_service->baseUrl(), m_secrets, *m_http);
    // The launcher belongs to one store instance and has to be handed over again after each
    // rebuild.
    m_store->setBrowserLauncher(m_browser);
}

// Remembers the store that exists now, so it has to be called after the last makeStore and before
// the sign-in starts. It sets the browser's single onOpen hook, so a later call here or to
// cancelInBrowser replaces it.
void tst_ConsoleIdentitySignIn::returnFromBrowserWith(const QString& callback)
{
    ConsoleIdentityStore* store = m_store.get();
    m_browser->onOpen = [store, callback](const QUrl&) {
        // The zero timer delivers the callback from the event loop after the launcher's open call
        // has returned, as a real browser would. With the store as context object, Qt drops the
        // timer if the store is destroyed first. The callback's own task is not awaited: tests see
        // its effect through the sign-in task they wait for.
        QTimer::singleShot(0, store,
                           [store, callback] { store->completeAuthCallback(QUrl(callback)); });
    };
}

// Works like returnFromBrowserWith, but the user gives up instead: the cancel arrives from the
// event loop once the page has been opened.
void tst_ConsoleIdentitySignIn::cancelInBrowser()
{
    ConsoleIdentityStore* store = m_store.get();
    m_browser->onOpen = [store](const QUrl&) {
        QTimer::singleShot(0, store, [store] { store->cancelPendingSignIn(); });
    };
}

// Follows one linking sign-in from the first request to the final banner, checking the exact
// request bodies and the flags while the page is open.
void tst_ConsoleIdentitySignIn::startAsksForTheProviderPageAndOpensIt()
{
    m_secrets->setString(QStringLiteral("tok_old"), tokenKey);
    makeStore(); // a run that finds an old session token stored
    m_service->route("POST", startPath, startReply(providerPage));
    m_service->route("POST", exchangePath, sessionReply(newAccount()));
    // The spy is bound to one store object, so it is created after makeStore has replaced the
    // store.
    QSignalSpy pendingChanges(m_store.get(), &ConsoleIdentityStore::signInPendingChanged);
    bool loadingWhileOpen = false;
    bool pendingWhileOpen = false;
    ConsoleIdentityStore* store = m_store.get();
    // The flags are sampled inside the hook because they are true only while the sign-in runs:
    // once the await below returns, both have to be false again.
    m_browser->onOpen = [&, store](const QUrl&) {
        loadingWhileOpen = store->isLoading();
        pendingWhileOpen = store->isSignInPending();
        QTimer::singleShot(0, store, [store] {
            store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_1")));
        });
    };

    await(m_store->startProviderSignIn(QStringLiteral("google"), QStringLiteral("link")));

    // value(0) yields an empty Request when none arrived, so a missing request shows up as a
    // failed comparison instead of an out-of-range access.
    const FakeResearchService::Request start = m_service->requests(startPath).value(0);
    QCOMPARE(start.method, QByteArray("POST"));
    QCOMPARE(start.jsonBody(),
             (QJsonObject{{QStringLiteral("provider"), QStringLiteral("google")},
                          {QStringLiteral("mode"), QStringLiteral("link")},
                          {QStringLiteral("platform"), QStringLiteral("macos")}}));
    QCOMPARE(start.header("Content-Type"), QByteArray("application/json"));
    // The token the rebuilt store found in storage travels with the start request, which lets a
    // "link" request carry the session that is already signed in.
    QCOMPARE(start.header("X-Yarvo-Auth-Session"), QByteArray("tok_old"));
    QCOMPARE(m_browser->openedPages, QList<QUrl>{QUrl(providerPage)});
    QVERIFY(loadingWhileOpen);
    QVERIFY(pendingWhileOpen);

    const FakeResearchService::Request exchange = m_service->requests(exchangePath).value(0);
    QCOMPARE(exchange.jsonBody(),
             (QJsonObject{{QStringLiteral("ticket"), QStringLiteral("tkt_1")}}));
    QCOMPARE(m_store->session(), std::optional<ConsoleIdentitySnapshot>(snapshotOf(newAccount())));
    QCOMPARE(m_store->statusBanner(), std::optional<QString>(signedInNotice));
    QVERIFY(!m_store->isSignInPending());
    QVERIFY(!m_store->isLoading());
    // One change when the sign-in begins to wait and one when it stops. A third would mean the
    // flag flickered on the way.
    QCOMPARE(pendingChanges.count(), 2);
}

// The refusal column does two jobs: it is the exact error banner expected, and its absence means
// the page is to be opened. "Invalid" covers text that is no absolute address at all, while
// "insecure" covers addresses that parse but are neither https with a host nor http to this
// machine.
void tst_ConsoleIdentitySignIn::authorizationPages_data()
{
    QTest::addColumn<QString>("authorizeURL");
    QTest::addColumn<std::optional<QString>>("refusal");

    const auto opened = std::optional<QString>();
    const auto invalid =
        std::optional<QString>(QStringLiteral("Invalid provider authorization URL."));
    const auto insecure =
        std::optional<QString>(QStringLiteral("The sign-in page was not opened: the service gave "
                                              "an address that is not a secure https address."));

    QTest::newRow("https page") << providerPage << opened;
    // Schemes and host names ignore letter case, so this row and the LocalHost row have to be
    // accepted like their lower-case forms.
    QTest::newRow("https in capitals")
        << QStringLiteral("HTTPS://accounts.provider.example/a") << opened;
    // Plain http is accepted when the host is the local machine, with any port: here 8000.
    QTest::newRow("http on 127.0.0.1")
        << QStringLiteral("http://127.0.0.1:8000/auth/start") << opened;
    QTest::newRow("http on localhost")
        << QStringLiteral("http://LocalHost:8000/auth/start") << opened;
    QTest::newRow("empty address") << QString() << invalid;
    QTest::newRow("words, not an address") << QStringLiteral("sign in here") << invalid;
    QTest::newRow("space in the host")
        << QStringLiteral("https://accounts provider.example/a") << invalid;
    QTest::newRow("path without scheme") << QStringLiteral("/authorize?client=yarvo") << invalid;
    QTest::newRow("plain http elsewhere")
        << QStringLiteral("http://accounts.provider.example/a") << insecure;
    QTest::newRow("http on a look-alike host")
        << QStringLiteral("http://127.0.0.1.example/a") << insecure;
    QTest::newRow("local file") << QStringLiteral("file:///home/user/.bashrc") << insecure;
    QTest::newRow("script address") << QStringLiteral("javascript:alert(1)") << insecure;
    // The third slash starts the path, so the host is empty. The address still has a scheme, which
    // is why it counts as insecure and not as invalid.
    QTest::newRow("https without host") << QStringLiteral("https:///authorize") << insecure;
    // Opening this address would bring a ticket straight back to the console without any provider
    // page, so the console's own scheme is refused like other schemes that are not http or https.
    QTest::newRow("own callback scheme")
        << QStringLiteral("yarvo-mac://auth?ticket=forged") << insecure;
}

void tst_ConsoleIdentitySignIn::authorizationPages()
{
    QFETCH(QString, authorizeURL);
    QFETCH(std::optional<QString>, refusal);
    m_service->route("POST", startPath, startReply(authorizeURL));
    m_service->route("POST", exchangePath, sessionReply(newAccount()));
    // Set for refused rows too. If such a page were opened after all, the hook would send a ticket
    // and the exchange count below would be 1 instead of 0.
    returnFromBrowserWith(QStringLiteral("yarvo-mac://auth?ticket=tkt_1"));

    await(m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin")));

    QCOMPARE(m_store->errorBanner(), refusal);
    // An opened page leads to exactly one exchange, and a refused one to neither a page nor an
    // exchange.
    QCOMPARE(m_browser->openedPages.size(), refusal ? 0 : 1);
    QCOMPARE(m_service->requestCount(exchangePath), refusal ? 0 : 1);
    QVERIFY(!m_store->isSignInPending());
    QVERIFY(!m_store->isLoading());
}

// Expectations are only the start of the banner, because a decoding error goes on with details
// that are not pinned down here.
void tst_ConsoleIdentitySignIn::startFailuresEndTheSignIn_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("expectedStart");

    QTest::newRow("service refuses the provider")
        << Reply::json(400, {{QStringLiteral("error"), QStringLiteral("Unknown provider.")}})
        << QStringLiteral("Server returned HTTP 400: Unknown provider.");
    QTest::newRow("reply without authorize_url")
        << Reply::json({{QStringLiteral("url"), providerPage}})
        << QStringLiteral("Could not decode server response: ");
    // The field is present but holds the number 7. It has to fail as a decoding error and not be
    // turned into the text "7".
    QTest::newRow("authorize_url that is not text")
        << Reply::json({{QStringLiteral("authorize_url"), 7}})
        << QStringLiteral("Could not decode server response: ");
}

void tst_ConsoleIdentitySignIn::startFailuresEndTheSignIn()
{
    QFETCH(Reply, reply);
    QFETCH(QString, expectedStart);
    m_service->route("POST", startPath, reply);
    // Gives the sign-in an old notice to clear: a failed start has to leave the error alone on the
    // screen.
    m_store->setStatusBanner(earlierNotice);

    await(m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin")));

    // Checked first because the next check dereferences the banner, which is not allowed while it
    // is empty.
    QVERIFY(m_store->errorBanner());
    QVERIFY2(m_store->errorBanner()->startsWith(expectedStart),
             qPrintable(*m_store->errorBanner()));
    QCOMPARE(m_store->statusBanner(), std::optional<QString>());
    QVERIFY(m_browser->openedPages.isEmpty());
    QVERIFY(!m_store->isSignInPending());
    QVERIFY(!m_store->isLoading());
}

// Two causes with one result: a launcher that reports failure and a store without a launcher have
// to end the sign-in with the same message.
void tst_ConsoleIdentitySignIn::noBrowserToOpenThePage_data()
{
    QTest::addColumn<bool>("launcherGiven");
    QTest::newRow("the desktop has no browser") << true;
    QTest::newRow("no launcher at all") << false;
}

void tst_ConsoleIdentitySignIn::noBrowserToOpenThePage()
{
    QFETCH(bool, launcherGiven);
    // Makes the recording launcher report that it could not open the page. In the second row it
    // plays no part, since the store's launcher is taken away.
    m_browser->opens = false;
    if (!launcherGiven)
        m_store->setBrowserLauncher(nullptr);
    m_service->route("POST", startPath, startReply(providerPage));

    await(m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin")));

    QCOMPARE(m_store->errorBanner(),
             std::optional<QString>(
                 QStringLiteral("The sign-in page could not be opened in a web browser.")));
    QVERIFY(!m_store->isSignInPending());
    QVERIFY(!m_store->isLoading());

    // Nothing waits: a callback that arrives anyway is not exchanged.
    await(m_store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_1"))));
    QCOMPARE(m_service->requestCount(exchangePath), 0);
}

// Each row gives the address the browser calls back with, the ticket expected in the exchange
// request, and whether the sign-in still waits afterwards. In these rows the last two are
// opposites: a callback with a usable ticket ends the wait, and another one leaves it running.
void tst_ConsoleIdentitySignIn::callbackAddresses_data()
{
    QTest::addColumn<QString>("callback");
    QTest::addColumn<std::optional<QString>>("exchangedTicket");
    // A callback of another scheme or host, or without a usable ticket, is not this sign-in's:
    // it has no effect and the sign-in keeps waiting.
    QTest::addColumn<bool>("stillWaiting");

    const auto none = std::optional<QString>();
    const auto ticket = [](const char* text) {
        return std::optional<QString>(QString::fromUtf8(text));
    };

    QTest::newRow("plain callback") << "yarvo-mac://auth?ticket=tkt_1" << ticket("tkt_1") << false;
    // Case is ignored in the scheme and host only. The next row shows that the item name is
    // matched exactly, so Ticket is not ticket.
    QTest::newRow("scheme and host in capitals")
        << "YARVO-MAC://AUTH?ticket=tkt_1" << ticket("tkt_1") << false;
    QTest::newRow("item named Ticket") << "yarvo-mac://auth?Ticket=tkt_1" << none << true;
    QTest::newRow("empty ticket") << "yarvo-mac://auth?ticket=" << none << true;
    QTest::newRow("ticket without a value") << "yarvo-mac://auth?ticket" << none << true;
    QTest::newRow("no query") << "yarvo-mac://auth" << none << true;
    // A provider error does not end the sign-in either: without a ticket the callback is ignored
    // and the user may still finish or cancel.
    QTest::newRow("provider error instead of a ticket")
        << "yarvo-mac://auth?error=access_denied" << none << true;
    // The query is split at & before the values are decoded: %2B becomes +, %20 a space, %3D = and
    // %26 &, giving "a+b c=&d". Decoding first would cut the ticket off at the decoded &.
    QTest::newRow("percent-encoded ticket")
        << "yarvo-mac://auth?ticket=a%2Bb%20c%3D%26d" << ticket("a+b c=&d") << false;
    // A literal plus is not read as a space, as form decoding would do. A ticket changed that way
    // would no longer be the one the service issued.
    QTest::newRow("plus stays a plus") << "yarvo-mac://auth?ticket=a+b" << ticket("a+b") << false;
    QTest::newRow("first of two tickets")
        << "yarvo-mac://auth?ticket=one&ticket=two" << ticket("one") << false;
    QTest::newRow("ticket after other items")
        << "yarvo-mac://auth?state=s1&ticket=tkt_2" << ticket("tkt_2") << false;
    QTest::newRow("path and fragment")
        << "yarvo-mac://auth/done?ticket=tkt_3#top" << ticket("tkt_3") << false;
    QTest::newRow("another host") << "yarvo-mac://login?ticket=tkt_1" << none << true;
    QTest::newRow("another scheme") << "https://auth?ticket=tkt_1" << none << true;
    // The scheme only begins like the console's own, so it has to be compared as a whole.
    QTest::newRow("look-alike scheme") << "yarvo-mac2://auth?ticket=tkt_1" << none << true;
}

void tst_ConsoleIdentitySignIn::callbackAddresses()
{
    QFETCH(QString, callback);
    QFETCH(std::optional<QString>, exchangedTicket);
    QFETCH(bool, stillWaiting);
    m_service->route("POST", startPath, startReply(providerPage));
    m_service->route("POST", exchangePath, sessionReply(newAccount()));
    returnFromBrowserWith(callback);

    // The task is kept and not awaited yet, because in the rows that keep waiting it would not end
    // until something cancels it.
    QCoro::Task<> signIn =
        m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin"));
    QTRY_COMPARE(m_browser->openedPages.size(), 1);
    QTest::qWait(20); // the callback is delivered from the event loop
    // Pending covers only the wait for the browser. A row with a ticket reads false here even if
    // its exchange is still under way.
    QCOMPARE(m_store->isSignInPending(), stillWaiting);
    // Releases the rows that still wait, so that the await below can return. In rows with a ticket
    // nothing waits any more, and the cancel must not disturb the exchange: the signed-in notice
    // is still expected.
    m_store->cancelPendingSignIn();
    await(std::move(signIn));

    const QList<FakeResearchService::Request> exchanges = m_service->requests(exchangePath);
    QCOMPARE(exchanges.size(), exchangedTicket ? 1 : 0);
    if (exchangedTicket) {
        QCOMPARE(exchanges.first().jsonBody().value(QStringLiteral("ticket")).toString(),
                 *exchangedTicket);
        QCOMPARE(m_store->statusBanner(), std::optional<QString>(signedInNotice));
    } else {
        QCOMPARE(m_store->session(), std::optional<ConsoleIdentitySnapshot>());
        QCOMPARE(m_store->statusBanner(), std::optional<QString>());
    }
    // Holds for both kinds of row: neither an ignored callback nor the cancel that follows it is
    // reported as an error.
    QCOMPARE(m_store->errorBanner(), std::optional<QString>());
    QVERIFY(!m_store->isLoading());
}

void tst_ConsoleIdentitySignIn::callbackWithoutPendingSignInIsIgnored_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("no sign-in started") << QString();
    QTest::newRow("after a completed sign-in") << QStringLiteral("completed");
    QTest::newRow("after a cancelled sign-in") << QStringLiteral("cancelled");
    QTest::newRow("after a failed start") << QStringLiteral("failed");
}

// Brings the store into one of four resting states, records what it shows and holds, and then
// delivers a callback nobody waits for. Nothing may change, not even for a moment, which is why
// signals are counted as well as values compared.
void tst_ConsoleIdentitySignIn::callbackWithoutPendingSignInIsIgnored()
{
    QFETCH(QString, before);
    m_service->route("POST", startPath,
                     before == QLatin1String("failed") ? Reply::text(503, "busy")
                                                       : startReply(providerPage));
    m_service->route("POST", exchangePath, sessionReply(newAccount()));
    // Only the completed row needs a ticket. In the failed row the start request gets a 503, so no
    // page opens and the cancel hook is not called.
    if (before == QLatin1String("completed"))
        returnFromBrowserWith(QStringLiteral("yarvo-mac://auth?ticket=tkt_mine"));
    else
        cancelInBrowser();
    if (!before.isEmpty())
        await(m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin")));
    // Forgets the requests of the preparation, so that an empty list below means the stray
    // callback sent nothing.
    m_service->clearRequests();
    const auto session = m_store->session();
    const auto status = m_store->statusBanner();
    const auto error = m_store->errorBanner();
    const AuthHeaders secrets = m_store->authHeaders();
    // The spies are created after the preparation and therefore count only what the stray callback
    // causes.
    QSignalSpy sessionChanges(m_store.get(), &ConsoleIdentityStore::sessionChanged);
    QSignalSpy loadingChanges(m_store.get(), &ConsoleIdentityStore::isLoadingChanged);

    // What a web page or another program could open at any time.
    await(
        m_store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_forged"))));

    QVERIFY(m_service->requests().isEmpty());
    QCOMPARE(m_store->session(), session);
    QCOMPARE(m_store->statusBanner(), status);
    QCOMPARE(m_store->errorBanner(), error);
    QCOMPARE(m_store->authHeaders(), secrets);
    QCOMPARE(sessionChanges.count(), 0);
    QCOMPARE(loadingChanges.count(), 0);
}

void tst_ConsoleIdentitySignIn::onlyTheFirstCallbackIsExchanged()
{
    m_service->route("POST", startPath, startReply(providerPage));
    Reply slowExchange = sessionReply(newAccount());
    // Keeps the first exchange unanswered while the second callback arrives. Both are delivered in
    // the same timer call, so the second finds the exchange still running.
    slowExchange.delay = std::chrono::milliseconds(50);
    m_service->route("POST", exchangePath, slowExchange);
    ConsoleIdentityStore* store = m_store.get();
    m_browser->onOpen = [store](const QUrl&) {
        QTimer::singleShot(0, store, [store] {
            // The genuine callback and, while its exchange runs, a second one.
            store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_first")));
            store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_second")));
        });
    };

    await(m_store->startProviderSignIn(QStringLiteral("google"), QStringLiteral("signin")));
    // Gives a wrongly sent second exchange time to reach the service before the requests are
    // counted.
    QTest::qWait(100);

    const QList<FakeResearchService::Request> exchanges = m_service->requests(exchangePath);
    QCOMPARE(exchanges.size(), 1);
    QCOMPARE(exchanges.first().jsonBody().value(QStringLiteral("ticket")).toString(),
             QStringLiteral("tkt_first"));
    QCOMPARE(m_store->session(), std::optional<ConsoleIdentitySnapshot>(snapshotOf(newAccount())));
}

void tst_ConsoleIdentitySignIn::cancelIsSilent()
{
    m_service->route("POST", startPath, startReply(providerPage));
    cancelInBrowser();
    m_store->setStatusBanner(earlierNotice);
    QSignalSpy errorChanges(m_store.get(), &ConsoleIdentityStore::errorBannerChanged);

    await(m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin")));

    // The earlier notice was cleared by the new sign-in, and the cancel puts no notice of its own
    // in its place.
    QCOMPARE(m_store->statusBanner(), std::optional<QString>());
    QCOMPARE(m_store->errorBanner(), std::optional<QString>());
    // Counts signals as well, so an error that was set and cleared again would be noticed.
    QCOMPARE(errorChanges.count(), 0);
    QVERIFY(!m_store->isLoading());
    QVERIFY(!m_store->isSignInPending());
    QCOMPARE(m_service->requestCount(exchangePath), 0);

    // Cancelling with nothing waiting changes nothing.
    QSignalSpy pendingChanges(m_store.get(), &ConsoleIdentityStore::signInPendingChanged);
    m_store->cancelPendingSignIn();
    QCOMPARE(pendingChanges.count(), 0);
}

// No browser hook is set, so the first sign-in is left waiting when the second starts. The second
// takes over the wait, and the single ticket that arrives belongs to it.
void tst_ConsoleIdentitySignIn::newerSignInTakesOver()
{
    m_service->route("POST", startPath, startReply(providerPage));
    m_service->route("POST", exchangePath, sessionReply(newAccount()));

    QCoro::Task<> first =
        m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin"));
    // The second start has to meet a sign-in that is really waiting for the browser, not one whose
    // start request is still on its way.
    QTRY_VERIFY(m_store->isSignInPending());
    QCoro::Task<> second =
        m_store->startProviderSignIn(QStringLiteral("google"), QStringLiteral("signin"));
    QTRY_COMPARE(m_browser->openedPages.size(), 2);

    // The first sign-in ends on its own, leaving the busy flag to the one that now waits.
    await(std::move(first));
    QVERIFY(m_store->isSignInPending());
    QVERIFY(m_store->isLoading());

    await(
        m_store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_google"))));
    await(std::move(second));
    // One exchange for two sign-ins: the one that was replaced sends nothing.
    QCOMPARE(m_service->requestCount(exchangePath), 1);
    QCOMPARE(m_store->statusBanner(), std::optional<QString>(signedInNotice));
    QVERIFY(!m_store->isSignInPending());
    QVERIFY(!m_store->isLoading());
}

void tst_ConsoleIdentitySignIn::storeGoneWhileWaitingForTheBrowser()
{
    m_service->route("POST", startPath, startReply(providerPage));
    QCoro::Task<> signIn =
        m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("signin"));
    QTRY_VERIFY(m_store->isSignInPending());
    // The waiting task outlives the store here. Destroying the store has to wake it, and from then
    // on it may not touch the store's members.
    m_store.reset();
    await(std::move(signIn)); // ends instead of waiting for ever
    QCOMPARE(m_service->requestCount(exchangePath), 0);
}

// Each row names an operation, the replies that differ from the ordinary ones, and the complete
// state expected afterwards. Token and key are what the storage holds, and an absent value means
// that the entry is gone. Rows start from the old account with tok_old, yrv_pass_old, an earlier
// notice and an earlier error.
void tst_ConsoleIdentitySignIn::outcomesOfAccountOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<RouteList>("routes");
    QTest::addColumn<std::optional<ConsoleIdentitySnapshot>>("session");
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<std::optional<QString>>("error");

    const auto text = [](const QString& value) { return std::optional<QString>(value); };
    const auto absent = std::optional<QString>();
    const auto oldToken = text(QStringLiteral("tok_old"));
    const auto oldKey = text(QStringLiteral("yrv_pass_old"));
    const auto newSession = std::optional(snapshotOf(newAccount()));
    const auto oldSession = std::optional(snapshotOf(oldAccount()));
    const auto anonymousSession = std::optional(snapshotOf(IdentityReplies::anonymous()));
    // A reply without secrets is still a successful sign-in. Its session is shown, but missing
    // secrets must not overwrite or erase the stored ones.
    IdentityReplies::Session withoutSecrets = newAccount();
    withoutSecrets.sessionToken = QString();
    withoutSecrets.passKey.reset();
    const Reply refused = Reply::json(409, {{QStringLiteral("error"), QStringLiteral("Not now.")}});
    const auto refusal = text(QStringLiteral("Server returned HTTP 409: Not now."));
    const auto signedOut = text(QStringLiteral("Signed out of Yarvo Console."));

    QTest::newRow("sign-in completed")
        << "sign-in" << RouteList{{exchangePath, sessionReply(newAccount())}} << newSession
        << text(QStringLiteral("tok_new")) << text(QStringLiteral("yrv_pass_new"))
        << text(signedInNotice) << absent;
    QTest::newRow("sign-in whose reply carries no secrets keeps the stored ones")
        << "sign-in" << RouteList{{exchangePath, sessionReply(withoutSecrets)}}
        << std::optional(snapshotOf(withoutSecrets)) << oldToken << oldKey << text(signedInNotice)
        << absent;
    // Both banners end up empty: starting a sign-in clears what earlier operations left, and the
    // cancel adds nothing.
    QTest::newRow("sign-in cancelled") << "cancelled sign-in" << RouteList{} << oldSession
                                       << oldToken << oldKey << absent << absent;
    QTest::newRow("sign-in start refused") << "sign-in" << RouteList{{startPath, refused}}
                                           << oldSession << oldToken << oldKey << absent << refusal;
    QTest::newRow("ticket exchange refused")
        << "sign-in" << RouteList{{exchangePath, refused}} << oldSession << oldToken << oldKey
        << absent << refusal;
    QTest::newRow("recovery restored")
        << "recovery" << RouteList{{recoveryPath, sessionReply(newAccount())}} << newSession
        << text(QStringLiteral("tok_new")) << text(QStringLiteral("yrv_pass_new"))
        << text(QStringLiteral("Account restored and synchronized across Yarvo Console."))
        << absent;
    QTest::newRow("recovery failed") << "recovery" << RouteList{{recoveryPath, refused}}
                                     << oldSession << oldToken << oldKey << absent << refusal;
    QTest::newRow("signed out") << "sign-out" << RouteList{{signOutPath, Reply::json({})}}
                                << anonymousSession << absent << absent << signedOut << absent;
    // Signing out takes effect on this console whatever the service answers: the 409 is not shown,
    // and both secrets are removed.
    QTest::newRow("signed out though the service refused")
        << "sign-out" << RouteList{{signOutPath, refused}} << anonymousSession << absent << absent
        << signedOut << absent;
    // After a deletion there is no session at all, unlike after signing out, where the anonymous
    // session is expected.
    QTest::newRow("account deleted")
        << "deletion" << RouteList{{deletePath, Reply::json({})}}
        << std::optional<ConsoleIdentitySnapshot>() << absent << absent
        << text(QStringLiteral("Your Yarvo account has been deleted.")) << absent;
    // A failed deletion replaces the earlier error but leaves the earlier notice standing, whereas
    // a failed sign-in or recovery clears it.
    QTest::newRow("deletion failed") << "deletion" << RouteList{{deletePath, refused}} << oldSession
                                     << oldToken << oldKey << text(earlierNotice) << refusal;
}

void tst_ConsoleIdentitySignIn::runOperation(const QString& operation)
{
    if (operation == QLatin1String("sign-in")) {
        returnFromBrowserWith(QStringLiteral("yarvo-mac://auth?ticket=tkt_1"));
        await(m_store->startProviderSignIn(QStringLiteral("google"), QStringLiteral("signin")));
    } else if (operation == QLatin1String("cancelled sign-in")) {
        cancelInBrowser();
        await(m_store->startProviderSignIn(QStringLiteral("google"), QStringLiteral("signin")));
    } else if (operation == QLatin1String("recovery")) {
        await(m_store->recoverWithPassKey(QStringLiteral("yrv_pass_typed")));
    } else if (operation == QLatin1String("sign-out")) {
        await(m_store->signOut());
    } else {
        // Every other name ends here, so a new operation needs its own branch above or its row
        // would run a deletion.
        await(m_store->deleteAccount());
    }
}

void tst_ConsoleIdentitySignIn::outcomesOfAccountOperations()
{
    QFETCH(QString, operation);
    QFETCH(RouteList, routes);
    QFETCH(std::optional<ConsoleIdentitySnapshot>, session);
    QFETCH(std::optional<QString>, token);
    QFETCH(std::optional<QString>, key);
    QFETCH(std::optional<QString>, status);
    QFETCH(std::optional<QString>, error);

    // Signed in to the old account, with a notice and a failure of earlier operations on show.
    m_secrets->setString(QStringLiteral("tok_old"), tokenKey);
    m_secrets->setString(QStringLiteral("yrv_pass_old"), recoveryKey);
    makeStore();
    m_service->route("GET", sessionPath, sessionReply(oldAccount()));
    // The deletion below is meant to fail: its 500 is the simplest way to leave an error banner
    // behind, and it keeps the old session and secrets in place.
    m_service->route(
        "POST", deletePath,
        Reply::json(500, {{QStringLiteral("error"), QStringLiteral("Earlier failure.")}}));
    await(m_store->fetchSession());
    await(m_store->deleteAccount());
    m_store->setStatusBanner(earlierNotice);
    QVERIFY(m_store->errorBanner());
    // The client's own identifier has to exist in storage by now. It is compared again at the end
    // because no operation, not even signing out or deleting the account, may change it.
    const QString clientId = *m_secrets->string(QStringLiteral("modeler_client_session"));

    m_service->route("POST", startPath, startReply(providerPage));
    // From here on the session request answers as anonymous, the state a row expects after signing
    // out. The old account's reply was needed only for the preparation.
    m_service->route("GET", sessionPath, Reply::json(IdentityReplies::anonymous()));
    // Applied last, so a row's reply takes the place of an ordinary one. The row with a refused
    // start, for example, overrides the provider page scripted just above.
    for (const auto& [path, reply] : routes)
        m_service->route("POST", path, reply);
    runOperation(operation);

    QCOMPARE(m_store->session(), session);
    QCOMPARE(m_secrets->string(tokenKey), token);
    QCOMPARE(m_secrets->string(recoveryKey), key);
    QCOMPARE(m_secrets->string(QStringLiteral("modeler_client_session")),
             std::optional<QString>(clientId));
    QCOMPARE(m_store->statusBanner(), status);
    QCOMPARE(m_store->errorBanner(), error);
    QVERIFY(!m_store->isLoading());
    QVERIFY(!m_store->isSignInPending());
}

void tst_ConsoleIdentitySignIn::aRequestThatGetsNoAnswerNamesItsCommand_data()
{
    QTest::addColumn<QString>("command"); // the button the user chose
    QTest::addColumn<QString>("path");    // the request whose connection drops unanswered

    QTest::newRow("Continue with Google") << "Continue with Google" << startPath;
    QTest::newRow("Link Apple") << "Link Apple" << startPath;
    QTest::newRow("the ticket exchange of Continue with Google")
        << "Continue with Google" << exchangePath;
    QTest::newRow("Restore Key") << "Restore Key" << recoveryPath;
    QTest::newRow("Delete Account") << "Delete Account" << deletePath;
}

// A request that gets no answer says which command it ended, in the words every laboratory
// uses; a sign-in's ticket exchange is the command of the button that started it.
void tst_ConsoleIdentitySignIn::aRequestThatGetsNoAnswerNamesItsCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, path);
    m_service->route("POST", startPath, startReply(providerPage));
    Reply dropped;
    dropped.dropConnection = true;
    // Scripted after the ordinary start reply, so for startPath the dropped connection replaces
    // it. For exchangePath the start still succeeds and only the ticket request is left
    // unanswered.
    m_service->route("POST", path, dropped);

    // The provider and mode stand for the button: google with signin is "Continue with Google",
    // and apple with link is "Link Apple".
    if (command == u"Continue with Google") {
        returnFromBrowserWith(QStringLiteral("yarvo-mac://auth?ticket=tkt_1"));
        await(m_store->startProviderSignIn(QStringLiteral("google"), QStringLiteral("signin")));
    } else if (command == u"Link Apple") {
        await(m_store->startProviderSignIn(QStringLiteral("apple"), QStringLiteral("link")));
    } else if (command == u"Restore Key") {
        await(m_store->recoverWithPassKey(QStringLiteral("yrv_pass_typed")));
    } else {
        await(m_store->deleteAccount());
    }
    QCOMPARE(m_store->errorBanner().value_or(QStringLiteral("(none)")),
             command + QStringLiteral(" got no answer: the network connection was lost."));
    QVERIFY(!m_store->isLoading());
}

void tst_ConsoleIdentitySignIn::signInExpires_data()
{
    QTest::addColumn<int>("secondsBeforeCallback");
    QTest::addColumn<bool>("ticketlessCallbackFirst");
    QTest::addColumn<bool>("exchanged");

    // The limit of 600 seconds is itself too late: at 599 the ticket is exchanged, at 600 it is
    // not.
    QTest::newRow("a second before ten minutes") << 599 << false << true;
    QTest::newRow("at ten minutes") << 600 << false << false;
    QTest::newRow("an hour later") << 3600 << false << false;
    QTest::newRow("a callback without a ticket changes nothing") << 600 << true << false;
}

// A waiting sign-in lives ten minutes by its clock: a ticket that arrives later is not sent,
// and the screen says why.
void tst_ConsoleIdentitySignIn::signInExpires()
{
    QFETCH(int, secondsBeforeCallback);
    QFETCH(bool, ticketlessCallbackFirst);
    QFETCH(bool, exchanged);
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
    // The store reads now through a reference, so moving the variable moves its clock at once and
    // no test has to wait ten minutes. The starting value is arbitrary, as only the time that
    // passes counts.
    m_store->setClock([&now] { return now; });
    m_service->route("POST", startPath, startReply(providerPage));
    m_service->route("POST", exchangePath, sessionReply(newAccount()));

    QCoro::Task<> signIn =
        m_store->startProviderSignIn(QStringLiteral("google"), QStringLiteral("signin"));
    // The clock stays still until the page is open, so the sign-in's age is counted from the
    // starting value.
    QTRY_COMPARE(m_browser->openedPages.size(), 1);
    if (ticketlessCallbackFirst) {
        now += std::chrono::seconds(60);
        await(m_store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?state=x"))));
        QVERIFY2(m_store->isSignInPending(), "a callback without a ticket ended the sign-in");
        // Sets the clock back so that the ticket arrives at 600 seconds and not at 660. Had the
        // callback at 60 seconds restarted the lifetime, the ticket would be only 540 seconds old
        // by that count and would be exchanged, which the row forbids.
        now -= std::chrono::seconds(60);
    }
    now += std::chrono::seconds(secondsBeforeCallback);
    await(m_store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_late"))));
    await(std::move(signIn));

    // A late ticket still ends the wait, but it is not sent to the service.
    QCOMPARE(m_service->requestCount(exchangePath), exchanged ? 1 : 0);
    QVERIFY(!m_store->isSignInPending());
    QVERIFY(!m_store->isLoading());
    if (exchanged) {
        QCOMPARE(m_store->statusBanner(), std::optional<QString>(signedInNotice));
        return;
    }
    QCOMPARE(m_store->session(), std::optional<ConsoleIdentitySnapshot>());
    QCOMPARE(m_store->errorBanner(),
             std::optional<QString>(QStringLiteral("The sign-in expired: the browser did not "
                                                   "return within 10 minutes. Start it again.")));
    // Nothing waits any more: a second late callback sends nothing either.
    await(m_store->completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_2"))));
    QCOMPARE(m_service->requestCount(exchangePath), 0);
}

// Runs with a QCoreApplication, which provides the event loop for timers and network replies
// without needing a display. The moc include below is required because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ConsoleIdentitySignIn)
#include "tst_ConsoleIdentitySignIn.moc"
