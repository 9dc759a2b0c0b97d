#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "Platform/KeychainConsoleSecretStorage.h"
#include "support/FakeResearchService.h"
#include "support/TestCoroutines.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Runs with a session bus address that leads nowhere, as on a machine without a Secret Service:
// the storage keeps secrets in memory for the run, says so, and never writes them to a file.
class tst_SecretStorageWithoutService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fallsBackToMemoryForThisRun();
    void identityStoreReportsSecretsAreNotKept();

private:
    QTemporaryDir m_home;
};

void tst_SecretStorageWithoutService::initTestCase()
{
    QVERIFY(m_home.isValid());
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nonexistent"));
    // Every place a plain-text fallback could write to lies in this empty folder.
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
}

void tst_SecretStorageWithoutService::cleanupTestCase()
{
    QStringList written;
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        written.append(files.next());
    QVERIFY2(written.isEmpty(),
             qPrintable(QStringLiteral("secrets reached files: ") + written.join(u", ")));
}

void tst_SecretStorageWithoutService::fallsBackToMemoryForThisRun()
{
    KeychainConsoleSecretStorage storage(QStringLiteral("com.yarvo.console.tests.nobus"));
    QSignalSpy loaded(&storage, &ConsoleSecretStorage::loaded);
    storage.load({QStringLiteral("auth_session_token")});
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().first().value<ConsoleSecretStorage::Values>(),
             ConsoleSecretStorage::Values());
    QCOMPARE(storage.availability(), ConsoleSecretStorage::Availability::memoryOnly);

    // Nothing is asked any more: writes stay with their owner, a read answers at once.
    storage.write(QStringLiteral("auth_session_token"), QStringLiteral("tok_memory"));
    storage.load({QStringLiteral("auth_session_token")});
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(loaded.last().first().value<ConsoleSecretStorage::Values>(),
             ConsoleSecretStorage::Values());
}

void tst_SecretStorageWithoutService::identityStoreReportsSecretsAreNotKept()
{
    FakeResearchService service;
    QVERIFY(service.start());
    service.route(
        "GET", QStringLiteral("/api/auth/session"),
        FakeResearchService::Reply::json({{QStringLiteral("authenticated"), false},
                                          {QStringLiteral("email_is_private_relay"), false},
                                          {QStringLiteral("identities"), QJsonArray()},
                                          {QStringLiteral("watchlist"), QJsonArray()}}));
    HttpTransport http;
    ConsoleIdentityStore store(service.baseUrl(),
                               std::make_shared<KeychainConsoleSecretStorage>(
                                   QStringLiteral("com.yarvo.console.tests.nobus")),
                               http);
    QTRY_VERIFY(store.secretsLoaded());
    QCOMPARE(store.secretsAvailability(), ConsoleSecretStorage::Availability::memoryOnly);

    // The session still works for this run: the client id made in memory is sent.
    const QString clientId = store.authHeaders().value(QStringLiteral("X-Modeler-Session"));
    QVERIFY2(clientId.startsWith(QStringLiteral("mac_")), qPrintable(clientId));
    await(store.fetchSession());
    QVERIFY(store.session());
    QCOMPARE(service.requests().first().header("X-Modeler-Session"), clientId.toUtf8());
}

QTEST_GUILESS_MAIN(tst_SecretStorageWithoutService)
#include "tst_SecretStorageWithoutService.moc"
