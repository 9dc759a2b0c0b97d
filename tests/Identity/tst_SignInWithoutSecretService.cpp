/*
 * Signs a user in while no secret store can be reached, and checks that the session lives in
 * memory and is still sent with later requests. The setup step fixes the environment; the one test
 * then routes canned replies, starts the sign-in, lets the recorded browser launch feed the
 * callback back into the store, and reads the headers the service received.
 */
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "Platform/KeychainConsoleSecretStorage.h"
#include "support/FakeResearchService.h"
#include "support/IdentityReplies.h"
#include "support/RecordingBrowserLauncher.h"
#include "support/TestCoroutines.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Runs with a session bus address that leads nowhere, as on a desktop without a Secret Service:
// a browser sign-in must still work for this run, and the store must say that it will not last.
class tst_SignInWithoutSecretService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signInWorksForThisRun();

private:
    QTemporaryDir m_home;
};

void tst_SignInWithoutSecretService::initTestCase()
{
    // Whoever starts the program must set this address; with another one the run ends here, before
    // a store is built.
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nonexistent"));
    QVERIFY(m_home.isValid());
    // Files that go by HOME land in the temporary directory, which is removed with the test
    // object.
    qputenv("HOME", m_home.path().toLocal8Bit());
}

void tst_SignInWithoutSecretService::signInWorksForThisRun()
{
    FakeResearchService service;
    QVERIFY(service.startTls());
    IdentityReplies::Session account;
    account.accountId = QStringLiteral("acct_7");
    account.passKey = QStringLiteral("yrv_pass_memory");
    account.sessionToken = QStringLiteral("tok_memory");
    service.route("POST", QStringLiteral("/api/auth/mobile/start"),
                  FakeResearchService::Reply::json(
                      {{QStringLiteral("authorize_url"),
                        QStringLiteral("https://accounts.provider.example/a")}}));
    service.route("POST", QStringLiteral("/api/auth/ticket/exchange"),
                  FakeResearchService::Reply::json(account.json()));
    service.route("GET", QStringLiteral("/api/auth/session"),
                  FakeResearchService::Reply::json(account.json()));
    HttpTransport http;
    ConsoleIdentityStore store(service.baseUrl(),
                               std::make_shared<KeychainConsoleSecretStorage>(
                                   QStringLiteral("com.yarvo.console.tests.signin-nobus")),
                               http);
    auto browser = std::make_shared<RecordingBrowserLauncher>();
    // The zero timer delivers the callback from the event loop, after the launcher has returned,
    // not from inside the store's own call to it.
    browser->onOpen = [&store](const QUrl&) {
        QTimer::singleShot(0, &store, [&store] {
            store.completeAuthCallback(QUrl(QStringLiteral("yarvo-mac://auth?ticket=tkt_1")));
        });
    };
    store.setBrowserLauncher(browser);
    // Loading ends some time after construction, so the availability is read only once it has.
    QTRY_VERIFY(store.secretsLoaded());
    QCOMPARE(store.secretsAvailability(), ConsoleSecretStorage::Availability::memoryOnly);

    await(store.startProviderSignIn(QStringLiteral("google"), QStringLiteral("signin")));
    QCOMPARE(store.statusBanner(),
             std::optional<QString>(
                 QStringLiteral("Signed in and synchronized with your unified Yarvo account.")));
    QCOMPARE(store.errorBanner(), std::optional<QString>());
    QVERIFY(store.session() && store.session()->authenticated);

    // The next request carries the session kept in memory.
    await(store.fetchSession());
    // value(0) gives the first request recorded on this path, or an empty one when there is none,
    // so the header checks fail instead of reading past the list.
    const FakeResearchService::Request next =
        service.requests(QStringLiteral("/api/auth/session")).value(0);
    QCOMPARE(next.header("X-Yarvo-Auth-Session"), QByteArray("tok_memory"));
    QCOMPARE(next.header("X-Modeler-Pass-Key"), QByteArray("yrv_pass_memory"));
    QVERIFY(next.hasHeader("X-Modeler-Session"));
    QCOMPARE(store.currentPassKey(), std::optional<QString>(QStringLiteral("yrv_pass_memory")));
    QCOMPARE(store.secretsAvailability(), ConsoleSecretStorage::Availability::memoryOnly);
}

QTEST_GUILESS_MAIN(tst_SignInWithoutSecretService)
#include "tst_SignInWithoutSecretService.moc"
