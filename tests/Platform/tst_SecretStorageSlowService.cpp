#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "Platform/KeychainConsoleSecretStorage.h"
#include "support/FakeResearchService.h"
#include "support/TestCoroutines.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Owns the Secret Service's bus name and keeps every call waiting until the test lets it answer;
// from then on it fails every call: a keyring daemon that hangs, then gives up.
class SlowSecretService : public QDBusVirtualObject
{
public:
    explicit SlowSecretService(QDBusConnection connection) : m_connection(std::move(connection)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        m_waiting.append(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("gave up")));
        if (m_answering)
            answerEverything();
        return true;
    }

    int waitingCalls() const { return int(m_waiting.size()); }

    void answerEverything()
    {
        m_answering = true;
        for (const QDBusMessage& reply : std::exchange(m_waiting, {}))
            m_connection.send(reply);
    }

private:
    QDBusConnection m_connection;
    QList<QDBusMessage> m_waiting;
    bool m_answering = false;
};

QJsonObject anonymousSession()
{
    return {{QStringLiteral("authenticated"), false},
            {QStringLiteral("email_is_private_relay"), false},
            {QStringLiteral("identities"), QJsonArray()},
            {QStringLiteral("watchlist"), QJsonArray()}};
}

} // namespace

// Runs in a private D-Bus session (dbus-run-session) where this test itself plays a Secret
// Service that keeps its answers back for as long as the test wants.
class tst_SecretStorageSlowService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void consoleRunsWhileTheServiceKeepsItsAnswer();

private:
    std::unique_ptr<SlowSecretService> m_service;
};

void tst_SecretStorageSlowService::initTestCase()
{
    QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("slow-secrets"));
    QVERIFY2(connection.isConnected(), "run under dbus-run-session");
    m_service = std::make_unique<SlowSecretService>(connection);
    QVERIFY(connection.registerVirtualObject(QStringLiteral("/"), m_service.get(),
                                             QDBusConnection::SubPath));
    QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.secrets")));
}

// While the keyring does not answer the identity store serves its headers from memory, its
// requests go out, and the account screen can say it waits; the late failure then leaves the
// session in memory, with a client id of its own, until the user tries the keyring again.
void tst_SecretStorageSlowService::consoleRunsWhileTheServiceKeepsItsAnswer()
{
    FakeResearchService research;
    QVERIFY(research.start());
    research.route("GET", QStringLiteral("/api/auth/session"),
                   FakeResearchService::Reply::json(anonymousSession()));
    HttpTransport http;
    auto storage = std::make_shared<KeychainConsoleSecretStorage>(
        QStringLiteral("com.yarvo.console.tests.slow"), std::chrono::milliseconds(100));
    bool eventRan = false;
    QTimer::singleShot(0, storage.get(), [&eventRan] { eventRan = true; });
    ConsoleIdentityStore store(research.baseUrl(), storage, http);
    QVERIFY2(!eventRan, "the store ran an event loop while it waited for the keyring");

    QTRY_VERIFY2(m_service->waitingCalls() > 0, "the storage must have asked the Secret Service");
    QTRY_COMPARE(store.secretsAvailability(), ConsoleSecretStorage::Availability::waiting);
    QVERIFY(!store.secretsLoaded());
    QCOMPARE(store.authHeaders(), AuthHeaders());
    await(store.fetchSession());
    QVERIFY2(store.session(), "the session fetch must not wait for the keyring");
    QVERIFY(!research.requests().first().hasHeader("X-Modeler-Session"));

    QSignalSpy secrets(&store, &ConsoleIdentityStore::storedSecretsChanged);
    m_service->answerEverything();
    QTRY_VERIFY(store.secretsLoaded());
    // The Secret Service is on the bus but did not serve: the account screen offers to try
    // again rather than saying there is none.
    QTRY_COMPARE(store.secretsAvailability(), ConsoleSecretStorage::Availability::declined);
    QVERIFY(!secrets.isEmpty());
    const QString clientId = store.authHeaders().value(QStringLiteral("X-Modeler-Session"));
    QVERIFY2(clientId.startsWith(QStringLiteral("mac_")), qPrintable(clientId));
    await(store.fetchSession());
    QCOMPARE(research.requests().last().header("X-Modeler-Session"), clientId.toUtf8());
}

QTEST_GUILESS_MAIN(tst_SecretStorageSlowService)
#include "tst_SecretStorageSlowService.moc"
